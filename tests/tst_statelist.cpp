/*
 * Drives the state list window, Form17, with keys and clicks and compares what it shows and holds
 * with the file "spisok". An activation of the window reads the file into stateNames, stateCount,
 * the list box and the removal picker; adding and removing change the file and bring all of these
 * back in line with it. A test builds a Program before it uses the form pointers, and writes its
 * files before it opens the window, because opening already reads "spisok". Messages and questions
 * are collected in the Program's errors and confirmations, where the tests look for refusals.
 */
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// Has to match the "spisok" that writeSampleFiles writes: some tests open the window on the
// samples alone and then expect these three names.
const QStringList Three{u"Альбия"_s, u"Борея"_s, u"Вельтания"_s};

QStringList listItems()
{
    QStringList items;
    for (int i = 0; i < Form17->RzListBox1->count(); ++i)
        items << Form17->RzListBox1->item(i)->text();
    return items;
}

QStringList pickerItems()
{
    return comboItems(Form17->RzComboBox1);
}

// Reads the form's own array up to stateCount and not the controls, so a test can tell memory from
// display. After a failed activation the count stays while the entries are cleared, and three
// empty strings come back.
QStringList heldNames()
{
    QStringList names;
    for (int i = 0; i < Form17->stateCount; ++i)
        names << Form17->stateNames[static_cast<std::size_t>(i)];
    return names;
}

// Opens the state list from the main window, as the operator does.
bool openStateList()
{
    if (!activate(Form1))
        return false;
    click(Form1, "RzBitBtn1");
    return waitForActiveWindow(Form17);
}

// Leaves the state list for the main window and comes back: the state list activates again.
bool reopenStateList()
{
    // Going to Form1 first matters: a window that is already active gets no new activation, and
    // the file would not be read again.
    return activate(Form1) && activate(Form17);
}

} // namespace

// The class has no fields; each test and each data row starts with a Program of its own.
class StateListTest : public QObject
{
    Q_OBJECT
private slots:
    void windowHasItsControls();
    void activationShowsTheFileInOrder();
    void addingAppendsTheNameAsTyped_data();
    void addingAppendsTheNameAsTyped();
    void removingDropsThePickedEntryAndEveryBlank_data();
    void removingDropsThePickedEntryAndEveryBlank();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void anOverlongFileIsShownInPartAndNeverRewritten();
    void aFailedRemovalWriteChangesNothing();
    void removalAfterAFailedActivation_data();
    void removalAfterAFailedActivation();
    void activationClosesTheBidAndExchangeWindows();
    void ctrlEnterActsWhereTheFocusIs_data();
    void ctrlEnterActsWhereTheFocusIs();
};

void StateListTest::windowHasItsControls()
{
    Program program;
    const QList<QPair<const char*, QString>> labels{{"RzLabel3", u"Список государств"_s},
                                                    {"RzLabel1", u"Добавление нового государства"_s},
                                                    {"RzLabel2", u"Удаление государства"_s}};
    for (const auto& [name, caption] : labels) {
        QCOMPARE(control<QLabel>(Form17, name)->text(), caption);
        QVERIFY(control<QLabel>(Form17, name)->font().bold());
    }
    QCOMPARE(plainCaption(control<QPushButton>(Form17, "RzBitBtn1")), u"Добавить"_s);
    QCOMPARE(plainCaption(control<QPushButton>(Form17, "RzBitBtn2")), u"Удалить"_s);
    QCOMPARE(plainCaption(control<QPushButton>(Form17, "RzBitBtn3")), u"Закрыть"_s);
    QVERIFY(control<QPushButton>(Form17, "RzBitBtn3")->font().bold());
    QVERIFY(!control<QPushButton>(Form17, "RzBitBtn1")->icon().isNull());
    QVERIFY(!control<QPushButton>(Form17, "RzBitBtn2")->icon().isNull());
    QVERIFY(control<QComboBox>(Form17, "RzComboBox1")->isEditable());
    QCOMPARE(control<QLineEdit>(Form17, "RzEdit1")->text(), QString());
    QVERIFY(Form17->findChild<QListWidget*>(u"RzListBox1"_s));
    // With this constraint the layout holds the window at its preferred size, so the operator
    // cannot stretch it.
    QCOMPARE(Form17->layout()->sizeConstraint(), QLayout::SetFixedSize);
    QCOMPARE(nextTabStop(Form17->RzEdit1), Form17->RzBitBtn1);
    QCOMPARE(nextTabStop(Form17->RzBitBtn1), Form17->RzComboBox1);
    QCOMPARE(nextTabStop(Form17->RzBitBtn2), Form17->RzBitBtn3);
    // Removing is never the default: Enter in the removal picker must not remove anything.
    QVERIFY(!Form17->RzBitBtn1->isDefault() && !Form17->RzBitBtn2->isDefault());

    program.dir.writeSampleFiles();
    QVERIFY(openStateList());
    click(Form17, "RzBitBtn3");
    QVERIFY(!Form17->isVisible());
    QVERIFY(waitForActiveWindow(Form1));
}

