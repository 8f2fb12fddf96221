// Taking bids off the boards: withdrawal ("Снять с торгов", either board) and acceptance ("Купить" from
// the sale board, "Продать" to the purchase board). The three windows look a bid up by number and act
// on the number looked up; the shared cases run through all four ways in.
#include "tests/support/TestSupport.h"

#include "ui/Controls.h"
#include "ui/Mnemonics.h"
#include "ui/Unit1.h"
#include "ui/Unit13.h"
#include "ui/Unit14.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace birzha;
using namespace testsupport;

namespace {

enum WindowId { WithdrawSale, WithdrawPurchase, Buy, Sell };

struct Window
{
    TForm* form;
    Board board;
    const char* opener;  // the main window's button
    const char* confirm; // withdraws or takes up
    const char* cancel;
    std::array<const char*, 5> display; // number, state, resource, quantity, price
};

Window windowOf(int id)
{
    switch (WindowId(id)) {
    case WithdrawSale:
        return {Form2, Board::Sell, "Button7", "Button2", "Button3", {"Edit2", "Edit6", "Edit3", "Edit5", "Edit4"}};
    case WithdrawPurchase:
        return {Form2, Board::Buy, "Button8", "Button2", "Button3", {"Edit2", "Edit6", "Edit3", "Edit5", "Edit4"}};
    case Buy:
        return {Form13, Board::Sell, "Button6", "BitBtn1", "BitBtn2", {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6"}};
    case Sell:
        return {Form14, Board::Buy, "Button5", "BitBtn1", "BitBtn2", {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6"}};
    }
    return {};
}

std::int32_t lookedUpBid(const Window& w)
{
    if (w.form == Form2)
        return Form2->lookedUpBid;
    return static_cast<BidAcceptanceForm*>(w.form)->lookedUpBid;
}

QStringList display(const Window& w)
{
    QStringList texts;
    for (const char* name : w.display)
        texts << control<QLineEdit>(w.form, name)->text();
    return texts;
}

TextGrid* boardGrid(Board board)
{
    return board == Board::Sell ? Form1->StringGrid1 : Form1->StringGrid2;
}

QString prefix(Board board)
{
    return board == Board::Sell ? "S" : "B";
}

// Five bids on each board: state S1..S5 on the sale board and B1..B5 on the purchase board,
// resource k, quantity 10k, price 1,5k.
void postFiveOnEachBoard()
{
    for (Board board : {Board::Sell, Board::Buy})
        for (int k = 1; k <= 5; ++k) {
            zayavka bid;
            bid.time = "10:00:00";
            bid.state = prefix(board) + QString::number(k);
            bid.resource = resourceName(k);
            bid.quantity = 10 * k;
            bid.price = 1.5 * k;
            exchange.appendBid(board, bid);
        }
}

// The numbers of the bids in use on a board.
QList<int> inUse(Board board)
{
    QList<int> numbers;
    exchange.forEachBid(board, [&](const zayavka& bid) { numbers << bid.number; });
    return numbers;
}

bool openFromMainWindow(const Window& w)
{
    return testsupport::openFromMainWindow(w.opener, w.form);
}

void lookUp(const Window& w, const QString& number)
{
    type(w.form, "Edit1", number);
    click(w.form, "Button1");
}

void allWindows()
{
    QTest::addColumn<int>("window");
    QTest::newRow("withdraw from the sale board") << int(WithdrawSale);
    QTest::newRow("withdraw from the purchase board") << int(WithdrawPurchase);
    QTest::newRow("Купить") << int(Buy);
    QTest::newRow("Продать") << int(Sell);
}

// Withdraws, or takes the bid up for the first state of the counterparty picker.
void confirm(const Window& w)
{
    if (w.form != Form2)
        pick(w.form, "ComboBox1", 0);
    click(w.form, w.confirm);
}

const QString NoLookup = "Номер заявки не принят: введите его и нажмите «Принять номер заявки»";

} // namespace

class BidTakeOffTest : public QObject
{
    Q_OBJECT
private slots:
    void looksUpTheBidOfItsBoard_data() { allWindows(); }
    void looksUpTheBidOfItsBoard();
    void takesOffTheBidLookedUpNotTheNumberTyped_data() { allWindows(); }
    void takesOffTheBidLookedUpNotTheNumberTyped();
    void refusesANumberOutsideTheBoard_data();
    void refusesANumberOutsideTheBoard();
    void refusesToActBeforeALookup_data() { allWindows(); }
    void refusesToActBeforeALookup();
    void emptySlotShowsZerosAndCancelChangesNothing_data() { allWindows(); }
    void emptySlotShowsZerosAndCancelChangesNothing();
    void enterLooksUpAndCtrlEnterActs_data() { allWindows(); }
    void enterLooksUpAndCtrlEnterActs();
    void withdrawalWindowNamesItsBoard();
    void acceptanceWindowsKeepTheirOwnNames_data();
    void acceptanceWindowsKeepTheirOwnNames();
    void counterpartyPickerFollowsTheStateList_data();
    void counterpartyPickerFollowsTheStateList();
    void takingUpNeedsACounterparty_data();
    void takingUpNeedsACounterparty();
};

void BidTakeOffTest::looksUpTheBidOfItsBoard()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    QVERIFY(openFromMainWindow(w));
    QCOMPARE(lookedUpBid(w), 0);

    lookUp(w, "3,9"); // rounded down
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(lookedUpBid(w), 3);
    QCOMPARE(display(w), QStringList({"3", prefix(w.board) + "3", resourceName(3), "30", "4,5"}));
    lookUp(w, "200,5");
    QCOMPARE(lookedUpBid(w), 200);
    QCOMPARE(display(w), QStringList({"0", "", "", "0", "0"}));
}

void BidTakeOffTest::takesOffTheBidLookedUpNotTheNumberTyped()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    const Board other = w.board == Board::Sell ? Board::Buy : Board::Sell;
    QVERIFY(openFromMainWindow(w));
    QCOMPARE(boardGrid(w.board)->cell(0, 5), QString("5"));

    lookUp(w, "2");
    type(w.form, "Edit1", "4");
    confirm(w);
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(inUse(w.board), QList<int>({1, 3, 4, 5}));
    QCOMPARE(inUse(other), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(exchange.bids(w.board)[2].state, QString());
    QCOMPARE(exchange.nextBid(w.board), 6); // the number is not given out again
    QCOMPARE(exchange.nextBid(other), 6);
    // The main window says what was done.
    QCOMPARE(Form1->StatusLine->text(), w.form == Form2
                                            ? QString("Заявка 2 снята с торгов")
                                            : QString("Заявка 2 принята: %1 — Альбия").arg(prefix(w.board) + "2"));

    // Back on the main window the rows below move up one.
    QVERIFY(waitForActiveWindow(Form1));
    TextGrid* grid = boardGrid(w.board);
    QCOMPARE(grid->cell(0, 1), QString("1"));
    QCOMPARE(grid->cell(0, 2), QString("3"));
    QCOMPARE(grid->cell(2, 2), prefix(w.board) + "3");
    QCOMPARE(grid->cell(0, 4), QString("5"));
    QCOMPARE(grid->cell(0, 5), QString());
    QCOMPARE(boardGrid(other)->cell(0, 5), QString("5"));
}

void BidTakeOffTest::refusesANumberOutsideTheBoard_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    const QList<QPair<QString, QString>> cases{
        {"0", "Номер заявки 0 вне диапазона 1–200"},        {"0,5", "Номер заявки 0 вне диапазона 1–200"},
        {"-0,5", "Номер заявки -1 вне диапазона 1–200"},    {"201", "Номер заявки 201 вне диапазона 1–200"},
        {"3E10", "Число '3E10' вне допустимого диапазона"}, {"abc", "'abc' is not a valid floating point value"},
        {"", "'' is not a valid floating point value"},
    };
    const QStringList windows{"withdraw sale", "withdraw purchase", "Купить", "Продать"};
    for (int window = 0; window < windows.size(); ++window)
        for (const auto& [number, message] : cases)
            QTest::newRow(qPrintable(windows[window] + ": '" + number + "'")) << window << number << message;
}

// A refused lookup keeps the bid looked up before, in lookedUpBid and on display.
void BidTakeOffTest::refusesANumberOutsideTheBoard()
{
    QFETCH(int, window);
    QFETCH(QString, number);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    QVERIFY(openFromMainWindow(w));
    lookUp(w, "2");
    const QStringList shown = display(w);

    lookUp(w, number);
    QCOMPARE(program.errors.take(), QStringList{message});
    QCOMPARE(lookedUpBid(w), 2);
    QCOMPARE(display(w), shown);
    confirm(w);
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(inUse(w.board), QList<int>({1, 3, 4, 5}));
}

void BidTakeOffTest::refusesToActBeforeALookup()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    QVERIFY(openFromMainWindow(w));
    type(w.form, "Edit1", "1"); // typed, not looked up
    confirm(w);
    QCOMPARE(program.errors.take(), QStringList{NoLookup});
    QVERIFY(w.form->isVisible());
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 3, 4, 5}));

    // A lookup does not survive a visit to another window: coming back resets the window.
    lookUp(w, "1");
    QCOMPARE(lookedUpBid(w), 1);
    QVERIFY(activate(Form1));
    QVERIFY(activate(w.form));
    QCOMPARE(lookedUpBid(w), 0);
    QCOMPARE(display(w), QStringList(5, QString()));
    QCOMPARE(control<QLineEdit>(w.form, "Edit1")->text(), QString());
    confirm(w);
    QCOMPARE(program.errors.take(), QStringList{NoLookup});
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 3, 4, 5}));
}

