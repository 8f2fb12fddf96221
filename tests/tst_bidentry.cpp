/*
 * Drives the two windows in which the operator enters a bid, Form3 for the purchase board and
 * Form4 for the sale board, and checks the result in the shared exchange state, the main window's
 * grids and the journal. The twins have a common base, so one test body serves both, and the form
 * number in the data row picks the window. Each test makes its own Program, writes the sample
 * files and opens the window from the main window, since activation resets the fields and fills
 * the state picker. The usual path is then to pick and type, press Button3 to compute the other
 * price and the preview in Edit2 to Edit4, and press Button1 to post that preview.
 */
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/base/NumberText.h"
#include "core/base/TimeText.h"
#include "core/journal/Journal.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// Needs a live Program, which creates the windows behind these global pointers. A number other
// than 3 gives Form4, so a data row must hold 3 or 4.
BidEntryForm* entryForm(int n)
{
    // Form3 and Form4 point to different classes; the casts give both branches of the conditional
    // the one base type it needs.
    return n == 3 ? static_cast<BidEntryForm*>(Form3) : static_cast<BidEntryForm*>(Form4);
}

// The main window shows sale bids in StringGrid1 and purchase bids in StringGrid2, so a board's
// own grid is the second one for a purchase.
TextGrid* boardGrid(Board board)
{
    return board == Board::Sell ? Form1->StringGrid1 : Form1->StringGrid2;
}

// Used to show that posting on one board leaves the other board's counter, slots and grid alone.
Board otherBoard(Board board)
{
    return board == Board::Buy ? Board::Sell : Board::Buy;
}

// The main window's button that opens the window, as the operator opens it.
bool openFromMainWindow(BidEntryForm* form)
{
    // The qualification is needed: inside this unnamed namespace the one-argument function hides
    // the helper of the same name that the using directive brings in.
    return testsupport::openFromMainWindow(form == Form3 ? "Button1" : "Button2", form);
}

// Reads several fields into one list, in the order given, so that a single comparison covers them
// and a failure points at the index that differs.
QStringList texts(std::initializer_list<const QLineEdit*> edits)
{
    QStringList result;
    for (const QLineEdit* edit : edits)
        result << edit->text();
    return result;
}

// A row of a twin table for each of the two windows; the form is the first column.
template <class F> void forBoth(const char* name, F&& rest)
{
    // Adds the row "Form3: name" and then "Form4: name", streams the form number in first and
    // hands the row on. The table must therefore declare "form" as its first column, and the
    // callback supplies the values from the second column onward.
    for (int form : {3, 4})
        rest(QTest::newRow(qPrintable(u"Form%1: %2"_s.arg(form).arg(QString::fromUtf8(name)))) << form);
}

// Numbered from 1: names(3) gives State1, State2, State3.
QStringList names(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << u"State%1"_s.arg(i);
    return list;
}

} // namespace

// Qt Test runs the private slots in turn and, where a slot has a partner ending in _data, once for
// each row of that partner's table. The Program is a local of each test body, so the windows and
// the exchange start afresh for every row and the tests don't depend on their order.
class BidEntryTest : public QObject
{
    Q_OBJECT
private slots:
    void windowHasItsControls_data();
    void windowHasItsControls();
    void priceModeEnablesItsField_data() { twins(); }
    void priceModeEnablesItsField();
    void computesTheOtherPriceFillsThePreviewAndPosts_data();
    void computesTheOtherPriceFillsThePreviewAndPosts();
    void failedComputationChangesNoField_data();
    void failedComputationChangesNoField();
    void postsTheNextNumberOfItsOwnBoard_data() { twins(); }
    void postsTheNextNumberOfItsOwnBoard();
    void postsThePreviewAsItStands_data() { twins(); }
    void postsThePreviewAsItStands();
    void failedPostingLeavesNoTrace_data();
    void failedPostingLeavesNoTrace();
    void refusesWhatCannotBePostedAsShown_data();
    void refusesWhatCannotBePostedAsShown();
    void activationResetsTheFieldsAndRefillsThePicker_data() { twins(); }
    void activationResetsTheFieldsAndRefillsThePicker();
    void showsThePickedResourcesPriceAndBestBids_data() { twins(); }
    void showsThePickedResourcesPriceAndBestBids();
    void enterComputesAndCtrlEnterPosts_data() { twins(); }
    void enterComputesAndCtrlEnterPosts();

private:
    // The table for tests that need nothing but the form number. It stands outside the slots
    // section so that Qt Test does not run it as a test of its own.
    static void twins()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("Form3") << 3;
        QTest::newRow("Form4") << 4;
    }
};

void BidEntryTest::windowHasItsControls_data()
{
    // The board is stored as an int, and the test casts the window's board in the same way before
    // comparing.
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("board");
    QTest::newRow("Form3") << 3 << "Заявка на покупку" << int(Board::Buy);
    QTest::newRow("Form4") << 4 << "Заявка на продажу" << int(Board::Sell);
}