void StateListTest::activationShowsTheFileInOrder()
{
    Program program;
    program.dir.writeSampleFiles();
    // An empty line, a repeated name and blanks at both ends: each line is one entry as it stands,
    // so the count is 5 and not 3 or 4.
    const QStringList names{u"Альбия"_s, u""_s, u"Борея"_s, u"Альбия"_s, u" Вельтания "_s};
    program.dir.writeLines(u"spisok"_s, names);
    // Leftover text must go when the window opens. Qt selects the first item by itself when an
    // empty combo box is filled, so the pick has to be cleared after filling; otherwise the
    // removal button would have a target nobody chose.
    Form17->RzComboBox1->setEditText(u"typed before"_s);
    QVERIFY(openStateList());
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(listItems(), names);
    QCOMPARE(pickerItems(), names);
    QCOMPARE(Form17->RzComboBox1->currentIndex(), -1);       // nothing picked ...
    QCOMPARE(Form17->RzComboBox1->currentText(), QString()); // ... and nothing shown
    QCOMPARE(Form17->stateCount, 5);
    QCOMPARE(heldNames(), names);

    // Five lines shrink to one: names from the first reading must not survive in the array behind
    // the new count.
    program.dir.writeLines(u"spisok"_s, {u"Борея"_s});
    QVERIFY(reopenStateList());
    QCOMPARE(listItems(), QStringList{u"Борея"_s});
    QCOMPARE(heldNames(), QStringList{u"Борея"_s});
    QCOMPARE(Form17->stateNames[1], QString()); // entries after the count are empty
    QCOMPARE(Form17->stateNames[4], QString());
}

void StateListTest::addingAppendsTheNameAsTyped_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("to three") << Three << "Гардария" << false;
    QTest::newRow("blanks kept") << Three << "  Новая земля " << false;
    QTest::newRow("a duplicate is a second entry") << Three << "Борея" << false;
    QTest::newRow("to an empty file") << QStringList() << "Альбия" << false;
    // 100 names plus one reach the limit of 101 exactly and are still accepted; the row in
    // refusalsWriteNothing_data that starts from 101 is refused.
    QTest::newRow("the 101st") << numbered(u"Г"_s, 100) << "Последнее" << false;
    QTest::newRow("Ctrl+Enter in the name field") << Three << "Гардария" << true;
}

void StateListTest::addingAppendsTheNameAsTyped()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(bool, byEnter);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"spisok"_s, names);
    QVERIFY(openStateList());
    type(Form17, "RzEdit1", name);
    if (byEnter) {
        QTest::keyClick(Form17->RzEdit1, Qt::Key_Return); // Enter alone writes nothing
        QCOMPARE(program.dir.read(u"spisok"_s), fileLines(names));
        QTest::keyClick(Form17->RzEdit1, Qt::Key_Return, Qt::ControlModifier);
    } else
        click(Form17, "RzBitBtn1");

    // No trimming and no sorting: the text goes to the end as typed, blanks included.
    const QStringList expected = names + QStringList{name};
    QCOMPARE(program.errors.messages, QStringList());
    // The file, both controls and the array are compared separately, because each of them could be
    // stale after an addition.
    QCOMPARE(program.dir.read(u"spisok"_s), fileLines(expected));
    QCOMPARE(listItems(), expected);
    QCOMPARE(pickerItems(), expected);
    QCOMPARE(heldNames(), expected);
    QCOMPARE(Form17->RzEdit1->text(), QString()); // emptied: a second Ctrl+Enter adds nothing
    QVERIFY(Form17->isVisible());
    // With the field now empty, the same keys must end in the refusal for a missing name, and the
    // file keeps one added line, not two.
    if (byEnter) {
        QTest::keyClick(Form17->RzEdit1, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(program.errors.take(), QStringList{u"Название государства не введено"_s});
        QCOMPARE(program.dir.read(u"spisok"_s), fileLines(expected));
    }
}

