/*
 * Drives the three table windows through their real widgets and checks four things after each
 * action: the edit texts, the table in memory, the file contents and the reported errors. A window
 * number (7, 10 or 12) carried by the data rows selects the form, its table and its file through
 * small helpers; windows 7 and 12 share the world prices and their file, while 10 works on the
 * quotas. A test first builds a Program, then normally writes sample files and overwrites or
 * removes one of them, and then activates the window, because activation is what loads the file.
 * The editors are left by accepting or closing, and the outcome is compared with the state
 * expected on disk and in memory.
 */
#include "tests/support/TestSupport.h"

#include "core/base/NumberText.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/ResourceValues.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit10.h"
#include "ui/windows/Unit12.h"
#include "ui/windows/Unit7.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// Reads the global form pointer at the moment of the call, so call it after the test has built its
// Program.
TForm* form(int n)
{
    switch (n) {
    case 7:
        return Form7;
    case 10:
        return Form10;
    case 12:
        return Form12;
    }
    // qFatal aborts the run, so an unknown number cannot slip through here. The helpers captionOf,
    // tableOf and fileOf have no such guard: they treat an unlisted number as one of the price
    // windows.
    qFatal("no table window %d", n);
}

// Used as the prefix of data row names, so that a failure report tells which window was being
// tested.
QByteArray captionOf(int window)
{
    return window == 7 ? "Мировые цены" : window == 10 ? "Квоты на ресурс" : "Изменить цены";
}

// Edit names count from 1, as the resource rows do: row 7 is "Edit7", not "Edit6".
QByteArray editName(int i)
{
    return "Edit" + QByteArray::number(i);
}

// Returns the texts in row order, so element 0 is Edit1. Comparing the whole list catches swapped
// rows as well as wrong values.
QStringList editTexts(TForm* form)
{
    QStringList texts;
    // The temporary name lives until the end of the full statement, so the pointer from
    // constData() stays valid during the call. Keeping that pointer in a variable for a later
    // statement would leave it dangling.
    for (int i = 1; i <= ResourceCount; ++i)
        texts << control<QLineEdit>(form, editName(i).constData())->text();
    return texts;
}

// Needs at least ResourceCount texts, since row i takes element i - 1 and a shorter list would be
// indexed past its end.
void typeAll(TForm* form, const QStringList& texts)
{
    for (int i = 1; i <= ResourceCount; ++i)
        type(form, editName(i).constData(), texts[i - 1]);
}

// Builds an arithmetic series as text: numbers(3, 3) gives "3", "6" and so on up to "33" for
// eleven rows, and numbers(5, 5, 12) ends at "60". Tests pick series whose values differ from the
// sample files, so old and new data cannot be confused.
QStringList numbers(int first, int step, int count = ResourceCount)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(first + step * i);
    return texts;
}

// Returns a reference into the global exchange, so writing through it changes the data the windows
// work on. Windows 7 and 12 get the same table.
ResourceTable& tableOf(int window)
{
    return window == 10 ? exchange.quotas : exchange.worldPrices;
}

// Windows 7 and 12 read the same file, which is why a price accepted in 12 also concerns the view
// window.
QString fileOf(int window)
{
    return window == 10 ? u"kvota"_s : u"cena"_s;
}

// Overwrites entries 1 to ResourceCount with one marker value, so a later check can tell entries
// that were reloaded from entries that were left alone. The table is indexed from 1.
void fill(ResourceTable& table, double value)
{
    for (int k = 1; k <= ResourceCount; ++k)
        table[k] = value;
}

} // namespace

