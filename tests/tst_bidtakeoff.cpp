// Taking bids off the boards: withdrawal ("Снять с торгов", either board) and acceptance ("Купить" from
// the sale board, "Продать" to the purchase board). The three windows look a bid up by number and act
// on the number looked up; the shared cases run through all four ways in.
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/journal/Journal.h"
#include "ui/framework/Controls.h"

#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit2.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;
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
    return board == Board::Sell ? u"S"_s : u"B"_s;
}

// Five bids on each board: state S1..S5 on the sale board and B1..B5 on the purchase board,
// resource k, quantity 10k, price 1,5k.
void postFiveOnEachBoard()
{
    for (Board board : {Board::Sell, Board::Buy})
        for (int k = 1; k <= 5; ++k)
            exchange.appendBid(board, bid(prefix(board) + QString::number(k), resourceName(k), 10 * k, 1.5 * k));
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

const QString NoLookup = u"Номер заявки не принят: введите его и нажмите «Принять номер заявки»"_s;

// What the window answered to its action: the withdrawal window's box, or the line where an
// acceptance window says why, without a box.
QStringList refusal(const Window& w, Program& program)
{
    if (w.form == Form2)
        return program.errors.take();
    QStringList said = program.errors.take();
    auto* form = static_cast<TForm*>(w.form);
    if (form->actionNote()->isVisibleTo(form))
        said << form->actionNote()->text();
    return said;
}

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

    lookUp(w, u"3,9"_s); // rounded down
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(lookedUpBid(w), 3);
    QCOMPARE(display(w), QStringList({u"3"_s, prefix(w.board) + u"3"_s, resourceName(3), u"30"_s, u"4,5"_s}));
    lookUp(w, u"200,5"_s);
    QCOMPARE(lookedUpBid(w), 200);
    QCOMPARE(display(w), QStringList({u"0"_s, u""_s, u""_s, u"0"_s, u"0"_s}));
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
    QCOMPARE(boardGrid(w.board)->cell(0, 5), u"5"_s);

    lookUp(w, u"2"_s);
    type(w.form, "Edit1", u"4"_s);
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
                                            ? u"Заявка 2 снята с торгов"_s
                                            : u"Заявка 2 принята: %1 — Альбия"_s.arg(prefix(w.board) + u"2"_s));

    // Back on the main window the rows below move up one.
    QVERIFY(waitForActiveWindow(Form1));
    TextGrid* grid = boardGrid(w.board);
    QCOMPARE(grid->cell(0, 1), u"1"_s);
    QCOMPARE(grid->cell(0, 2), u"3"_s);
    QCOMPARE(grid->cell(2, 2), prefix(w.board) + u"3"_s);
    QCOMPARE(grid->cell(0, 4), u"5"_s);
    QCOMPARE(grid->cell(0, 5), QString());
    QCOMPARE(boardGrid(other)->cell(0, 5), u"5"_s);
}