void StateListTest::removingDropsThePickedEntryAndEveryBlank_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("picked");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("the middle one") << Three << 1 << QStringList{u"Альбия"_s, u"Вельтания"_s};
    // The index decides, not the text: of Борея, Альбия, Борея, Дакия, index 0 leaves Альбия,
    // Борея, Дакия and index 2 leaves Борея, Альбия, Дакия. A search by name would give the same
    // result for both rows.
    QTest::newRow("the first of two alike") << QStringList{u"Борея"_s, u"Альбия"_s, u"Борея"_s, u"Дакия"_s} << 0
                                            << QStringList{u"Альбия"_s, u"Борея"_s, u"Дакия"_s};
    QTest::newRow("the second of two alike") << QStringList{u"Борея"_s, u"Альбия"_s, u"Борея"_s, u"Дакия"_s} << 2
                                             << QStringList{u"Борея"_s, u"Альбия"_s, u"Дакия"_s};
    QTest::newRow("the only name") << QStringList{u"Альбия"_s} << 0 << QStringList();
    // Index 3 is Борея, counted with the blanks at 0 and 2. It goes, and so do the blanks at 0, 2
    // and 4, which leaves Альбия alone.
    QTest::newRow("blank lines vanish") << QStringList{u""_s, u"Альбия"_s, u""_s, u"Борея"_s, u""_s} << 3
                                        << QStringList{u"Альбия"_s};
    QTest::newRow("a blank picked") << QStringList{u"Альбия"_s, u""_s, u"Борея"_s} << 1
                                    << QStringList{u"Альбия"_s, u"Борея"_s};
}

void StateListTest::removingDropsThePickedEntryAndEveryBlank()
{
    QFETCH(QStringList, names);
    QFETCH(int, picked);
    QFETCH(QStringList, kept);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"spisok"_s, names);
    QVERIFY(openStateList());
    pick(Form17, "RzComboBox1", picked);
    click(Form17, "RzBitBtn2");

    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(program.dir.read(u"spisok"_s), fileLines(kept)); // the only name gone: an empty file
    QCOMPARE(listItems(), kept);
    QCOMPARE(pickerItems(), kept);
    QCOMPARE(heldNames(), kept);
    // After a removal keptNames and keptCount describe the names that stay. The entry behind the
    // last one has to be empty, so nothing from a longer list is left there; with no name kept
    // this is entry 0.
    QCOMPARE(Form17->keptCount, kept.size());
    QCOMPARE(Form17->keptNames[static_cast<std::size_t>(kept.size())], QString());
    QCOMPARE(Form17->RzComboBox1->currentIndex(), -1);
    QCOMPARE(Form17->RzComboBox1->currentText(), QString()); // the removed name no longer shows
}

void StateListTest::refusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("removeFile");
    // Null and empty differ in this column: QString() chooses removal, while the literal ""
    // becomes an empty string that is not null and so tests adding without a name.
    QTest::addColumn<QString>("typed"); // adding when not null
    QTest::addColumn<int>("picked");    // removing otherwise
    QTest::addColumn<QString>("message");
    // Messages are compared by their beginning, so three rows can share this one although their
    // reasons differ.
    const QString field = u"Поле «Название государства»"_s;
    QTest::newRow("removing, nothing picked")
        << Three << false << QString() << -1 << "Не выбрано государство для удаления";
    QTest::newRow("adding to 101 names") << numbered(u"Г"_s, 101) << false << "Лишнее" << 0
                                         << "В списке уже 101 государство: больше добавить нельзя";
    QTest::newRow("adding, a line break") << Three << false << "Новая\nземля" << 0 << field;
    QTest::newRow("adding, character 26") << Three << false << u"Дакия"_s + QChar(26) << 0 << field;
    QTest::newRow("adding, not in Windows-1251") << Three << false << "Ελλάδα" << 0 << field;
    QTest::newRow("adding, an empty name") << Three << false << "" << 0 << "Название государства не введено";
    QTest::newRow("adding, blanks only") << Three << false << "   " << 0 << "Название государства не введено";
    // Both characters count as blanks, so a name made of nothing else is treated as not entered.
    QTest::newRow("adding, a tab and a no-break space")
        << Three << false << u"\t"_s + QChar(0xA0) << 0 << "Название государства не введено";
    QTest::newRow("adding, no file") << Three << true << "Дакия" << 0 << "File not found";
}