// Qt Test runs a slot named with the suffix _data before the test of the same name and repeats
// that test for each row it adds. Renaming one of a pair without the other leaves the test without
// its rows.
class PricesTest : public QObject
{
    Q_OBJECT
private slots:
    void theThreeWindowsShareOneLayout_data();
    void theThreeWindowsShareOneLayout();
    void rowIShowsLineI_data();
    void rowIShowsLineI();
    void aFileThatCannotBeReadKeepsEarlierEntries_data();
    void aFileThatCannotBeReadKeepsEarlierEntries();
    void acceptRewritesExactlyElevenLines_data();
    void acceptRewritesExactlyElevenLines();
    void acceptedValuesShowWhenReopened_data();
    void acceptedValuesShowWhenReopened();
    void acceptCreatesAMissingQuotaFile();
    void acceptRefusesAnEditThatIsNotANumber_data();
    void acceptRefusesAnEditThatIsNotANumber();
    void aFailedWriteChangesNothing_data();
    void aFailedWriteChangesNothing();
    void viewWindowChangesNothing();
    void leavingAnEditorLosesWhatWasTyped();
    void acceptSaysWhatChanged_data();
    void acceptSaysWhatChanged();
};

// The editor column separates the read-only view from the two windows that can save. These rows
// also serve rowIShowsLineI.
void PricesTest::theThreeWindowsShareOneLayout_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("editor");
    QTest::newRow("Мировые цены") << 7 << false;
    QTest::newRow("Изменить цены") << 12 << true;
    QTest::newRow("Квоты на ресурс") << 10 << true;
}

// Checks the windows as built, without activating them, so no sample files are needed.
void PricesTest::theThreeWindowsShareOneLayout()
{
    QFETCH(int, window);
    QFETCH(bool, editor);
    Program program;
    TForm* f = form(window);
    QVERIFY(qobject_cast<ResourceValuesForm*>(f));
    for (int i = 1; i <= ResourceCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        auto* label = control<QLabel>(f, ("Label" + n).constData());
        auto* bevel = control<QFrame>(f, ("Bevel" + n).constData());
        QCOMPARE(label->text(), resourceName(i));
        QVERIFY(label->font().bold());
        QCOMPARE(label->palette().color(QPalette::WindowText), Navy);
        QCOMPARE(label->parentWidget(), bevel); // the frame is around the label
        QCOMPARE(bevel->frameShape(), QFrame::Panel);
        QCOMPARE(bevel->frameShadow(), QFrame::Sunken);
        auto* edit = control<QLineEdit>(f, editName(i).constData());
        // With no activation nothing has been loaded yet: the view's edits still show their own
        // names, such as "Edit1", and those of the editors are empty.
        QCOMPARE(edit->text(), editor ? QString() : QString::fromLatin1(editName(i)));
        QCOMPARE(edit->isReadOnly(), !editor); // the view's values are never saved: nothing to type
        QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        if (!editor) {
            // The view looks read-only: no white field, no cursor, no tab stop.
            QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
            QCOMPARE(edit->palette().color(QPalette::Base), f->palette().color(QPalette::Window));
        } else if (i > 1) {
            // Starts at row 2 because each step looks back one edit: Edit1 must lead to Edit2, and
            // so on up to Edit10 to Edit11. The steps from Edit11 to the buttons are checked after
            // the loop.
            QCOMPARE(nextTabStop(control<QLineEdit>(f, editName(i - 1).constData())), edit);
        }
    }
    auto* close = control<QPushButton>(f, "Button1");
    QCOMPARE(plainCaption(close), u"закрыть"_s);
    QVERIFY(close->font().bold());
    // The view window has no accept button, so null is a valid result here. The next check ties it
    // to the editor flag and leaves the test on a mismatch, which makes the dereferences below it
    // sound.
    auto* accept = f->findChild<QPushButton*>(u"BitBtn1"_s);
    QCOMPARE(accept != nullptr, editor);
    if (editor) {
        QCOMPARE(plainCaption(accept), u"принять"_s);
        QVERIFY(accept->font().bold());
        QCOMPARE(accept->palette().color(QPalette::ButtonText), Green);
        QVERIFY(!accept->isDefault()); // no Enter in a field rewrites the file: Ctrl+Enter accepts
        QCOMPARE(nextTabStop(control<QLineEdit>(f, "Edit11")), accept);
        QCOMPARE(nextTabStop(accept), close);
    }
    // Counting the buttons catches an extra one that the lookups by name would not notice.
    QCOMPARE(f->findChildren<QPushButton*>().size(), editor ? 2 : 1);
    // SetFixedSize holds the window at its layout's size hint, so the operator cannot resize it.
    QCOMPARE(f->layout()->sizeConstraint(), QLayout::SetFixedSize);
}