void BidTakeOffTest::emptySlotShowsZerosAndCancelChangesNothing()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    exchange.clearBid(w.board, 3);

    QVERIFY(openFromMainWindow(w));
    lookUp(w, "1");
    click(w.form, w.cancel);
    QVERIFY(!w.form->isVisible());
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 4, 5}));

    // A slot already taken off shows zeros; confirming it closes the window and changes nothing.
    QVERIFY(openFromMainWindow(w));
    lookUp(w, "3");
    QCOMPARE(display(w), QStringList({"0", "", "", "0", "0"}));
    confirm(w);
    QVERIFY(program.errors.messages.isEmpty());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(inUse(Board::Sell),
             QList<int>(w.board == Board::Sell ? QList<int>{1, 2, 4, 5} : QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(inUse(Board::Buy), QList<int>(w.board == Board::Buy ? QList<int>{1, 2, 4, 5} : QList<int>{1, 2, 3, 4, 5}));
}

// Enter in the number field looks the bid up and moves on, taking nothing off; Ctrl+Enter then acts on
// the bid looked up.
void BidTakeOffTest::enterLooksUpAndCtrlEnterActs()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    QVERIFY(openFromMainWindow(w));
    type(w.form, "Edit1", "3");
    QTest::keyClick(control<QLineEdit>(w.form, "Edit1"), Qt::Key_Return);
    QCOMPARE(lookedUpBid(w), 3);
    QCOMPARE(display(w).first(), QString("3"));
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 3, 4, 5}));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && focus->objectName() != "Edit1" && focus->objectName() != "Button1");
    if (w.form != Form2)
        pick(w.form, "ComboBox1", 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 4, 5}));
    QVERIFY(!w.form->isVisible());
}