void StateListTest::refusalsWriteNothing()
{
    QFETCH(QStringList, names);
    QFETCH(bool, removeFile);
    QFETCH(QString, typed);
    QFETCH(int, picked);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"spisok"_s, names);
    QVERIFY(openStateList());
    // Removed after the window has read it: list and array still hold the names, and the refusal
    // must not create the file anew from them.
    if (removeFile)
        program.dir.remove(u"spisok"_s);
    const QByteArray file = program.dir.read(u"spisok"_s);
    if (typed.isNull()) {
        pick(Form17, "RzComboBox1", picked);
        click(Form17, "RzBitBtn2");
    } else {
        Form17->RzEdit1->setText(typed); // a paste can bring what keys cannot
        // Makes sure the field kept the text unchanged, otherwise the refusal below would be
        // tested with another name.
        QCOMPARE(Form17->RzEdit1->text(), typed);
        click(Form17, "RzBitBtn1");
    }

    const QStringList messages = program.errors.take();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(message), qPrintable(messages[0]));
    QCOMPARE(program.dir.exists(u"spisok"_s), !removeFile);
    QCOMPARE(program.dir.read(u"spisok"_s), file);
    QCOMPARE(listItems(), names);
    QCOMPARE(heldNames(), names);
    QVERIFY(Form17->isVisible());
}

// Only the first 101 names of a longer file are shown, and the operator is told; adding and removing
// are refused, since rewriting the file from its first part would drop the rest.
void StateListTest::anOverlongFileIsShownInPartAndNeverRewritten()
{
    Program program;
    program.dir.writeSampleFiles();
    // 130 lines leave 29 that the window does not hold; writing back its 101 would lose them.
    program.dir.writeLines(u"spisok"_s, numbered(u"Г"_s, 130));
    const QByteArray file = program.dir.read(u"spisok"_s);
    QVERIFY(openStateList());
    QStringList messages = program.errors.take();
    // Only the first message is compared, so others may follow it at opening. take() empties the
    // record, and the two refusals below are counted from zero.
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages[0], u"В файле «spisok» больше 101 названия (строк: 130): показаны первые 101"_s);
    QCOMPARE(listItems(), numbered(u"Г"_s, 101));
    QCOMPARE(pickerItems(), numbered(u"Г"_s, 101));
    QCOMPARE(Form17->stateCount, 101);

    // A usable new name here and a real pick below, so the length of the file is the one reason
    // left for refusing either action.
    type(Form17, "RzEdit1", u"Дакия"_s);
    click(Form17, "RzBitBtn1");
    pick(Form17, "RzComboBox1", 5);
    click(Form17, "RzBitBtn2");
    messages = program.errors.take();
    QCOMPARE(messages.size(), 2);
    for (const QString& message : messages)
        QVERIFY2(message.startsWith(u"В файле «spisok» больше 101 названия (строк: 130): пока файл не сокращен"_s),
                 qPrintable(message));
    QCOMPARE(program.dir.read(u"spisok"_s), file);
}

void StateListTest::aFailedRemovalWriteChangesNothing()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openStateList());
    // A folder in the file's place: no one, root included, can replace it by a file.
    QVERIFY(program.dir.putFolderInPlaceOf(u"spisok"_s));
    // The window opened on a readable file, so the failure comes with the removal itself. Names,
    // list and pick must be as before, which lets the operator try again with the same entry.
    pick(Form17, "RzComboBox1", 1);
    click(Form17, "RzBitBtn2");
    QCOMPARE(program.errors.take(), QStringList{u"I/O error 21"_s});
    QCOMPARE(heldNames(), Three);
    QCOMPARE(listItems(), Three);
    QCOMPARE(Form17->RzComboBox1->currentIndex(), 1);
}

void StateListTest::removalAfterAFailedActivation_data()
{
    QTest::addColumn<QStringList>("restored"); // empty: the file stays missing
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("file still missing") << QStringList() << "File not found" << QStringList();
    // A null message means that the removal goes through: index 1, Борея, leaves the list.
    QTest::newRow("file back as shown") << Three << QString() << QStringList{u"Альбия"_s, u"Вельтания"_s};
    // Дакия now stands at index 1, where the window shows Борея. Removing by index in the fresh
    // reading would drop the wrong name, so the removal is refused and the file stays.
    QTest::newRow("file back, changed") << QStringList{u"Альбия"_s, u"Дакия"_s, u"Борея"_s, u"Вельтания"_s}
                                        << "Файл «spisok» изменился после показа списка" << QStringList();
}