// The borrowed rows also carry the editor column. Values are fetched by name, so the test can
// leave that one unread.
void PricesTest::rowIShowsLineI_data()
{
    theThreeWindowsShareOneLayout_data();
}

void PricesTest::rowIShowsLineI()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    // Must follow writeSampleFiles, which would otherwise put the sample values back. The lines
    // mix spellings on purpose: "6e2" is expected back as "600", while "1E20" stays in exponent
    // form.
    program.dir.writeLines(fileOf(window), {u"1,25"_s, u"2"_s, u"0,001"_s, u"-4"_s, u"0"_s, u"6e2"_s, u"77"_s, u"88"_s,
                                            u"9,5"_s, u"1E20"_s, u"11"_s});
    QVERIFY(activate(form(window)));
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(editTexts(form(window)), QStringList({u"1,25"_s, u"2"_s, u"0,001"_s, u"-4"_s, u"0"_s, u"600"_s, u"77"_s,
                                                   u"88"_s, u"9,5"_s, u"1E20"_s, u"11"_s}));
    QCOMPARE(control<QLineEdit>(form(window), "Edit7")->text(), u"77"_s); // "Образование"
    // The table is checked next to the edits, since a shifted index could show the right text and
    // still store the value under a neighbouring resource.
    QCOMPARE(tableOf(window)[7], 77.0);
    QCOMPARE(tableOf(window)[8], 88.0);
}

void PricesTest::aFileThatCannotBeReadKeepsEarlierEntries_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QStringList>("lines"); // empty: no file
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("entriesRead");
    const QStringList ten = numbers(1, 1, 10);
    QStringList bad = numbers(1, 1);
    bad[3] = u"4 штуки"_s;
    for (int window : {7, 12, 10}) {
        const QByteArray name = captionOf(window);
        QTest::newRow((name + ": 10 lines").constData())
            << window << ten << "'' is not a valid floating point value" << 10;
        QTest::newRow((name + ": line 4").constData())
            << window << bad << "'4 штуки' is not a valid floating point value" << 3;
        QTest::newRow((name + ": no file").constData()) << window << QStringList() << "File not found" << 0;
    }
}

void PricesTest::aFileThatCannotBeReadKeepsEarlierEntries()
{
    QFETCH(int, window);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(int, entriesRead);
    Program program;
    program.dir.writeSampleFiles();
    if (lines.isEmpty())
        program.dir.remove(fileOf(window));
    else
        program.dir.writeLines(fileOf(window), lines);
    // 500 occurs in none of the test's lines, so an entry that still holds it was not touched by
    // the load.
    fill(tableOf(window), 500);
    // Taken before activation, as these are the texts that must survive the failed load.
    const QStringList before = editTexts(form(window));

    QVERIFY(activate(form(window)));
    QCOMPARE(program.errors.take(), QStringList{message});
    for (int k = 1; k <= ResourceCount; ++k)
        QCOMPARE(tableOf(window)[k], k <= entriesRead ? double(k) : 500.0);
    QCOMPARE(editTexts(form(window)), before); // not refreshed
    QVERIFY(form(window)->isVisible());
}