// Checks in two stages: what the window holds while still hidden, then what opening it adds. The
// state picker belongs to the second stage, because its list is read on activation.
void BidEntryTest::windowHasItsControls()
{
    QFETCH(int, form);
    QFETCH(QString, caption);
    QFETCH(int, board);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QCOMPARE(w->windowTitle(), caption);
    // The expected names are TForm3 and TForm4: the twins are distinct classes, not two objects of
    // the base.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), u"TForm%1"_s.arg(form));
    QCOMPARE(int(w->board()), board);

    // Control names don't follow the layout: two captions appear twice, Label3 and Label2 as well
    // as Label5 and Label6, so each text is tied to its control's name.
    const QList<QPair<const char*, QString>> labels{{"Label4", u"Государство"_s}, {"Label3", u"Тип ресурса"_s},
                                                    {"Label2", u"Количество"_s},  {"Label5", u"Тип ресурса"_s},
                                                    {"Label6", u"Количество"_s},  {"Label7", u"Цена"_s}};
    for (const auto& [name, text] : labels)
        QCOMPARE(control<QLabel>(w, name)->text(), text);
    const QList<QPair<const char*, QString>> buttons{{"RadioButton1", u"Цена за все"_s},
                                                     {"RadioButton2", u"Цена за ед."_s},
                                                     {"Button3", u"Принять количество и цену"_s},
                                                     {"Button1", u"Принять"_s},
                                                     {"Button2", u"Отменить"_s}};
    for (const auto& [name, text] : buttons)
        QCOMPARE(plainCaption(control<QAbstractButton>(w, name)), text);
    // The fields have to be empty before the first activation has had a chance to reset them.
    for (const char* edit : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"})
        QVERIFY(control<QLineEdit>(w, edit)->text().isEmpty());
    // Unlike the state list, the resources are in the picker before the window is opened.
    QCOMPARE(comboItems(w->ComboBox2), resourceNames());
    QVERIFY(w->ComboBox2->maxVisibleItems() >= w->ComboBox2->count()); // drops down whole
    // With this constraint Qt holds the window at its layout's size hint, so the operator cannot
    // resize it.
    QCOMPARE(w->layout()->sizeConstraint(), QLayout::SetFixedSize);
    QVERIFY(!w->Button1->isDefault()); // no Enter posts

    QVERIFY(openFromMainWindow(w));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(comboItems(w->ComboBox1), QStringList({u"Альбия"_s, u"Борея"_s, u"Вельтания"_s}));
    QCOMPARE(w->ComboBox1->currentIndex(), -1);
    QCOMPARE(w->ComboBox2->currentIndex(), -1);
    // The starting mode is the price for the whole lot: Edit5 takes the total, and Edit6, the
    // price of one unit, is off until the mode changes.
    QVERIFY(w->RadioButton1->isChecked());
    QVERIFY(w->Edit5->isEnabled());
    QVERIFY(!w->Edit6->isEnabled());
}

// Switches from total to unit price and back, with a different text in each field, to show that
// the mode changes which field is enabled and never what the fields contain.
void BidEntryTest::priceModeEnablesItsField()
{
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));
    type(w, "Edit5", u"100"_s);
    click(w, "RadioButton2");
    QVERIFY(w->RadioButton2->isChecked() && !w->RadioButton1->isChecked());
    QVERIFY(w->Edit6->isEnabled());
    QVERIFY(!w->Edit5->isEnabled());
    QCOMPARE(w->Edit5->text(), u"100"_s); // a disabled field keeps its text
    type(w, "Edit6", u"2"_s);
    click(w, "RadioButton1");
    QVERIFY(w->Edit5->isEnabled());
    QVERIFY(!w->Edit6->isEnabled());
    QCOMPARE(w->Edit6->text(), u"2"_s);
}

// With wholeLot the price goes into Edit5 as a total, otherwise into Edit6 as a unit price;
// otherPrice is what must appear in the field not typed into. The preview lists Edit2, Edit3 and
// Edit4: resource, quantity, total.
void BidEntryTest::computesTheOtherPriceFillsThePreviewAndPosts_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("wholeLot");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("resource"); // item picked, -1 none
    QTest::addColumn<QString>("otherPrice");
    QTest::addColumn<QStringList>("preview");
    QTest::addColumn<int>("postedQuantity");
    QTest::addColumn<double>("postedPrice");

    // Picker items count from 0 and resourceName from 1, so item 8 is resourceName(9). The rows
    // below keep the same offset of one.
    const QString housing = resourceName(9);
    forBoth("total 1000 over 4", [&](QTestData& row) {
        row << QChar(u',') << true << u"1000"_s << u"4"_s << 8 << u"250"_s << QStringList{housing, u"4"_s, u"1000"_s}
            << 4 << 1000.0;
    });
    // 1000 / 3 has no finite decimal form; the field shows 15 significant digits, three before the
    // separator and twelve after. The posted price is still the typed total of 1000, not the
    // rounded unit price times 3.
    forBoth("total 1000 over 3", [&](QTestData& row) {
        row << QChar(u',') << true << u"1000"_s << u"3"_s << 8 << u"333,333333333333"_s
            << QStringList{housing, u"3"_s, u"1000"_s} << 3 << 1000.0;
    });
    forBoth("total 1000 over 3 under '.'", [&](QTestData& row) {
        row << QChar(u'.') << true << u"1000"_s << u"3"_s << 8 << u"333.333333333333"_s
            << QStringList{housing, u"3"_s, u"1000"_s} << 3 << 1000.0;
    });
    // 1E3 / 2,0 = 500. The preview repeats the texts exactly as typed, while the posted bid holds
    // the numbers 2 and 1000.
    forBoth("total as typed, a whole quantity with a zero fraction", [&](QTestData& row) {
        row << QChar(u',') << true << u"1E3"_s << u"2,0"_s << 2 << u"500"_s
            << QStringList{resourceName(3), u"2,0"_s, u"1E3"_s} << 2 << 1000.0;
    });
    // In unit mode the total is the computed value: 2,5 * 3 = 7,5. The preview and the posted bid
    // carry that total, not the unit price that was typed.
    forBoth("unit 2,5 times 3", [&](QTestData& row) {
        row << QChar(u',') << false << u"2,5"_s << u"3"_s << 0 << u"7,5"_s
            << QStringList{resourceName(1), u"3"_s, u"7,5"_s} << 3 << 7.5;
    });
    forBoth("unit 10 times 36", [&](QTestData& row) {
        row << QChar(u',') << false << u"10"_s << u"36"_s << 10 << u"360"_s
            << QStringList{resourceName(11), u"36"_s, u"360"_s} << 36 << 360.0;
    });
    // The sign is no obstacle here: 2 * -3 = -6, and both the quantity and the price are posted as
    // negative numbers.
    forBoth("negative whole quantity", [&](QTestData& row) {
        row << QChar(u',') << false << u"2"_s << u"-3"_s << 3 << u"-6"_s
            << QStringList{resourceName(4), u"-3"_s, u"-6"_s} << -3 << -6.0;
    });
}