// An activation that cannot read "spisok" leaves the earlier list on show but no names in memory:
// removal then works on a fresh reading that must still be the list on show, and never writes the
// file from what memory holds.
void StateListTest::removalAfterAFailedActivation()
{
    QFETCH(QStringList, restored);
    QFETCH(QString, message);
    QFETCH(QStringList, written);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openStateList());
    program.dir.remove(u"spisok"_s);
    QVERIFY(reopenStateList());
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    QCOMPARE(listItems(), Three);
    QCOMPARE(pickerItems(), Three);
    QCOMPARE(heldNames(), QStringList({u""_s, u""_s, u""_s})); // emptied, the count as it was

    // The file comes back without a new activation, so the window still shows the first reading
    // and holds three empty names.
    if (!restored.isEmpty())
        program.dir.writeLines(u"spisok"_s, restored);
    pick(Form17, "RzComboBox1", 1);
    click(Form17, "RzBitBtn2");
    const QStringList messages = program.errors.take();
    if (message.isEmpty()) {
        QCOMPARE(messages, QStringList());
        QCOMPARE(program.dir.read(u"spisok"_s), fileLines(written));
        QCOMPARE(listItems(), written);
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(message), qPrintable(messages[0]));
        // The refusal neither creates a missing file nor touches the changed one.
        QCOMPARE(program.dir.exists(u"spisok"_s), !restored.isEmpty());
        if (!restored.isEmpty())
            QCOMPARE(program.dir.read(u"spisok"_s), fileLines(restored));
        QCOMPARE(listItems(), Three);
    }
}

// The bid-entry and exchange windows are refreshed and closed at every activation of the state list,
// and the state list stays the active window.
void StateListTest::activationClosesTheBidAndExchangeWindows()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "Button1"); // "Заявка на покупку"
    QVERIFY(waitForActiveWindow(Form3));
    // Both windows have to be open beforehand, or the checks that they are hidden would prove
    // nothing.
    Form6->show();
    QVERIFY(activate(Form17));
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form6->isVisible());
    // Closing windows can move the activation after the call has returned, so the active window is
    // read once events have settled.
    settle();
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form17));
    QCOMPARE(TForm::lastActive(), static_cast<TForm*>(Form17));

    // Adding runs the activation again, from the state list's own button: it stays active.
    type(Form17, "RzEdit1", u"Дакия"_s);
    click(Form17, "RzBitBtn1");
    settle();
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form17));
    QCOMPARE(program.errors.messages, QStringList());
}

void StateListTest::ctrlEnterActsWhereTheFocusIs_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("written"); // "spisok" afterwards
    QTest::addColumn<bool>("asked");          // the removal's question came
    QTest::addColumn<QString>("note");        // what the window says, empty when it acted
    const QString choose = u"Выберите действие: «Добавить» (поле «Добавление нового государства») или "
                           u"«Удалить» (поле «Удаление государства»)"_s;
    QTest::newRow("the new name's field adds")
        << u"RzEdit1"_s << (Three + QStringList{u"Гардария"_s}) << false << u""_s;
    QTest::newRow("«Добавить» adds") << u"RzBitBtn1"_s << (Three + QStringList{u"Гардария"_s}) << false << u""_s;
    QTest::newRow("the removal picker removes")
        << u"RzComboBox1"_s << QStringList{u"Альбия"_s, u"Вельтания"_s} << true << u""_s;
    QTest::newRow("«Удалить» removes") << u"RzBitBtn2"_s << QStringList{u"Альбия"_s, u"Вельтания"_s} << true << u""_s;
    QTest::newRow("the list says which") << u"RzListBox1"_s << Three << false << choose;
    QTest::newRow("«Закрыть» says which") << u"RzBitBtn3"_s << Three << false << choose;
}

// The window has two actions: Ctrl+Enter does the one whose group holds the focus, the removal asking
// first as its button does, and elsewhere says which to choose.
void StateListTest::ctrlEnterActsWhereTheFocusIs()
{
    QFETCH(QString, focus);
    QFETCH(QStringList, written);
    QFETCH(bool, asked);
    QFETCH(QString, note);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"spisok"_s, Three);
    QVERIFY(openStateList());
    // Both actions are made ready, so the focus alone decides. A wrong choice shows in the file:
    // adding gives four names, removing gives two.
    type(Form17, "RzEdit1", u"Гардария"_s);
    pick(Form17, "RzComboBox1", 1);
    // The removal asks first; with yes as the answer it goes on to write.
    program.confirmations.answer = true;
    QWidget* where = control<QWidget>(Form17, qPrintable(focus));
    where->setFocus();
    // The key goes to the widget that really has the focus, which may differ from the one named in
    // the row if that one passes its focus on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(!program.confirmations.questions.isEmpty(), asked);
    QCOMPARE(program.dir.read(u"spisok"_s), fileLines(written));
    // isVisibleTo asks about the note within its window, whether or not the window itself is on
    // screen.
    QCOMPARE(Form17->actionNote()->isVisibleTo(Form17), !note.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(Form17->actionNote()->text(), note);
}

QTEST_MAIN(StateListTest)
#include "tst_statelist.moc"