// Twelve lines run from 5 to 60, and the written file must stop at 55. The '.' rows check that
// spelling is normalised on the way through: "007" becomes "7", "1e3" becomes "1000", and the
// blanks around " 2.25 " disappear.
void PricesTest::acceptRewritesExactlyElevenLines_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("written");
    const QStringList twelve = numbers(5, 5, 12);
    QTest::newRow("prices, 12 lines") << 12 << QChar(u',') << twelve << twelve.first(11);
    QTest::newRow("quotas, 12 lines") << 10 << QChar(u',') << twelve << twelve.first(11);
    const QStringList typed{u"1.50"_s, u"0.10"_s, u"1e3"_s, u"007"_s, u" 2.25 "_s, u"-0.5"_s,
                            u"+3"_s,   u"4.0"_s,  u"9"_s,   u"10"_s,  u"11"_s};
    const QStringList normal{u"1.5"_s, u"0.1"_s, u"1000"_s, u"7"_s,  u"2.25"_s, u"-0.5"_s,
                             u"3"_s,   u"4"_s,   u"9"_s,    u"10"_s, u"11"_s};
    QTest::newRow("prices, '.' separator") << 12 << QChar(u'.') << typed << normal;
    QTest::newRow("quotas, '.' separator") << 10 << QChar(u'.') << typed << normal;
}

// "принять" with nothing changed writes every value back as number text, and only eleven of them.
void PricesTest::acceptRewritesExactlyElevenLines()
{
    QFETCH(int, window);
    QFETCH(QChar, separator);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, written);
    // The separator has to be set before the window loads, since it governs both how the lines are
    // read and how they are written back.
    Program program(separator);
    program.dir.writeSampleFiles();
    program.dir.writeLines(fileOf(window), lines);
    QVERIFY(activate(form(window)));
    click(form(window), "BitBtn1");
    QCOMPARE(program.errors.messages, QStringList());
    QVERIFY(!form(window)->isVisible());
    // Compares the complete file content, so a twelfth line left at the end would fail as surely
    // as a wrong value.
    QCOMPARE(program.dir.read(fileOf(window)), fileLines(written));
}

// Each editor is paired with the main window button that opens it.
void PricesTest::acceptedValuesShowWhenReopened_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("mainButton");
    QTest::newRow("quota editor") << 10 << "Button11";
    QTest::newRow("price editor") << 12 << "Button10";
}

// Follows one edit through its whole life: open from the main window, type, accept, check the file
// and the table, let the main window reload, and open the editor again.
void PricesTest::acceptedValuesShowWhenReopened()
{
    QFETCH(int, window);
    QFETCH(QString, mainButton);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, qPrintable(mainButton));
    QVERIFY(waitForActiveWindow(form(window)));
    // Shows the sample data the other tests rely on: quotas run from 100 to 1100 in steps of 100,
    // prices from 10 to 110 in steps of 10.
    QCOMPARE(editTexts(form(window)), window == 10 ? numbers(100, 100) : numbers(10, 10));

    // Zero and negative values are taken as typed; Enter in an edit only moves on, Ctrl+Enter accepts.
    const QStringList typed{u"0"_s, u"-7,5"_s, u"3"_s, u"4"_s,  u"5"_s,    u"6"_s,
                            u"7"_s, u"8"_s,    u"9"_s, u"10"_s, u"12,25"_s};
    typeAll(form(window), typed);
    // The typed values are not on disk yet, so an unchanged file after plain Enter proves that
    // Enter did not accept.
    const QByteArray before = program.dir.read(fileOf(window));
    QTest::keyClick(control<QLineEdit>(form(window), "Edit11"), Qt::Key_Return);
    QCOMPARE(program.dir.read(fileOf(window)), before);
    QVERIFY(form(window)->isVisible());
    QTest::keyClick(control<QLineEdit>(form(window), "Edit11"), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(program.errors.messages, QStringList());
    QVERIFY(!form(window)->isVisible());
    // The typed texts are already in the form the program writes, so they can be compared with the
    // file without a second list.
    QCOMPARE(program.dir.read(fileOf(window)), fileLines(typed));
    // Rewritten in place, no second spelling: the five data files and the operations journal.
    QCOMPARE(QDir().entryList(QDir::Files).size(), 6);
    QCOMPARE(tableOf(window)[2], -7.5);

    QVERIFY(waitForActiveWindow(Form1));
    fill(tableOf(window), 1); // the main window rereads the file on its return
    // Activating another window first makes the next activation of Form1 a real return. The marker
    // 1 must then give way to 12.25, the value typed as "12,25" in row 11.
    activate(Form7);
    QVERIFY(activate(Form1));
    QCOMPARE(tableOf(window)[11], 12.25);

    click(Form1, qPrintable(mainButton));
    QVERIFY(waitForActiveWindow(form(window)));
    QCOMPARE(editTexts(form(window)), typed);
}