void BidEntryTest::computesTheOtherPriceFillsThePreviewAndPosts()
{
    QFETCH(int, form);
    QFETCH(QChar, separator);
    QFETCH(bool, wholeLot);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(int, resource);
    QFETCH(QString, otherPrice);
    QFETCH(QStringList, preview);
    QFETCH(int, postedQuantity);
    QFETCH(double, postedPrice);

    // The separator has to be given when the Program is made, since the row's texts are typed and
    // compared in that notation.
    Program program(separator);
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));
    pick(w, "ComboBox1", 1);
    pick(w, "ComboBox2", resource);
    // Opening leaves the whole-lot mode chosen, so only the unit rows have to switch, and they
    // must do so before typing because Edit6 is disabled until then.
    if (!wholeLot)
        click(w, "RadioButton2");
    type(w, wholeLot ? "Edit5" : "Edit6", price);
    type(w, "Edit1", quantity);
    click(w, "Button3");
    QVERIFY(program.errors.messages.isEmpty());
    // The computed price lands in the disabled field, and the field the operator typed into keeps
    // its text unchanged.
    QCOMPARE((wholeLot ? w->Edit6 : w->Edit5)->text(), otherPrice);
    QCOMPARE((wholeLot ? w->Edit5 : w->Edit6)->text(), price);
    QCOMPARE(texts({w->Edit2, w->Edit3, w->Edit4}), preview);
    QCOMPARE(exchange.nextBid(w->board()), 1); // computing posts nothing

    click(w, "Button1");
    QVERIFY(program.errors.messages.isEmpty());
    // Slots are indexed by bid number, so the first bid of a fresh exchange is found at index 1.
    const zayavka& bid = exchange.bids(w->board())[1];
    QCOMPARE(bid.number, 1);
    QCOMPARE(bid.state, u"Борея"_s);
    QCOMPARE(bid.resource, preview[0]);
    QCOMPARE(bid.quantity, postedQuantity);
    QCOMPARE(bid.price, postedPrice);
}

// Each row breaks the computation in one way and names the exact message expected from it.
void BidEntryTest::failedComputationChangesNoField_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("wholeLot");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    // A zero quantity gives two different errors: 5 / 0 is a division by zero, while 0 / 0 is an
    // invalid operation.
    forBoth("total over 0",
            [](QTestData& row) { row << true << u"5"_s << u"0"_s << u"Floating point division by zero"_s; });
    forBoth("0 over 0",
            [](QTestData& row) { row << true << u"0"_s << u"0"_s << u"Invalid floating point operation"_s; });
    // Both texts are invalid here, and the message names the price, which fixes which of the two
    // is reported.
    forBoth("total not a number", [](QTestData& row) {
        row << true << u"12a"_s << u"x"_s << u"'12a' is not a valid floating point value"_s;
    });
    forBoth("quantity empty",
            [](QTestData& row) { row << false << u"3"_s << u""_s << u"'' is not a valid floating point value"_s; });
    // Each factor is a valid double, but 1E300 * 1E10 = 1E310 lies beyond the largest one, about
    // 1.8E308. The message names the total, the field that would have received the result.
    forBoth("total too large", [](QTestData& row) {
        row << false << u"1E300"_s << u"1E10"_s << u"Цена за все: значение вне допустимого диапазона"_s;
    });
}

// First makes a good computation, so that each field holds a known value, and then a failing one,
// after which only the two fields typed into may differ.
void BidEntryTest::failedComputationChangesNoField()
{
    QFETCH(int, form);
    QFETCH(bool, wholeLot);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));
    pick(w, "ComboBox2", 2);
    // 8 / 2 = 4, so the fields before the failure are 8, 4 and 2, followed by the preview.
    type(w, "Edit5", u"8"_s);
    type(w, "Edit1", u"2"_s);
    click(w, "Button3");
    const QStringList before = texts({w->Edit5, w->Edit6, w->Edit1, w->Edit2, w->Edit3, w->Edit4});
    QCOMPARE(before, QStringList({u"8"_s, u"4"_s, u"2"_s, resourceName(3), u"2"_s, u"8"_s}));

    if (!wholeLot)
        click(w, "RadioButton2");
    type(w, wholeLot ? "Edit5" : "Edit6", price);
    type(w, "Edit1", quantity);
    // Another resource is picked before the failing press; if the preview were filled before the
    // numbers are checked, Edit2 would change and the comparison would show it.
    pick(w, "ComboBox2", 5);
    click(w, "Button3");
    QCOMPARE(program.errors.take(), QStringList{message});
    // Only what was typed is replaced: index 0 or 1 for the price, by mode, and index 2 for the
    // quantity. In the row 5 over 0 this expects 5, 4, 0 and then the old preview.
    QStringList expected = before;
    expected[wholeLot ? 0 : 1] = price;
    expected[2] = quantity;
    QCOMPARE(texts({w->Edit5, w->Edit6, w->Edit1, w->Edit2, w->Edit3, w->Edit4}), expected);
    QVERIFY(w->isVisible());
}

