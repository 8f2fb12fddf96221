/*
 * Drives the windows that pick a state through their widgets and checks what the combo boxes hold
 * as the list in the file spisok changes, what a refused action leaves untouched, and that a long
 * name widens nothing. Each test constructs a Program, writes files into program.dir, activates or
 * opens windows, acts on controls by object name, then compares widgets, files and the collected
 * errors. The forms and the exchange are reached as globals, so the order of steps matters: a
 * changed spisok reaches the pickers only through a later activation or a click in Form17.
 */
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "ui/windows/Unit1.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"

#include <QComboBox>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

// The state pickers of the bid-entry and exchange windows follow every change of the state list.
namespace {

// The names the sample files put on the list, in file order. Tests also rely on the positions:
// index 1 is Борея, and a name appended to these lands at index 3.
const QStringList Three{u"Альбия"_s, u"Борея"_s, u"Вельтания"_s};

// Built at each call, so it holds the form pointers as they stand then; the tests call it only
// after constructing Program.
QList<TForm*> pickerWindows()
{
    return {Form3, Form4, Form5, Form6};
}

QStringList items(TForm* form)
{
    return comboItems(control<QComboBox>(form, "ComboBox1"));
}

} // namespace

// Fails cleanly, not with a fatal lookup, where a window has no state picker yet.
#define REQUIRE_PICKERS()                                                                                              \
    for (TForm * form : pickerWindows())                                                                               \
        QVERIFY2(form->findChild<QComboBox*>(u"ComboBox1"_s), qPrintable(form->objectName() + u" has no ComboBox1"_s));

class StatePickersTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot once per row of the slot with the same name plus _data, so the two names
    // must stay in step.
    void addingMakesEveryPickerFollow_data();
    void addingMakesEveryPickerFollow();
    void removingTheOnlyNameEmptiesEveryPicker();
    void activationResetsAnOpenBidWindow();
    void aStateNoLongerPickedLeavesAnEmptyBox_data();
    void aStateNoLongerPickedLeavesAnEmptyBox();
    void aLongStateNameWidensNoWindow();
};

void StatePickersTest::addingMakesEveryPickerFollow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name") << "Гардария";
    // Альбия already heads the list, so the expected result is four entries with Альбия first and
    // last: duplicates are kept, not merged.
    QTest::newRow("a duplicate") << "Альбия";
}

void StatePickersTest::addingMakesEveryPickerFollow()
{
    QFETCH(QString, name);
    Program program;
    // QVERIFY2 inside the macro returns from the function it expands in, so the check has to stand
    // in the test body itself, before the first lookup through items().
    REQUIRE_PICKERS();
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "RzBitBtn1");
    QVERIFY(waitForActiveWindow(Form17));
    for (TForm* form : pickerWindows())
        QCOMPARE(items(form), Three);

    type(Form17, "RzEdit1", name);
    click(Form17, "RzBitBtn1");
    QCOMPARE(program.errors.messages, QStringList());
    // The new name comes last, and the bid windows take it while hidden: following the list must
    // not bring them up.
    for (TForm* form : pickerWindows()) {
        QCOMPARE(items(form), Three + QStringList{name});
        QVERIFY(!form->isVisible());
    }
}

void StatePickersTest::removingTheOnlyNameEmptiesEveryPicker()
{
    Program program;
    REQUIRE_PICKERS();
    program.dir.writeSampleFiles();
    // Written after the sample files, which hold three names, and before Form17 is activated, so
    // that activation finds a single name.
    program.dir.writeLines(u"spisok"_s, {u"Альбия"_s});
    QVERIFY(activate(Form17));
    for (TForm* form : pickerWindows())
        QCOMPARE(items(form), QStringList{u"Альбия"_s});
    pick(Form17, "RzComboBox1", 0);
    click(Form17, "RzBitBtn2");
    QCOMPARE(program.errors.messages, QStringList());
    // Removing the last name leaves a file of no bytes, not one blank line that could come back as
    // a nameless state.
    QCOMPARE(program.dir.read(u"spisok"_s), QByteArray());
    for (TForm* form : pickerWindows())
        QCOMPARE(items(form), QStringList());
}

