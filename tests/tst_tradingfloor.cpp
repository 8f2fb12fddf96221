// The trading floor end to end, as the operator works it from the main window: bids posted on both
// boards, seen there, withdrawn and taken up.
#include "tests/support/TestSupport.h"

#include "ui/windows/Unit1.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// The numbers and states on a board, row by row down to the first empty row.
QStringList boardLines(TextGrid* grid)
{
    QStringList lines;
    for (int row = 1; row < grid->rowCount() && !grid->cell(0, row).isEmpty(); ++row)
        lines << grid->cell(0, row) + u" "_s + grid->cell(2, row) + u" "_s + grid->cell(4, row) + u" "_s +
                     grid->cell(5, row);
    return lines;
}

} // namespace

class TradingFloorTest : public QObject
{
    Q_OBJECT
private slots:
    void postWithdrawAndTakeUpOnBothBoards();
};

void TradingFloorTest::postWithdrawAndTakeUpOnBothBoards()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));

    // The operator opens a window with a main-window button, works in it, and is back on the main
    // window when it closes.
    auto open = [](const char* button, QWidget* form) {
        click(Form1, button);
        return waitForActiveWindow(form);
    };
    auto backOnMainWindow = [] { return waitForActiveWindow(Form1); };
    auto post = [&](const char* button, TForm* form, int state, const QString& quantity, const QString& unitPrice) {
        if (!open(button, form))
            return false;
        pick(form, "ComboBox1", state);
        pick(form, "ComboBox2", 0);
        click(form, "RadioButton2");
        type(form, "Edit6", unitPrice);
        type(form, "Edit1", quantity);
        click(form, "Button3");
        click(form, "Button1");
        return backOnMainWindow();
    };
    auto takeOff = [&](const char* button, TForm* form, const QString& number, const char* confirm) {
        if (!open(button, form))
            return false;
        type(form, "Edit1", number);
        click(form, "Button1");
        if (form != Form2)
            pick(form, "ComboBox1", 2); // the state that takes the bid up
        click(form, confirm);
        return backOnMainWindow();
    };

    QVERIFY(post("Button1", Form3, 0, u"10"_s, u"2"_s)); // bids to buy
    QVERIFY(post("Button1", Form3, 1, u"20"_s, u"2,5"_s));
    QVERIFY(post("Button1", Form3, 2, u"30"_s, u"3"_s));
    QVERIFY(post("Button2", Form4, 2, u"4"_s, u"100"_s)); // bids to sell
    QVERIFY(post("Button2", Form4, 1, u"5"_s, u"100"_s));
    QVERIFY(post("Button2", Form4, 0, u"6"_s, u"100"_s));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(boardLines(Form1->StringGrid2),
             QStringList({u"1 Альбия 10 20"_s, u"2 Борея 20 50"_s, u"3 Вельтания 30 90"_s}));
    QCOMPARE(boardLines(Form1->StringGrid1),
             QStringList({u"1 Вельтания 4 400"_s, u"2 Борея 5 500"_s, u"3 Альбия 6 600"_s}));

    // "Снять с торгов" beside each board withdraws from that board.
    QVERIFY(takeOff("Button7", Form2, u"1"_s, "Button2"));
    QVERIFY(takeOff("Button8", Form2, u"2"_s, "Button2"));
    QCOMPARE(boardLines(Form1->StringGrid1), QStringList({u"2 Борея 5 500"_s, u"3 Альбия 6 600"_s}));
    QCOMPARE(boardLines(Form1->StringGrid2), QStringList({u"1 Альбия 10 20"_s, u"3 Вельтания 30 90"_s}));

    // "Купить" takes up a bid to sell, "Продать" a bid to buy.
    QVERIFY(open("Button6", Form13));
    type(Form13, "Edit1", u"3"_s);
    click(Form13, "Button1");
    pick(Form13, "ComboBox1", 1);
    QCOMPARE(Form13->Edit3->text(), u"Альбия"_s);
    QCOMPARE(Form13->Edit7->text(), u"Борея"_s);
    click(Form13, "BitBtn1");
    QVERIFY(backOnMainWindow());
    QVERIFY(takeOff("Button5", Form14, u"1"_s, "BitBtn1"));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(boardLines(Form1->StringGrid1), QStringList({u"2 Борея 5 500"_s}));
    QCOMPARE(boardLines(Form1->StringGrid2), QStringList({u"3 Вельтания 30 90"_s}));

    // Numbers taken off are not given out again.
    QVERIFY(post("Button1", Form3, 0, u"1"_s, u"1"_s));
    QVERIFY(post("Button2", Form4, 0, u"1"_s, u"1"_s));
    QCOMPARE(boardLines(Form1->StringGrid2), QStringList({u"3 Вельтания 30 90"_s, u"4 Альбия 1 1"_s}));
    QCOMPARE(boardLines(Form1->StringGrid1), QStringList({u"2 Борея 5 500"_s, u"4 Альбия 1 1"_s}));
    QVERIFY(program.errors.messages.isEmpty());
}

QTEST_MAIN(TradingFloorTest)
#include "tst_tradingfloor.moc"