// Posts three bids in one session, takes the second off the board and then cancels an entry,
// following the board's counter from 1 to 4.
void BidEntryTest::postsTheNextNumberOfItsOwnBoard()
{
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    const Board board = w->board();

    // Goes through one whole entry and returns its outcome, so that the caller's QVERIFY can end
    // the test. A QVERIFY in the lambda would leave only the lambda.
    auto post = [&](int state, int resource, const QString& quantity, const QString& total) {
        if (!openFromMainWindow(w))
            return false;
        pick(w, "ComboBox1", state);
        pick(w, "ComboBox2", resource);
        type(w, "Edit1", quantity);
        type(w, "Edit5", total);
        click(w, "Button3");
        click(w, "Button1");
        // The main window fills its grid when it becomes active again, so the cells may be read
        // only after this wait.
        return waitForActiveWindow(Form1);
    };

    // The clock's text may change while the bid is being posted, so the time is read on both sides
    // and either value is accepted.
    const QString before = timeTextNow();
    QVERIFY(post(2, 6, u"7"_s, u"70"_s));
    const QString after = timeTextNow();
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(!w->isVisible());
    const zayavka& first = exchange.bids(board)[1];
    QCOMPARE(first.number, 1);
    QVERIFY2(first.time == before || first.time == after, qPrintable(first.time));
    QCOMPARE(first.state, u"Вельтания"_s);
    QCOMPARE(first.resource, resourceName(7));
    QCOMPARE(first.quantity, 7);
    QCOMPARE(first.price, 70.0);
    QCOMPARE(exchange.nextBid(board), 2);
    // Each board counts for itself: the other one still gives out 1 next, and its first slot is
    // empty, which shows as number 0.
    QCOMPARE(exchange.nextBid(otherBoard(board)), 1);
    QCOMPARE(exchange.bids(otherBoard(board))[1].number, 0);
    // The main window shows it on its own board on its return.
    QCOMPARE(boardGrid(board)->cell(0, 1), u"1"_s);
    // The column comes first in cell and the row second. Row 0 holds the titles, so the first bid
    // is in row 1.
    QCOMPARE(boardGrid(board)->cell(2, 1), u"Вельтания"_s);
    QCOMPARE(boardGrid(board)->cell(5, 1), u"70"_s);
    QCOMPARE(boardGrid(otherBoard(board))->cell(0, 1), QString());

    // A second bid, then taken off the board: its number is never given out again.
    QVERIFY(post(1, 2, u"1"_s, u"2"_s));
    QCOMPARE(exchange.bids(board)[2].number, 2);
    // Empties slot 2 but leaves the counter at 3, so the next bid goes to slot 3 and not into the
    // gap.
    exchange.clearBid(board, 2);
    QVERIFY(post(0, 0, u"3"_s, u"4"_s));
    QCOMPARE(exchange.bids(board)[3].number, 3);
    QCOMPARE(exchange.bids(board)[2].number, 0);
    QCOMPARE(exchange.nextBid(board), 4);
    // The grid closes the gap that the slots keep: bid 3 stands in row 2, right below bid 1, and
    // row 3 is empty.
    QCOMPARE(boardGrid(board)->cell(0, 2), u"3"_s);
    QCOMPARE(boardGrid(board)->cell(0, 3), QString());

    // Cancelling posts nothing.
    QVERIFY(openFromMainWindow(w));
    type(w, "Edit1", u"1"_s);
    type(w, "Edit5", u"1"_s);
    // The preview is computed first, so that there is a complete bid which cancelling has to drop.
    click(w, "Button3");
    click(w, "Button2");
    QVERIFY(!w->isVisible());
    QCOMPARE(exchange.nextBid(board), 4);
    QVERIFY(program.errors.messages.isEmpty());
}

// Computes 5 for 50 and then changes each part of the preview by hand. The posted bid must follow
// the edited texts, although Edit1 and Edit5 still hold the old ones.
void BidEntryTest::postsThePreviewAsItStands()
{
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));
    pick(w, "ComboBox1", 0);
    pick(w, "ComboBox2", 0);
    type(w, "Edit1", u"5"_s);
    type(w, "Edit5", u"50"_s);
    click(w, "Button3");
    // Edited by hand after the computation: the edits win.
    type(w, "Edit2", resourceName(6));
    // A zero fraction is still a whole number: 12,0 is posted as the quantity 12.
    type(w, "Edit3", u"12,0"_s);
    type(w, "Edit4", u"99,5"_s);
    // A state's name typed whole over the picked one is that state: the box shows it.
    QLineEdit* box = w->ComboBox1->lineEdit();
    // Selecting the text first makes the typed keys replace the picked name instead of adding to
    // it.
    box->selectAll();
    typeKeys(box, u"Вельтания"_s);
    QCOMPARE(w->ComboBox1->currentText(), u"Вельтания"_s);
    click(w, "Button1");
    QVERIFY(program.errors.messages.isEmpty());
    const zayavka& bid = exchange.bids(w->board())[1];
    QCOMPARE(bid.state, u"Вельтания"_s);
    QCOMPARE(bid.resource, resourceName(6));
    QCOMPARE(bid.quantity, 12);
    QCOMPARE(bid.price, 99.5);
}