void BidTakeOffTest::withdrawalWindowNamesItsBoard()
{
    Program program;
    program.dir.writeSampleFiles();
    QCOMPARE(Form2->windowTitle(), QString("Снять с торгов"));
    const QList<QPair<const char*, QString>> captions{
        {"Label1", "Номер заявки "}, {"Label8", "на продажу"},
        {"Label7", "на покупку"},    {"Label6", "Заявка для снятия с торгов"},
        {"Label2", "Номер"},         {"Label9", "Государство"},
        {"Label3", "Тип ресурса"},   {"Label4", "Кол-во"},
        {"Label5", "Цена"}};
    for (const auto& [name, text] : captions)
        QCOMPARE(control<QLabel>(Form2, name)->text(), text);
    QCOMPARE(plainCaption(Form2->Button1), QString("Принять номер заявки"));
    QCOMPARE(plainCaption(Form2->Button2), QString("C") + QString("нять заявку")); // a Latin C, as it always was
    QCOMPARE(plainCaption(Form2->Button2).at(0), QChar(0x43));
    QCOMPARE(plainCaption(Form2->Button3), QString("Отменить"));
    QCOMPARE(textColour(Form2->Label6), Navy);
    QVERIFY(Form2->Label6->font().pointSize() > Form2->Label2->font().pointSize());
    QCOMPARE(Form2->layout()->sizeConstraint(), QLayout::SetFixedSize);

    QVERIFY(openFromMainWindow(windowOf(WithdrawPurchase)));
    QVERIFY(Form2->Label7->isVisible());
    QVERIFY(!Form2->Label8->isVisible());
    click(Form2, "Button3");
    QVERIFY(openFromMainWindow(windowOf(WithdrawSale)));
    QVERIFY(Form2->Label8->isVisible());
    QVERIFY(!Form2->Label7->isVisible());
    QCOMPARE(Form2->Label8->geometry(), Form2->Label7->geometry()); // the two endings share one place
}