void BidTakeOffTest::refusesANumberOutsideTheBoard_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    const QList<QPair<QString, QString>> cases{
        {u"0"_s, u"Номер заявки 0 вне диапазона 1–200"_s},
        {u"0,5"_s, u"Номер заявки 0 вне диапазона 1–200"_s},
        {u"-0,5"_s, u"Номер заявки -1 вне диапазона 1–200"_s},
        {u"201"_s, u"Номер заявки 201 вне диапазона 1–200"_s},
        {u"3E10"_s, u"Число '3E10' вне допустимого диапазона"_s},
        {u"abc"_s, u"'abc' is not a valid floating point value"_s},
        {u""_s, u"'' is not a valid floating point value"_s},
    };
    const QStringList windows{u"withdraw sale"_s, u"withdraw purchase"_s, u"Купить"_s, u"Продать"_s};
    for (int window = 0; window < windows.size(); ++window)
        for (const auto& [number, message] : cases)
            QTest::newRow(qPrintable(windows[window] + u": '"_s + number + u"'"_s)) << window << number << message;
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
    lookUp(w, u"2"_s);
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
    type(w.form, "Edit1", u"1"_s); // typed, not looked up
    confirm(w);
    QCOMPARE(refusal(w, program), QStringList{NoLookup});
    QVERIFY(w.form->isVisible());
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 3, 4, 5}));

    // A lookup does not survive a visit to another window: coming back resets the window.
    lookUp(w, u"1"_s);
    QCOMPARE(lookedUpBid(w), 1);
    QVERIFY(activate(Form1));
    QVERIFY(activate(w.form));
    QCOMPARE(lookedUpBid(w), 0);
    QCOMPARE(display(w), QStringList(5, QString()));
    QCOMPARE(control<QLineEdit>(w.form, "Edit1")->text(), QString());
    confirm(w);
    QCOMPARE(refusal(w, program), QStringList{NoLookup});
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
    lookUp(w, u"1"_s);
    click(w.form, w.cancel);
    QVERIFY(!w.form->isVisible());
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 4, 5}));

    // A slot already taken off shows zeros; confirming it closes the window and changes nothing.
    QVERIFY(openFromMainWindow(w));
    lookUp(w, u"3"_s);
    QCOMPARE(display(w), QStringList({u"0"_s, u""_s, u""_s, u"0"_s, u"0"_s}));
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
    type(w.form, "Edit1", u"3"_s);
    QTest::keyClick(control<QLineEdit>(w.form, "Edit1"), Qt::Key_Return);
    QCOMPARE(lookedUpBid(w), 3);
    QCOMPARE(display(w).first(), u"3"_s);
    QCOMPARE(inUse(w.board), QList<int>({1, 2, 3, 4, 5}));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && focus->objectName() != u"Edit1"_s && focus->objectName() != u"Button1"_s);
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
    QCOMPARE(Form2->windowTitle(), u"Снять с торгов"_s);
    const QList<QPair<const char*, QString>> captions{
        {"Label1", u"Номер заявки "_s}, {"Label8", u"на продажу"_s},
        {"Label7", u"на покупку"_s},    {"Label6", u"Заявка для снятия с торгов"_s},
        {"Label2", u"Номер"_s},         {"Label9", u"Государство"_s},
        {"Label3", u"Тип ресурса"_s},   {"Label4", u"Кол-во"_s},
        {"Label5", u"Цена"_s}};
    for (const auto& [name, text] : captions)
        QCOMPARE(control<QLabel>(Form2, name)->text(), text);
    QCOMPARE(plainCaption(Form2->Button1), u"Принять номер заявки"_s);
    QCOMPARE(plainCaption(Form2->Button2), u"C"_s + u"нять заявку"_s); // a Latin C, as it always was
    QCOMPARE(plainCaption(Form2->Button2).at(0), QChar(0x43));
    QCOMPARE(plainCaption(Form2->Button3), u"Отменить"_s);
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
                            << Captions{{u"Label1"_s, u"Купить ресурс у заявителя продажи"_s},
                                        {u"Label2"_s, u"Номер заявки на продажу"_s},
                                        {u"Label12"_s, u"Государство-покупатель"_s},
                                        {u"Label3"_s, u"Покупаем ресурс:"_s},
                                        {u"Label4"_s, u"№"_s},
                                        {u"Label5"_s, u"Гос-во-продавец"_s},
                                        {u"Label11"_s, u"Гос-во покупатель"_s},
                                        {u"Label6"_s, u"Тип ресурса"_s},
                                        {u"Label8"_s, u"Кол-во"_s},
                                        {u"Label7"_s, u"Цена"_s},
                                        {u"Label9"_s, u"Внимание: "_s},
                                        {u"Label10"_s, u"Не забудьте провести покупку через МКЦ и БАНК. "_s}}
                            << "Купить ресурс";
    QTest::newRow("Продать") << int(Sell) << "Продать"
                             << Captions{{u"Label1"_s, u"Продать ресурс заявителю покупки"_s},
                                         {u"Label3"_s, u"Номер заявки на покупку"_s},
                                         {u"Label12"_s, u"Государство-продавец"_s},
                                         {u"Label4"_s, u"Продаем ресурс:"_s},
                                         {u"Label5"_s, u"№"_s},
                                         {u"Label6"_s, u"Гос-во-покупатель"_s},
                                         {u"Label2"_s, u"Гос-во продавец"_s},
                                         {u"Label7"_s, u"Тип ресурса"_s},
                                         {u"Label9"_s, u"Кол-во"_s},
                                         {u"Label8"_s, u"Цена"_s},
                                         {u"Label11"_s, u"Внимание: "_s},
                                         {u"Label10"_s, u"Не забудьте провести продажу через МКЦ и БАНК. "_s}}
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
    QVERIFY(form->findChild<QLabel*>(u"ActionNote"_s));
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

    QCOMPARE(plainCaption(form->Button1), u"Принять номер заявки"_s);
    QCOMPARE(plainCaption(form->BitBtn1), confirm);
    QCOMPARE(plainCaption(form->BitBtn2), u"Отменить"_s);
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
    QCOMPARE(comboItems(form->ComboBox1), QStringList({u"Альбия"_s, u"Борея"_s, u"Вельтания"_s}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);

    pick(form, "ComboBox1", 1);
    QCOMPARE(form->Edit7->text(), u"Борея"_s);
    // Typed into the picker's box, naming no state: no state is picked, so the counterparty field empties.
    QLineEdit* box = form->ComboBox1->lineEdit();
    box->selectAll();
    QTest::keyClicks(box, u"Gamma"_s);
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
    QCOMPARE(form->ComboBox1->currentText(), u"Gamma"_s);
    QCOMPARE(form->Edit7->text(), QString());
    // The counterparty field itself takes what is typed, and says at once when it is no state.
    type(form, "Edit7", u"Omega"_s);
    QCOMPARE(form->Edit7->text(), u"Omega"_s);
    QVERIFY(hasAlarm(form->Edit7));

    // Coming back: every field empty, nothing picked, the names as "spisok" has them now.
    program.dir.writeLines(u"spisok"_s, {u"Delta"_s, u"Epsilon"_s});
    QVERIFY(activate(Form1));
    QVERIFY(activate(form));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(comboItems(form->ComboBox1), QStringList({u"Delta"_s, u"Epsilon"_s}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
    QCOMPARE(form->ComboBox1->currentText(), QString());
    QCOMPARE(form->Edit7->text(), QString());

    // A list that cannot be read: the picker keeps its names, the rest is reset.
    pick(form, "ComboBox1", 0);
    type(form, "Edit1", u"7"_s);
    program.dir.remove(u"spisok"_s);
    QVERIFY(activate(Form1));
    QVERIFY(activate(form));
    QCOMPARE(program.errors.take(), QStringList{u"File not found"_s});
    QCOMPARE(comboItems(form->ComboBox1), QStringList({u"Delta"_s, u"Epsilon"_s}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
    QCOMPARE(form->Edit1->text(), QString());
    QCOMPARE(form->Edit7->text(), QString());
}

void BidTakeOffTest::takingUpNeedsACounterparty_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("how");    // how the counterparty is given
    QTest::addColumn<QString>("typed");  // what is typed
    QTest::addColumn<QString>("shown");  // the counterparty field then
    QTest::addColumn<QString>("reason"); // empty: the bid is taken up by the state shown
    const QString buyer = u"Государство-покупатель"_s;
    const QString seller = u"Государство-продавец"_s;
    const auto none = [](const QString& field) { return u"%1 не выбрано: выберите его из списка"_s.arg(field); };
    const auto notListed = [](const QString& field, const QString& name) {
        return u"%1: «%2» нет в списке государств"_s.arg(field, name);
    };
    QTest::newRow("Купить, none") << int(Buy) << u"none"_s << u""_s << u""_s << none(buyer);
    QTest::newRow("Продать, none") << int(Sell) << u"none"_s << u""_s << u""_s << none(seller);
    QTest::newRow("Купить, picked") << int(Buy) << u"picked"_s << u""_s << u"Борея"_s << u""_s;
    QTest::newRow("Продать, a name typed whole") << int(Sell) << u"box"_s << u"Эль"_s << u"Эль"_s << u""_s;
    QTest::newRow("Купить, the beginning of one name") << int(Buy) << u"box"_s << u"Эльд"_s << u"Эльдорадо"_s << u""_s;
    QTest::newRow("Продать, another letter case") << int(Sell) << u"box"_s << u"бор"_s << u"Борея"_s << u""_s;
    QTest::newRow("Купить, the beginning of two names") << int(Buy) << u"box"_s << u"Дам"_s << u""_s << none(buyer);
    QTest::newRow("Продать, no state's name") << int(Sell) << u"box"_s << u"Gamma"_s << u""_s << none(seller);
    QTest::newRow("Купить, a state typed into the field")
        << int(Buy) << u"field"_s << u"Дамаск"_s << u"Дамаск"_s << u""_s;
    QTest::newRow("Продать, no state typed into the field")
        << int(Sell) << u"field"_s << u"Omega"_s << u"Omega"_s << notListed(seller, u"Omega"_s);
    QTest::newRow("Купить, blanks in the field") << int(Buy) << u"field"_s << u"   "_s << u"   "_s << none(buyer);
}

// A bid is taken up by the state the window shows beside it, a state of the list; otherwise the window
// says why in its action line, the bid stays on its board and nothing reaches the journal.
void BidTakeOffTest::takingUpNeedsACounterparty()
{
    QFETCH(int, window);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"spisok"_s,
                           {u"Альбия"_s, u"Борея"_s, u"Эльдорадо"_s, u"Эль"_s, u"Дамаск"_s, u"Дамасская республика"_s});
    postFiveOnEachBoard();
    const Window w = windowOf(window);
    auto* form = static_cast<BidAcceptanceForm*>(w.form);
    QVERIFY(openFromMainWindow(w));
    lookUp(w, u"2"_s);
    const std::size_t eventsBefore = readJournal().events.size();
    if (how == u"box"_s)
        typeKeys(form->ComboBox1->lineEdit(), typed); // as the operator types, key by key
    else if (how == u"field"_s)
        type(form, "Edit7", typed);
    else if (how == u"picked"_s)
        pick(form, "ComboBox1", 1);
    QCOMPARE(form->Edit7->text(), shown);

    click(form, w.confirm);
    QCOMPARE(refusal(w, program), reason.isEmpty() ? QStringList() : QStringList{reason});
    QCOMPARE(form->isVisible(), !reason.isEmpty());
    QCOMPARE(inUse(w.board), reason.isEmpty() ? QList<int>({1, 3, 4, 5}) : QList<int>({1, 2, 3, 4, 5}));
    const std::vector<JournalEvent> events = readJournal().events;
    QCOMPARE(events.size(), eventsBefore + (reason.isEmpty() ? 1 : 0));
    if (reason.isEmpty()) {
        QCOMPARE(events.back().kind, EventKind::BidTaken);
        QCOMPARE(events.back().number, 2);
        QCOMPARE(events.back().counterparty, shown); // the deal is made with the state shown
    } else {
        // Ctrl+Enter says the same, in the same line.
        QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(refusal(w, program), QStringList{reason});
        QCOMPARE(inUse(w.board), QList<int>({1, 2, 3, 4, 5}));
    }
}

QTEST_MAIN(BidTakeOffTest)
#include "tst_bidtakeoff.moc"