// The earlierBids column says how full the board is before the attempt, so that the counter and
// the slots are checked on an empty, a started and a full board.
void BidEntryTest::failedPostingLeavesNoTrace_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("quantity"); // preview quantity, as it stands when "Принять" is pressed
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("earlierBids");
    QTest::addColumn<QString>("message");
    // Both preview texts are empty, which tells the test not to press Button3 at all.
    forBoth("no preview",
            [](QTestData& row) { row << u""_s << u""_s << 0 << u"'' is not a valid floating point value"_s; });
    // The middle character is the letter O, not a zero, so the text looks like a price but cannot
    // be read as one.
    forBoth("price not a number",
            [](QTestData& row) { row << u"4"_s << u"1O0"_s << 2 << u"'1O0' is not a valid floating point value"_s; });
    // The %1 in the message is filled in by the test with the board's name, since one row text
    // serves both windows.
    forBoth("201st bid", [](QTestData& row) {
        row << u"4"_s << u"5"_s << 200 << u"На доске «%1» нет свободного места: не более 200 заявок за сеанс"_s;
    });
}

void BidEntryTest::failedPostingLeavesNoTrace()
{
    QFETCH(int, form);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(int, earlierBids);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    const Board board = w->board();
    // The earlier bids go straight into the exchange, which is quicker than posting up to 200 of
    // them through the window.
    for (int i = 1; i <= earlierBids; ++i)
        exchange.appendBid(board, bid(u"Earlier"_s, {}, 0, 0));
    if (earlierBids > 1)
        exchange.clearBid(board, 1); // a free slot below the counter is not used again
    // Taken as a copy, because a reference would change along with the slot and the comparison
    // below would prove nothing. The index is limited to BidSlots, so on a full board the last
    // slot is looked at rather than one past the end.
    const zayavka slotBefore = exchange.bids(board)[std::min(earlierBids + 1, BidSlots)];

    QVERIFY(openFromMainWindow(w));
    pick(w, "ComboBox1", 0);
    pick(w, "ComboBox2", 0);
    type(w, "Edit1", u"4"_s);
    type(w, "Edit5", u"5"_s);
    if (!quantity.isEmpty() || !price.isEmpty())
        click(w, "Button3");
    // Overwrites the computed preview with the row's texts, so the fault sits in the preview while
    // Edit1 and Edit5 stay valid.
    type(w, "Edit3", quantity);
    type(w, "Edit4", price);
    click(w, "Button1");

    if (message.contains(u"%1"_s))
        message = message.arg(board == Board::Buy ? u"Покупка"_s : u"Продажа"_s);
    // One message exactly: the first fault ends the posting.
    QCOMPARE(program.errors.take(), QStringList{message});
    QVERIFY(w->isVisible());
    QCOMPARE(texts({w->Edit1, w->Edit5, w->Edit3, w->Edit4}), QStringList({u"4"_s, u"5"_s, quantity, price}));
    QCOMPARE(w->ComboBox1->currentIndex(), 0);
    // The number was not used up: with 2 earlier bids the next is still 3, and with 200 it stays
    // at 201.
    QCOMPARE(exchange.nextBid(board), earlierBids + 1);
    const zayavka& slot = exchange.bids(board)[std::min(earlierBids + 1, BidSlots)];
    QCOMPARE(slot.number, slotBefore.number);
    QCOMPARE(slot.time, slotBefore.time);
    QCOMPARE(slot.state, slotBefore.state);
    QCOMPARE(slot.resource, slotBefore.resource);

    // Nothing half-posted reaches the board.
    QVERIFY(activate(Form1));
    QVERIFY(program.errors.messages.isEmpty());
    // One earlier bid was cleared if there were at least two: 2 leaves 1 shown, so row 2 must be
    // empty, and 200 leaves 199, so row 200 must be.
    const int shown = earlierBids > 1 ? earlierBids - 1 : earlierBids;
    QCOMPARE(boardGrid(board)->cell(0, shown + 1), QString());

    // The operator mends the preview and posts: the bid takes the number that the failure did not use.
    if (earlierBids < BidSlots) {
        // Coming back from the main window resets the fields, so the whole entry has to be made
        // again. The full board is left out, as it has no number left to give.
        QVERIFY(activate(w));
        pick(w, "ComboBox1", 0);
        pick(w, "ComboBox2", 0);
        type(w, "Edit1", u"4"_s);
        type(w, "Edit5", u"5"_s);
        click(w, "Button3");
        click(w, "Button1");
        QVERIFY(program.errors.messages.isEmpty());
        QCOMPARE(exchange.bids(board)[earlierBids + 1].number, earlierBids + 1);
        QCOMPARE(exchange.bids(board)[earlierBids + 1].quantity, 4);
    }
}