void BidTakeOffTest::acceptanceWindowsKeepTheirOwnNames_data()
{
    using Captions = QList<QPair<QString, QString>>;
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Captions>("labels");
    QTest::addColumn<QString>("confirm");
    // Label order: title, number heading, counterparty heading, display heading, the six column headings
    // (number, the bid's state, counterparty, resource, quantity, price), "Внимание: ", the note.
    QTest::newRow("Купить") << int(Buy) << "Купить"
                            << Captions{{"Label1", "Купить ресурс у заявителя продажи"},
                                        {"Label2", "Номер заявки на продажу"},
                                        {"Label12", "Государство-покупатель"},
                                        {"Label3", "Покупаем ресурс:"},
                                        {"Label4", "№"},
                                        {"Label5", "Гос-во-продавец"},
                                        {"Label11", "Гос-во покупатель"},
                                        {"Label6", "Тип ресурса"},
                                        {"Label8", "Кол-во"},
                                        {"Label7", "Цена"},
                                        {"Label9", "Внимание: "},
                                        {"Label10", "Не забудьте провести покупку через МКЦ и БАНК. "}}
                            << "Купить ресурс";
    QTest::newRow("Продать") << int(Sell) << "Продать"
                             << Captions{{"Label1", "Продать ресурс заявителю покупки"},
                                         {"Label3", "Номер заявки на покупку"},
                                         {"Label12", "Государство-продавец"},
                                         {"Label4", "Продаем ресурс:"},
                                         {"Label5", "№"},
                                         {"Label6", "Гос-во-покупатель"},
                                         {"Label2", "Гос-во продавец"},
                                         {"Label7", "Тип ресурса"},
                                         {"Label9", "Кол-во"},
                                         {"Label8", "Цена"},
                                         {"Label11", "Внимание: "},
                                         {"Label10", "Не забудьте провести продажу через МКЦ и БАНК. "}}
                             << "Продать ресурс";
}

void BidTakeOffTest::acceptanceWindowsKeepTheirOwnNames()
{
    using Captions = QList<QPair<QString, QString>>;
    QFETCH(int, window);
    QFETCH(QString, caption);
    QFETCH(Captions, labels);
    QFETCH(QString, confirm);
    Program program;
    auto* form = static_cast<BidAcceptanceForm*>(windowOf(window).form);
    QCOMPARE(form->windowTitle(), caption);
    // Its own labels, and the line where Ctrl+Enter says why it cannot act.
    QCOMPARE(form->findChildren<QLabel*>().size(), labels.size() + 1);
    QVERIFY(form->findChild<QLabel*>("ActionNote"));
    QList<QLabel*> found;
    for (const auto& [name, text] : labels) {
        auto* label = control<QLabel>(form, qPrintable(name));
        QCOMPARE(label->text(), text);
        found << label;
    }
    QCOMPARE(textColour(found[0]), Navy);
    QCOMPARE(textColour(found[3]), Maroon);
    QCOMPARE(textColour(found[10]), Red);
    QCOMPARE(textColour(found[11]), Navy);
    QVERIFY(found[11]->wordWrap());
    auto* panel = control<QFrame>(form, "Panel1");
    QVERIFY(panel->isAncestorOf(found[10]) && panel->isAncestorOf(found[11]));

    // The bid row reads number, the bid's state, the counterparty, resource, quantity, price; each
    // field stands under its heading.
    const QList<const char*> row{"Edit2", "Edit3", "Edit7", "Edit4", "Edit5", "Edit6"};
    QVERIFY(activate(form));
    for (int col = 0; col < row.size(); ++col) {
        const QRect edit = control<QLineEdit>(form, row[col])->geometry();
        const QRect heading = found[4 + col]->geometry();
        QVERIFY2(heading.left() >= edit.left() - 2 && heading.left() < edit.right(), row[col]);
        if (col > 0)
            QVERIFY(edit.left() > control<QLineEdit>(form, row[col - 1])->geometry().left());
    }

    QCOMPARE(plainCaption(form->Button1), QString("Принять номер заявки"));
    QCOMPARE(plainCaption(form->BitBtn1), confirm);
    QCOMPARE(plainCaption(form->BitBtn2), QString("Отменить"));
    QCOMPARE(textColour(form->BitBtn1), Green);
    QCOMPARE(textColour(form->BitBtn2), Red);
    QCOMPARE(form->layout()->sizeConstraint(), QLayout::SetFixedSize);
}