// An open bid-entry window is refreshed and closed when the state list activates.
void StatePickersTest::activationResetsAnOpenBidWindow()
{
    Program program;
    REQUIRE_PICKERS();
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "Button1"); // "Заявка на покупку"
    QVERIFY(waitForActiveWindow(Form3));
    QCOMPARE(items(Form3), Three);
    pick(Form3, "ComboBox1", 1);

    // Борея was picked at index 1 and is again at index 1 in the new list. An index of -1
    // afterwards therefore shows that the pick itself was dropped, not merely lost with its name.
    program.dir.writeLines(u"spisok"_s, {u"Дакия"_s, u"Борея"_s});
    QVERIFY(activate(Form17));
    QVERIFY(!Form3->isVisible());
    QCOMPARE(items(Form3), QStringList({u"Дакия"_s, u"Борея"_s}));
    QCOMPARE(control<QComboBox>(Form3, "ComboBox1")->currentIndex(), -1);
    QCOMPARE(program.errors.messages, QStringList());
}

void StatePickersTest::aStateNoLongerPickedLeavesAnEmptyBox_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("removed"); // the picked state removed from the list, or the window's action done
    QTest::addColumn<QString>("message");
    const QString buyer = u"Государство-покупатель не выбрано: выберите его из списка"_s;
    const QString seller = u"Государство-продавец не выбрано: выберите его из списка"_s;
    // Two ways of losing the pick times four windows gives eight rows; the window column holds the
    // number in the form's name.
    for (const bool removed : {true, false}) {
        const char* how = removed ? "removed from the list" : "used";
        QTest::addRow("Купить у биржи, %s", how) << 5 << removed << buyer;
        QTest::addRow("Продать бирже, %s", how) << 6 << removed << seller;
        QTest::addRow("Купить, %s", how) << 13 << removed << buyer;
        QTest::addRow("Продать, %s", how) << 14 << removed << seller;
    }
}

// A state picked for one booking or take-up is not picked for the next, and a picked state removed from
// the list is not picked any more: the box is empty, and acting without picking again is refused with
// nothing booked or taken.
void StatePickersTest::aStateNoLongerPickedLeavesAnEmptyBox()
{
    QFETCH(int, window);
    QFETCH(bool, removed);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    // Two bids on each board: the first attempt may use up number 1, and the second still finds
    // number 2 to look up.
    for (Board board : {Board::Sell, Board::Buy})
        for (int i = 0; i < 2; ++i)
            exchange.appendBid(board, bid(u"Дакия"_s, resourceName(1), 3, 30));
    // The casts give the branches one common type, as the forms are pointers to different classes.
    TForm* form = window == 5    ? static_cast<TForm*>(Form5)
                  : window == 6  ? static_cast<TForm*>(Form6)
                  : window == 13 ? static_cast<TForm*>(Form13)
                                 : static_cast<TForm*>(Form14);
    const char* opener = window == 5 ? "BitBtn2" : window == 6 ? "BitBtn3" : window == 13 ? "Button6" : "Button5";
    const bool takeUp = window >= 13;
    const Board board = window == 13 ? Board::Sell : Board::Buy;
    // Fills in everything but the state, so an unpicked state is the only thing left to refuse.
    // Only the take-up windows use the bid number; the booking windows ignore it.
    const auto fill = [&](const char* bidNumber) {
        if (takeUp) {
            type(form, "Edit1", QString::fromLatin1(bidNumber));
            click(form, "Button1");
        } else {
            pick(form, "ComboBox2", 0);
            type(form, "Edit3", u"5"_s);
        }
    };
    QVERIFY(openFromMainWindow(opener, form));
    fill("1");
    pick(form, "ComboBox1", 1);
    QCOMPARE(control<QComboBox>(form, "ComboBox1")->currentText(), u"Борея"_s);
    if (removed) {
        QVERIFY(openFromMainWindow("RzBitBtn1", Form17));
        // Index 1 is Борея, the state just picked in the other window, as the list expected
        // further down confirms.
        pick(Form17, "RzComboBox1", 1);
        click(Form17, "RzBitBtn2");
        click(Form17, "RzBitBtn3");
    } else {
        click(form, "BitBtn1");
        QVERIFY(!form->isVisible());
    }
    QCOMPARE(program.errors.take(), QStringList());

    QVERIFY(openFromMainWindow(opener, form));
    auto* picker = control<QComboBox>(form, "ComboBox1");
    QCOMPARE(picker->currentIndex(), -1);
    QCOMPARE(picker->currentText(), QString());
    QCOMPARE(comboItems(picker), removed ? QStringList({u"Альбия"_s, u"Вельтания"_s}) : Three);
    fill("2");
    // Captured after the second filling and right before the click, so a difference found later
    // can come only from the refused action. The bid is held as a copy.
    const int nextOrder = exchange.nextOrder;
    const QByteArray zakaz = program.dir.read(u"zakaz"_s);
    const zayavka before = exchange.bids(board).at(2);
    click(form, "BitBtn1");
    // A booking window raises its refusal; a take-up window says it in its action line.
    QStringList said = program.errors.take();
    if (takeUp && form->actionNote()->isVisibleTo(form))
        said << form->actionNote()->text();
    // Exactly one message, by whichever of the two ways: a refusal told twice fails as well as a
    // silent one.
    QCOMPARE(said, QStringList{message});
    QVERIFY(form->isVisible());
    QCOMPARE(exchange.nextOrder, nextOrder);
    QCOMPARE(program.dir.read(u"zakaz"_s), zakaz);
    QCOMPARE(exchange.bids(board).at(2).number, before.number);
    // Makes sure the bid compared above is number 2, the one looked up.
    QCOMPARE(before.number, 2);
}