// A bid reaches the public boards only as the window shows it: a state of the list, a resource of the
// catalogue, a whole quantity as typed and as previewed. Otherwise the window says why, nothing is
// posted, no number is used, nothing reaches the journal; the entry mended posts as typed.
void BidEntryTest::refusesWhatCannotBePostedAsShown_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("states"); // "spisok"
    QTest::addColumn<QString>("state");      // typed into the picker's box; "#n" picks item n
    QTest::addColumn<int>("resource");       // item picked, -1 none
    QTest::addColumn<QString>("quantity");   // typed into Edit1
    QTest::addColumn<QString>("preview");    // Edit3 edited by hand afterwards; empty: left as computed
    QTest::addColumn<QString>("reasonLine"); // where the window says why
    QTest::addColumn<QString>("reason");

    // The names are chosen for their beginnings: "Эль" starts one of them and "Дам" starts two.
    // Neither is accepted, so even a beginning that fits a single state does not stand for it.
    const QStringList three{u"Эльдорадо"_s, u"Дамаск"_s, u"Дамасская республика"_s};
    const QString noState = u"Государство не выбрано: выберите его из списка"_s;
    forBoth("no state picked", [&](QTestData& row) {
        row << QChar(u',') << three << u""_s << 0 << u"4"_s << u""_s << u"ActionNote"_s << noState;
    });
    forBoth("a typed name that is no state", [&](QTestData& row) {
        row << QChar(u',') << three << u"Эль"_s << 0 << u"4"_s << u""_s << u"ActionNote"_s
            << u"Государство: «Эль» нет в списке государств"_s;
    });
    forBoth("a typed name that begins two states", [&](QTestData& row) {
        row << QChar(u',') << three << u"Дам"_s << 0 << u"4"_s << u""_s << u"ActionNote"_s
            << u"Государство: «Дам» нет в списке государств"_s;
    });
    forBoth("an empty state list", [&](QTestData& row) {
        row << QChar(u',') << QStringList() << u""_s << 0 << u"4"_s << u""_s << u"ActionNote"_s
            << u"Список государств пуст: добавьте государства (главное окно, «Настройка»)"_s;
    });
    forBoth("no resource picked", [&](QTestData& row) {
        row << QChar(u',') << three << u"#1"_s << -1 << u"4"_s << u""_s << u"ActionNote"_s
            << u"Тип ресурса не выбран: выберите его и нажмите «Принять количество и цену»"_s;
    });
    // The row's own values are all valid; the test sees "Gold" in the reason and types it over
    // Edit2 after the computation.
    forBoth("a resource typed into the preview", [&](QTestData& row) {
        row << QChar(u',') << three << u"#1"_s << 0 << u"4"_s << u""_s << u"ActionNote"_s
            << u"Тип ресурса: «Gold» нет в списке ресурсов"_s;
    });
    forBoth("a fraction typed, ','", [&](QTestData& row) {
        row << QChar(u',') << three << u"#0"_s << 0 << u"12,5"_s << u""_s << u"Edit1Reason"_s
            << u"Количество: «12,5» — не целое число"_s;
    });
    forBoth("a fraction typed, '.'", [&](QTestData& row) {
        row << QChar(u'.') << three << u"#0"_s << 0 << u"12.5"_s << u""_s << u"Edit1Reason"_s
            << u"Количество: «12.5» — не целое число"_s;
    });
    // With ',' as the separator the text 12.5 is not a number at all, which is a different reason
    // from the one given for a fraction.
    forBoth("the other separator", [&](QTestData& row) {
        row << QChar(u',') << three << u"#0"_s << 0 << u"12.5"_s << u""_s << u"Edit1Reason"_s
            << u"Количество: «12.5» — не число"_s;
    });
    // The typed quantity 12 is good and only the preview is changed, so the reason has to appear
    // beside Edit3, not Edit1.
    forBoth("a fraction in the preview", [&](QTestData& row) {
        row << QChar(u',') << three << u"#0"_s << 0 << u"12"_s << u"12,5"_s << u"Edit3Reason"_s
            << u"Количество: «12,5» — не целое число"_s;
    });
    // 2147483648 is 2 to the power 31, one more than the largest signed 32-bit integer.
    forBoth("beyond 32 bits in the preview", [&](QTestData& row) {
        row << QChar(u',') << three << u"#0"_s << 0 << u"12"_s << u"2147483648"_s << u"Edit3Reason"_s
            << u"Количество: «2147483648» — вне допустимого диапазона"_s;
    });
}