// The quota file may be missing until the first "принять" creates it; every reader finds it then.
void PricesTest::acceptCreatesAMissingQuotaFile()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.remove(u"kvota"_s);
    QVERIFY(activate(Form10));
    // take() also empties the list, so the later checks for no messages cover just what happens
    // after this expected failure.
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    typeAll(Form10, numbers(3, 3));
    click(Form10, "BitBtn1");
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(program.dir.read(u"kvota"_s), fileLines(numbers(3, 3))); // one spelling: the lower-case one
    // Activating the main window makes a second reader load the new file, and entry 11 must be the
    // last of the series, 3 × 11 = 33.
    QVERIFY(activate(Form1));
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(exchange.quotas[11], 33.0);
}

// The faulty rows 1, 6 and 11 cover the start, middle and end. With the fault in row 11, ten good
// edits come before it, and none of them may be stored.
void PricesTest::acceptRefusesAnEditThatIsNotANumber_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    for (int window : {12, 10}) {
        const QByteArray name = captionOf(window);
        QTest::newRow((name + ": row 1 a word").constData()) << window << 1 << "много";
        // These tests run with the comma as separator, so "1.5" must be refused rather than read
        // as some other number.
        QTest::newRow((name + ": row 6 the other separator").constData()) << window << 6 << "1.5";
        QTest::newRow((name + ": row 11 empty").constData()) << window << 11 << "";
    }
}

// Every edit is converted before anything changes: the table in memory and the file stay as they were,
// and the window stays open with the operator's text, the faulty edit in focus.
void PricesTest::acceptRefusesAnEditThatIsNotANumber()
{
    QFETCH(int, window);
    QFETCH(int, row);
    QFETCH(QString, text);
    Program program;
    program.dir.writeSampleFiles();
    const QByteArray file = program.dir.read(fileOf(window));
    QVERIFY(activate(form(window)));
    // Row r gets the number r, except for the faulty one, so row 1 of the table would turn into 1
    // if values were stored before all edits had been converted.
    QStringList typed = numbers(1, 1);
    typed[row - 1] = text;
    typeAll(form(window), typed);
    click(form(window), "BitBtn1");

    QCOMPARE(program.errors.take(), QStringList{u"'%1' is not a valid floating point value"_s.arg(text)});
    QCOMPARE(program.dir.read(fileOf(window)), file);
    // The sample value of row 1 must still be there: 100 for quotas, 10 for prices.
    QCOMPARE(tableOf(window)[1], window == 10 ? 100.0 : 10.0);
    QVERIFY(form(window)->isVisible());
    QCOMPARE(editTexts(form(window)), typed);
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(form(window), editName(row).constData()));
}

void PricesTest::aFailedWriteChangesNothing_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("price editor") << 12;
    QTest::newRow("quota editor") << 10;
}