// The pickers and fields that show a state keep their width whatever the name: a name of 80 letters,
// on the list and on the boards, leaves every window as wide as it was.
void StatePickersTest::aLongStateNameWidensNoWindow()
{
    Program program;
    program.dir.writeSampleFiles();
    // A null picker marks a window where no state is picked.
    struct Window
    {
        const char* opener;
        TForm* form;
        const char* picker; // the state picker, picked at the long name
        bool lookUp;        // a bid of the long name looked up
    };
    const QList<Window> windows{
        {"Button7", Form2, nullptr, true},      {"Button1", Form3, "ComboBox1", false},
        {"Button2", Form4, "ComboBox1", false}, {"BitBtn2", Form5, "ComboBox1", false},
        {"BitBtn3", Form6, "ComboBox1", false}, {"Button6", Form13, "ComboBox1", true},
        {"Button5", Form14, "ComboBox1", true}, {"RzBitBtn1", Form17, "RzComboBox1", false},
        {"BitBtn4", Form15, nullptr, false},
    };
    // Widths before the long name exists; entry i belongs to windows[i], so both loops must run in
    // the same order.
    QList<int> widths;
    QVERIFY(activate(Form1));
    const int mainWidth = Form1->width();
    for (const Window& w : windows) {
        QVERIFY(openFromMainWindow(w.opener, w.form));
        widths << w.form->width();
        w.form->closeForm();
    }

    // The phrase has 50 characters; doubled it has 100, and left() cuts that to exactly 80.
    const QString longName = u"Объединённое Королевство Дальних Северных Островов"_s.repeated(2).left(80);
    QCOMPARE(longName.size(), 80);
    program.dir.writeLines(u"spisok"_s, Three + QStringList{longName});
    program.dir.writeLines(u"zakaz"_s,
                           {u"1"_s, u"09:00:00"_s, longName, purchaseOperation(6), u"3"_s, u"30"_s, u"77"_s});
    // Both boards get the name, as the windows that look up bid 1 do not all read the same board.
    for (Board board : {Board::Sell, Board::Buy})
        exchange.appendBid(board, bid(longName, resourceName(6), 3, 30));
    QVERIFY(activate(Form1));
    // Proves the long name is on show before the width is compared; without it an unchanged width
    // would mean nothing.
    QCOMPARE(Form1->StringGrid1->cell(2, 1), longName);
    settle();
    QCOMPARE(Form1->width(), mainWidth);
    for (int i = 0; i < windows.size(); ++i) {
        const Window& w = windows[i];
        QVERIFY(openFromMainWindow(w.opener, w.form));
        if (w.lookUp) {
            type(w.form, "Edit1", u"1"_s);
            click(w.form, "Button1");
        }
        if (w.picker) {
            pick(w.form, w.picker, 3);
            QCOMPARE(control<QComboBox>(w.form, w.picker)->currentText(), longName);
        }
        if (w.form == Form15)
            QCOMPARE(Form15->StringGrid1->cell(2, 1), longName);
        settle();
        // The message names the window and both widths, since the loop alone would not tell which
        // one grew.
        QVERIFY2(w.form->width() == widths[i],
                 qPrintable(u"%1: %2 → %3"_s.arg(w.form->objectName()).arg(widths[i]).arg(w.form->width())));
        w.form->closeForm();
    }
    QCOMPARE(program.errors.messages, QStringList());
}

QTEST_MAIN(StatePickersTest)
#include "tst_statepickers.moc"