// Each row spoils an entry that was computed without fault, tries to post it, and checks that the
// exchange and the journal are untouched. The same window then posts a mended entry.
void BidEntryTest::refusesWhatCannotBePostedAsShown()
{
    QFETCH(int, form);
    QFETCH(QChar, separator);
    QFETCH(QStringList, states);
    QFETCH(QString, state);
    QFETCH(int, resource);
    QFETCH(QString, quantity);
    QFETCH(QString, preview);
    QFETCH(QString, reasonLine);
    QFETCH(QString, reason);

    Program program(separator);
    program.dir.writeSampleFiles();
    // The list has to be written before the window is opened, because the picker reads it on
    // activation.
    program.dir.writeLines(u"spisok"_s, states);
    BidEntryForm* w = entryForm(form);
    const Board board = w->board();
    // Counts are compared with this starting value, so the test does not rely on the journal being
    // empty at first.
    const std::size_t eventsBefore = readJournal().events.size();
    QVERIFY(openFromMainWindow(w));
    if (state.startsWith(u'#'))
        pick(w, "ComboBox1", state.mid(1).toInt());
    else
        w->ComboBox1->setEditText(state);
    pick(w, "ComboBox2", resource);
    type(w, "Edit5", u"120"_s);
    // A valid quantity is computed first, 120 over 12, so the refusal below cannot come from a
    // missing computation.
    type(w, "Edit1", u"12"_s);
    click(w, "Button3");
    QVERIFY(program.errors.messages.isEmpty());
    type(w, "Edit1", quantity); // typed after the preview was computed
    if (!preview.isEmpty())
        type(w, "Edit3", preview);
    if (reason.contains(u"Gold"_s))
        type(w, "Edit2", u"Gold"_s);

    auto* line = control<QLabel>(w, qPrintable(reasonLine));
    // Quantity faults have a reason line beside their own field; the other faults are reported
    // only in the note once posting is tried.
    const bool quantityFault = reasonLine != u"ActionNote"_s;
    if (quantityFault) {
        // Said as it is typed: the field red, the reason beside it, "Принять" off.
        QCOMPARE(line->text(), reason);
        QVERIFY(hasAlarm(control<QLineEdit>(w, reasonLine == u"Edit1Reason"_s ? "Edit1" : "Edit3")));
        QVERIFY(!w->Button1->isEnabled());
    }
    // Both ways of posting are tried. On a quantity fault the button is disabled and a click on it
    // does nothing, so it is the key that makes the attempt.
    click(w, "Button1");
    QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.errors.messages.isEmpty()); // said in the window, no box
    QVERIFY(w->isVisible());
    QVERIFY(w->actionNote()->isVisibleTo(w));
    // For a quantity fault the note says that posting is unavailable and repeats the field's
    // reason; otherwise it is the reason alone.
    QCOMPARE(w->actionNote()->text(), quantityFault ? u"«Принять» недоступно: %1"_s.arg(reason) : reason);
    QCOMPARE(exchange.nextBid(board), 1);
    QCOMPARE(exchange.bids(board)[1].number, 0);
    QCOMPARE(readJournal().events.size(), eventsBefore);

    // Mended, the entry posts exactly as typed and takes the first number.
    if (states.isEmpty())
        return;
    pick(w, "ComboBox1", 1);
    pick(w, "ComboBox2", 4);
    type(w, "Edit1", u"6%10"_s.arg(separator));
    click(w, "Button3");
    // The good quantity and the new computation must clear the red fields and turn the button on
    // again, without the window being reopened.
    QVERIFY(w->Button1->isEnabled());
    QVERIFY(!hasAlarm(w->Edit1) && !hasAlarm(w->Edit3));
    click(w, "Button1");
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(!w->isVisible());
    const zayavka& bid = exchange.bids(board)[1];
    QCOMPARE(bid.number, 1);
    QCOMPARE(bid.state, states[1]);
    QCOMPARE(bid.resource, resourceName(5));
    QCOMPARE(bid.quantity, 6);
    // Edit5 was not typed into again, so the total of 120 from before the refusal is what gets
    // posted.
    QCOMPARE(bid.price, 120.0);
    const std::vector<JournalEvent> events = readJournal().events;
    // Exactly one event is added, for the bid that went through; the refused attempts left none.
    QCOMPARE(events.size(), eventsBefore + 1);
    QCOMPARE(events.back().state, states[1]);
    QCOMPARE(events.back().quantity, 6);
}

// Leaves the window for the main one and comes back several times, changing the file "spisok" in
// between, and checks what each return resets, refills or keeps.
void BidEntryTest::activationResetsTheFieldsAndRefillsThePicker()
{
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));

    // Puts each part into a state that differs from a fresh window: both pickers, the preview and
    // the unit-price mode. Switching the mode comes last, because typing into Edit6 needs it
    // enabled.
    auto fillEverything = [&] {
        pick(w, "ComboBox1", 1);
        pick(w, "ComboBox2", 4);
        type(w, "Edit1", u"3"_s);
        type(w, "Edit5", u"30"_s);
        click(w, "Button3");
        click(w, "RadioButton2");
        type(w, "Edit6", u"11"_s);
    };
    // Leaves ComboBox1 out, because its state after a return depends on whether the list could be
    // read; the caller checks it.
    auto expectReset = [&] {
        QVERIFY(w->RadioButton1->isChecked());
        QVERIFY(w->Edit5->isEnabled());
        QVERIFY(!w->Edit6->isEnabled());
        QCOMPARE(w->ComboBox2->currentIndex(), -1);
        QCOMPARE(w->ComboBox2->currentText(), QString());
        QCOMPARE(texts({w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5, w->Edit6}), QStringList(6, QString()));
    };

    // Another window of the program in between: input is dropped and the picker follows "spisok".
    fillEverything();
    // The empty line in the middle is kept as an item of its own, so the later names keep their
    // positions.
    program.dir.writeLines(u"spisok"_s, {u"Delta"_s, u"Epsilon"_s, u""_s, u"Zeta"_s});
    QVERIFY(activate(Form1));
    QVERIFY(activate(w));
    QVERIFY(program.errors.messages.isEmpty());
    expectReset();
    QCOMPARE(comboItems(w->ComboBox1), QStringList({u"Delta"_s, u"Epsilon"_s, u""_s, u"Zeta"_s}));
    QCOMPARE(w->ComboBox1->currentIndex(), -1);
    QCOMPARE(w->ComboBox1->currentText(), QString());

    // A state list that cannot be read: the fields are reset all the same; the picker is left as it
    // was, names and pick.
    fillEverything();
    program.dir.remove(u"spisok"_s);
    QVERIFY(activate(Form1));
    QVERIFY(activate(w));
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    expectReset();
    QCOMPARE(comboItems(w->ComboBox1), QStringList({u"Delta"_s, u"Epsilon"_s, u""_s, u"Zeta"_s}));
    // Item 1 was picked by fillEverything. A successful reading would have dropped the pick to -1,
    // as it did above.
    QCOMPARE(w->ComboBox1->currentIndex(), 1);

    // The picker holds the first 101 names; an empty list leaves it empty.
    program.dir.writeLines(u"spisok"_s, names(105));
    QVERIFY(activate(Form1));
    QVERIFY(activate(w));
    // Of the 105 names the last four, State102 to State105, are left out, and no error is reported
    // for them.
    QCOMPARE(comboItems(w->ComboBox1), names(101));
    program.dir.write(u"spisok"_s, {});
    QVERIFY(activate(Form1));
    QVERIFY(activate(w));
    QCOMPARE(w->ComboBox1->count(), 0);
    QVERIFY(program.errors.messages.isEmpty());
}