void PricesTest::aFailedWriteChangesNothing()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    // The window has to load while the file is still in place. With the folder put there first,
    // the load itself would fail and the write would not be what is tested.
    QVERIFY(activate(form(window)));
    // A folder in the file's place: no one, root included, can replace it by a file.
    QVERIFY(program.dir.putFolderInPlaceOf(fileOf(window)));
    typeAll(form(window), numbers(2, 2));
    click(form(window), "BitBtn1");

    QCOMPARE(program.errors.take(), QStringList{u"I/O error 21"_s});
    // The typed series would have given 2 in row 1 and 22 in row 11. The sample values at both
    // ends show that memory is not updated when the write fails.
    QCOMPARE(tableOf(window)[1], window == 10 ? 100.0 : 10.0);
    QCOMPARE(tableOf(window)[11], window == 10 ? 1100.0 : 110.0);
    QVERIFY(form(window)->isVisible());
    QCOMPARE(editTexts(form(window)), numbers(2, 2));
    // The folder counts as one of the five entries, so a temporary file left beside it, even a
    // hidden one, would make six. QDir() means the current directory.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5); // no leftovers
}

// Typing into the view window and closing it, by its button or by Enter, saves nothing.
void PricesTest::viewWindowChangesNothing()
{
    Program program;
    program.dir.writeSampleFiles();
    const QByteArray file = program.dir.read(u"cena"_s);
    // Both ways of closing run in one Program, so the second round also shows that the first left
    // nothing behind.
    for (bool byEnter : {false, true}) {
        QVERIFY(activate(Form7));
        typeAll(Form7, numbers(999, 1));
        if (byEnter)
            QTest::keyClick(control<QLineEdit>(Form7, "Edit3"), Qt::Key_Return);
        else
            click(Form7, "Button1");
        QVERIFY(!Form7->isVisible());
        QCOMPARE(program.dir.read(u"cena"_s), file);
        QCOMPARE(exchange.worldPrices[1], 10.0);
        // Returns to the main window so that the next round activates Form7 afresh.
        QVERIFY(activate(Form1));
    }
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(exchange.worldPrices[11], 110.0);
}

// Typed text lives in the edits alone until it is accepted. Coming back to the editor loads the
// file again, so 12345 gives way to the 20 written meanwhile, and closing by Button1 leaves that
// file as it is.
void PricesTest::leavingAnEditorLosesWhatWasTyped()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form12));
    type(Form12, "Edit1", u"12345"_s);
    program.dir.writeLines(u"cena"_s, numbers(20, 1)); // changed meanwhile: the return shows the file
    QVERIFY(activate(Form1));
    QVERIFY(activate(Form12));
    QCOMPARE(editTexts(Form12), numbers(20, 1));
    click(Form12, "Button1");
    QVERIFY(!Form12->isVisible());
    QCOMPARE(program.dir.read(u"cena"_s), fileLines(numbers(20, 1)));
    QCOMPARE(program.errors.messages, QStringList());
}

// The old values come from the sample files: price row 1 is 10 and quota row 2 is 200. A change is
// judged by value and not by spelling, so "10,0" for 10 and "2e1" for 20 count as unchanged. New
// values are reported in normalised form, "1e6" as 1000000, and with the separator in use.
void PricesTest::acceptSaysWhatChanged_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("edits"); // "row=text"; the other rows keep the file's values
    QTest::addColumn<QString>("said");      // with room for it all
    QTest::newRow("prices, two changed") << 12 << QChar(u',') << QStringList{u"1=119,4"_s, u"10=55"_s}
                                         << u"Цены изменены: Трудовые ресурсы 10 → 119,4; Продовольствие 100 → 55"_s;
    QTest::newRow("quotas, '.' separator")
        << 10 << QChar(u'.') << QStringList{u"2=250.5"_s, u"11=0"_s}
        << u"Квоты изменены: Пригодная территория 200 → 250.5; Бытовые услуги 1100 → 0"_s;
    QTest::newRow("prices, the same values typed otherwise")
        << 12 << QChar(u',') << QStringList{u"1=10,0"_s, u"2=2e1"_s} << u"Цены не изменены"_s;
    QTest::newRow("quotas, nothing typed") << 10 << QChar(u',') << QStringList{} << u"Квоты не изменены"_s;
    QTest::newRow("prices, six changed")
        << 12 << QChar(u',') << QStringList{u"3=31"_s, u"4=-5"_s, u"5=0,25"_s, u"6=1e6"_s, u"8=80,5"_s, u"11=1"_s}
        << u"Цены изменены: Здания и оборудование 30 → 31; Сырье и энергия 40 → -5; Технологии 50 → 0,25; "
           u"Транспорт 60 → 1000000; Вооружение 80 → 80,5; Бытовые услуги 110 → 1"_s;
    // With a single change there is nothing to leave out and count, so this row passes only when
    // the whole text fits the status line.
    QTest::newRow("quotas, a long one alone") << 10 << QChar(u',') << QStringList{u"3=123456789,123456"_s}
                                              << u"Квоты изменены: Здания и оборудование 300 → 123456789,123456"_s;
}