void BidTakeOffTest::counterpartyPickerFollowsTheStateList_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("Купить") << int(Buy);
    QTest::newRow("Продать") << int(Sell);
}

void BidTakeOffTest::counterpartyPickerFollowsTheStateList()
{
    QFETCH(int, window);
    Program program;
    program.dir.writeSampleFiles();
    const Window w = windowOf(window);
    auto* form = static_cast<BidAcceptanceForm*>(w.form);
    QVERIFY(openFromMainWindow(w));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(comboItems(form->ComboBox1), QStringList({"Альбия", "Борея", "Вельтания"}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);

    pick(form, "ComboBox1", 1);
    QCOMPARE(form->Edit7->text(), QString("Борея"));
    // Typed into the picker's box: no state is picked, so the counterparty field empties.
    QLineEdit* box = form->ComboBox1->lineEdit();
    box->selectAll();
    QTest::keyClicks(box, "Gamma");
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
    QCOMPARE(form->ComboBox1->currentText(), QString("Gamma"));
    QCOMPARE(form->Edit7->text(), QString());
    // The counterparty field itself takes what is typed.
    type(form, "Edit7", "Omega");
    QCOMPARE(form->Edit7->text(), QString("Omega"));

    // Coming back: every field empty, nothing picked, the names as "spisok" has them now.
    program.dir.writeLines("spisok", {"Delta", "Epsilon"});
    QVERIFY(activate(Form1));
    QVERIFY(activate(form));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(comboItems(form->ComboBox1), QStringList({"Delta", "Epsilon"}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
    QCOMPARE(form->ComboBox1->currentText(), QString());
    QCOMPARE(form->Edit7->text(), QString());

    // A list that cannot be read: the picker keeps its names, the rest is reset.
    pick(form, "ComboBox1", 0);
    type(form, "Edit1", "7");
    program.dir.remove("spisok");
    QVERIFY(activate(Form1));
    QVERIFY(activate(form));
    QCOMPARE(program.errors.take(), QStringList{"File not found"});
    QCOMPARE(comboItems(form->ComboBox1), QStringList({"Delta", "Epsilon"}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
    QCOMPARE(form->Edit1->text(), QString());
    QCOMPARE(form->Edit7->text(), QString());
}

void BidTakeOffTest::takingUpNeedsACounterparty_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("how");     // how the counterparty is given
    QTest::addColumn<QString>("message"); // empty: the bid is taken up
    const QString buyer = "Государство-покупатель не выбрано: выберите его из списка";
    const QString seller = "Государство-продавец не выбрано: выберите его из списка";
    QTest::newRow("Купить, none") << int(Buy) << "none" << buyer;
    QTest::newRow("Продать, none") << int(Sell) << "none" << seller;
    QTest::newRow("Купить, typed into the picker's box") << int(Buy) << "box" << buyer;
    QTest::newRow("Продать, blanks in the counterparty field") << int(Sell) << "blanks" << seller;
    QTest::newRow("Купить, picked") << int(Buy) << "picked"
                                    << "";
    QTest::newRow("Продать, typed into the counterparty field") << int(Sell) << "field"
                                                                << "";
}

// A bid is taken up by a state: with none given the bid stays on its board and the window open.
void BidTakeOffTest::takingUpNeedsACounterparty()
{
    QFETCH(int, window);
    QFETCH(QString, how);
    QFETCH(QString, message);
    Program program;
    program.dir.writeSampleFiles();
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    auto* form = static_cast<BidAcceptanceForm*>(w.form);
    QVERIFY(openFromMainWindow(w));
    lookUp(w, "2");
    if (how == "box") {
        QTest::keyClicks(form->ComboBox1->lineEdit(), "Gamma");
        QCOMPARE(form->ComboBox1->currentText(), QString("Gamma"));
    } else if (how == "blanks") {
        type(form, "Edit7", "   ");
    } else if (how == "picked") {
        pick(form, "ComboBox1", 1);
    } else if (how == "field") {
        type(form, "Edit7", "Omega");
    }
    click(form, w.confirm);
    QCOMPARE(program.errors.take(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(form->isVisible(), !message.isEmpty());
    QCOMPARE(inUse(w.board), message.isEmpty() ? QList<int>({1, 3, 4, 5}) : QList<int>({1, 2, 3, 4, 5}));
}

QTEST_MAIN(BidTakeOffTest)
#include "tst_bidtakeoff.moc"