// The window shows what pricing a bid needs: the picked resource's world price, the lowest unit price
// offered on the sale board and the highest asked for on the purchase board; other resources' bids
// and emptied slots do not count.
void BidEntryTest::showsThePickedResourcesPriceAndBestBids()
{
    // The sample bids are put straight into the exchange before the window opens. Unit prices are
    // not stored but follow from price over quantity, 16 / 4 = 4 for example.
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    exchange.appendBid(Board::Sell, bid(u"Альбия"_s, resourceName(3), 10, 50));  // 5 a unit
    exchange.appendBid(Board::Sell, bid(u"Борея"_s, resourceName(3), 4, 16));    // 4 a unit: the best offer
    exchange.appendBid(Board::Sell, bid(u"Борея"_s, resourceName(3), 1, 1));     // 1 a unit, withdrawn below
    exchange.appendBid(Board::Sell, bid(u"Альбия"_s, resourceName(5), 1, 0.5));  // another resource
    exchange.appendBid(Board::Buy, bid(u"Вельтания"_s, resourceName(3), 2, 12)); // 6 a unit: the best ask
    exchange.appendBid(Board::Buy, bid(u"Альбия"_s, resourceName(3), 5, 25));    // 5 a unit
    // At 1 a unit this would be the lowest offer; once its slot is emptied, the best one is bid 2
    // at 4.
    exchange.clearBid(Board::Sell, 3);
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));
    QCOMPARE(w->resourceInfo()->text(), QString());
    // Item 2 is resourceName(3), and worldPrices is indexed from 1 in the same way, hence
    // worldPrices[3] below.
    pick(w, "ComboBox2", 2);
    QCOMPARE(w->resourceInfo()->text(),
             u"Мир.цена %1; лучшая продажа: 4 за ед. (заявка 2); лучшая покупка: 6 за ед. (заявка 1)"_s.arg(
                 floatToText(exchange.worldPrices[3])));
    // No bid names this resource, so both sides say there is none while the world price is still
    // shown.
    pick(w, "ComboBox2", 7);
    QCOMPARE(w->resourceInfo()->text(),
             u"Мир.цена %1; лучшая продажа: нет; лучшая покупка: нет"_s.arg(floatToText(exchange.worldPrices[8])));
    w->ComboBox2->setEditText(u"Жил"_s); // a name being typed is no resource
    QCOMPARE(w->resourceInfo()->text(), QString());
}

// Enter moves through the fields and, in the quantity, computes the preview; it never posts. Ctrl+Enter
// posts the preview, or says in the window why it cannot; the main window then says what was posted.
void BidEntryTest::enterComputesAndCtrlEnterPosts()
{
    QFETCH(int, form);
    Program program;
    program.dir.writeSampleFiles();
    BidEntryForm* w = entryForm(form);
    QVERIFY(openFromMainWindow(w));
    pick(w, "ComboBox1", 1);
    pick(w, "ComboBox2", 0);
    // The picks alone are not enough: without a preview the shortcut posts nothing and the note
    // tells the operator how to compute one.
    QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier); // nothing computed yet
    QVERIFY(w->actionNote()->isVisibleTo(w));
    QCOMPARE(w->actionNote()->text(), u"Заявка не рассчитана: нажмите Enter в поле «Количество»"_s);
    QCOMPARE(exchange.nextBid(w->board()), 1);

    // The focus is set by hand, because the check is about where Enter moves it from this field.
    w->Edit5->setFocus();
    type(w, "Edit5", u"30"_s);
    QTest::keyClick(w->Edit5, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->Edit1); // the next field
    type(w, "Edit1", u"3"_s);
    // Enter in the quantity does the work of Button3: the preview is filled, the counter stays at
    // 1 and the window stays open.
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    QCOMPARE(texts({w->Edit2, w->Edit3, w->Edit4}), QStringList({resourceName(1), u"3"_s, u"30"_s}));
    QCOMPARE(exchange.nextBid(w->board()), 1);
    QVERIFY(w->isVisible());

    // Sent to whichever control has the focus after the computation, as the operator's keys would
    // be, so the shortcut has to work from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(exchange.nextBid(w->board()), 2);
    QVERIFY(!w->isVisible());
    // The status line is built from the posted bid: its number, the side, the state, the resource,
    // the quantity 3 and the total 30.
    QCOMPARE(Form1->StatusLine->text(), u"Заявка 1 выставлена %1: Борея, %2, 3 шт., цена 30"_s.arg(
                                            form == 3 ? u"на покупку"_s : u"на продажу"_s, resourceName(1)));
}

// Supplies main, with the application object that widgets need, and runs the class's tests. The
// moc include after it is required because the Q_OBJECT class is declared in a .cpp file and not
// in a header.
QTEST_MAIN(BidEntryTest)
#include "tst_bidentry.moc"