// After "принять" the main window's status line names each value that changed, from what to what, in
// the console's number text, or says that none did. It names all when they fit there; otherwise as
// many as fit, in order, and counts the rest, never cutting a text off.
void PricesTest::acceptSaysWhatChanged()
{
    QFETCH(int, window);
    QFETCH(QChar, separator);
    QFETCH(QStringList, edits);
    QFETCH(QString, said);
    Program program(separator);
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    // Puts a known text in the status line, so a test cannot pass on an old message: accepting has
    // to replace it.
    Form1->showStatus(u"до правки"_s);
    QVERIFY(activate(form(window)));
    for (const QString& edit : edits) {
        // Splits at the first '=': for "10=55" the position is 2, which gives the edit name
        // "Edit10" and the text "55".
        const qsizetype at = edit.indexOf(u'=');
        type(form(window), qPrintable(u"Edit"_s + edit.left(at)), edit.mid(at + 1));
    }
    click(form(window), "BitBtn1");
    QCOMPARE(program.errors.messages, QStringList());
    QVERIFY(!form(window)->isVisible());

    const QLabel* line = Form1->StatusLine;
    // Measures with the label's own font and inner width, so the result depends on the platform's
    // fonts. That is why the test accepts either the full or the shortened text.
    const auto fits = [line](const QString& text) {
        return line->fontMetrics().horizontalAdvance(text) <= line->contentsRect().width();
    };
    const QString shown = line->text();
    // Past this branch the full text is known to be too wide. The last check can therefore skip
    // the case where just one change was left out, since naming that one too would give the full
    // text again.
    if (fits(said)) {
        QCOMPARE(shown, said);
        return;
    }
    QVERIFY2(fits(shown), qPrintable(shown));
    // The heading before the first change stays attached to the first piece in both lists, so the
    // pieces can be compared directly and joined back to the width they had on screen.
    const QStringList changes = said.split(u"; "_s);
    QStringList named = shown.split(u"; "_s);
    const qsizetype more = named.last().lastIndexOf(u" и ещё "_s);
    QVERIFY2(more > 0, qPrintable(shown));
    // The marker " и ещё " is 7 characters long, so the number starts at more + 7. If three of six
    // changes are named, it must read 3.
    QCOMPARE(named.last().mid(more + 7).toInt(), changes.size() - named.size());
    // Cuts the counter off the last named change, which must then match the full text exactly: a
    // shortened name or number would fail here.
    named.last().truncate(more);
    QCOMPARE(named, changes.first(named.size()));
    // One more change named would not have fitted.
    if (named.size() + 1 < changes.size())
        QVERIFY(!fits(changes.first(named.size() + 1).join(u"; "_s) +
                      u" и ещё %1"_s.arg(changes.size() - named.size() - 1)));
}

// QTEST_MAIN supplies a main() that creates the application object the widgets need. The moc file
// is included after it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(PricesTest)
#include "tst_prices.moc"
