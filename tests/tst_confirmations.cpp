// The questions asked before what cannot be undone: completing or deleting an order, withdrawing a bid,
// removing a state, and leaving the program while bids are on the boards. "Нет" leaves everything as it
// was, the files byte for byte; "Да" goes ahead; where there is nothing to lose nothing is asked.
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/exchange/Bids.h"
#include "core/journal/Journal.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

enum Action { Complete, Delete, Withdraw, WithdrawEmptySlot, RemoveState, ExitButton, CloseBox };

// Every entry of the data folder, the journal included, with its bytes.
QMap<QString, QByteArray> folder(const DataDir& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : folderEntries(dir.path()))
        files.insert(name, dir.read(name));
    return files;
}

// What the operator can see of the exchange in memory: both boards, the counters, the order book.
QStringList exchangeState()
{
    QStringList lines;
    for (Board board : {Board::Sell, Board::Buy})
        exchange.forEachBid(
            board, [&](const zayavka& bid) { lines << u"%1 %2 %3"_s.arg(int(board)).arg(bid.number).arg(bid.state); });
    lines << u"next %1 %2 %3"_s.arg(exchange.nextSellBid).arg(exchange.nextBuyBid).arg(exchange.nextOrder);
    exchange.forEachOpenOrder([&](const zak& order) { lines << u"order %1"_s.arg(order.number); });
    return lines;
}

// Brings the console to the point where one press does the action, and returns the window of that press.
TForm* prepare(Action action)
{
    switch (action) {
    case Complete:
    case Delete:
        if (!openFromMainWindow("BitBtn4", Form15))
            return nullptr;
        click(Form15, action == Complete ? "BitBtn1" : "BitBtn2");
        if (!waitForActiveWindow(Form16))
            return nullptr;
        type(Form16, "Edit1", u"1"_s);
        click(Form16, "Button1");
        return Form16;
    case Withdraw:
    case WithdrawEmptySlot:
        if (!openFromMainWindow("Button7", Form2))
            return nullptr;
        type(Form2, "Edit1", action == Withdraw ? u"1"_s : u"7"_s);
        click(Form2, "Button1");
        return Form2;
    case RemoveState:
        if (!openFromMainWindow("RzBitBtn1", Form17))
            return nullptr;
        pick(Form17, "RzComboBox1", 1);
        return Form17;
    case ExitButton:
    case CloseBox:
        return activate(Form1) ? static_cast<TForm*>(Form1) : nullptr;
    }
    return nullptr;
}

void press(Action action)
{
    switch (action) {
    case Complete:
        click(Form16, "BitBtn1");
        break;
    case Delete:
        click(Form16, "Button3");
        break;
    case Withdraw:
    case WithdrawEmptySlot:
        click(Form2, "Button2");
        break;
    case RemoveState:
        click(Form17, "RzBitBtn2");
        break;
    case ExitButton:
        click(Form1, "Button13");
        break;
    case CloseBox:
        Form1->close();
        break;
    }
    settle();
}

} // namespace

class ConfirmationsTest : public QObject
{
    Q_OBJECT
private slots:
    void askedBeforeWhatCannotBeUndone_data();
    void askedBeforeWhatCannotBeUndone();
    void theQuestionBoxHasLettersAndSaysNoByDefault_data();
    void theQuestionBoxHasLettersAndSaysNoByDefault();
};

void ConfirmationsTest::askedBeforeWhatCannotBeUndone_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("bids");     // bids on the boards
    QTest::addColumn<QString>("asked"); // a part of the question; empty: nothing is asked
    QTest::addColumn<bool>("yes");
    const QList<std::tuple<const char*, Action, bool, QString>> actions{
        {"complete an order", Complete, true, u"Завершить заказ № 1?"_s},
        {"delete an order", Delete, true, u"Удалить заказ № 1?"_s},
        {"withdraw a bid", Withdraw, true, u"Снять заявку № 1 с торгов?"_s},
        {"remove a state", RemoveState, true, u"Удалить государство «Борея» из списка?"_s},
        {"Выход with bids", ExitButton, true, u"Выйти из программы?"_s},
        {"close box with bids", CloseBox, true, u"Выйти из программы?"_s},
        {"withdraw an empty slot", WithdrawEmptySlot, true, u""_s},
        {"Выход with empty boards", ExitButton, false, u""_s},
        {"close box with empty boards", CloseBox, false, u""_s},
    };
    for (const auto& [name, action, bids, asked] : actions)
        for (const bool yes : {false, true})
            QTest::addRow("%s, %s", name, yes ? "Да" : "Нет") << int(action) << bids << asked << yes;
}

void ConfirmationsTest::askedBeforeWhatCannotBeUndone()
{
    QFETCH(int, action);
    QFETCH(bool, bids);
    QFETCH(QString, asked);
    QFETCH(bool, yes);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s,
                           {u"1"_s, u"09:00:00"_s, u"Альбия"_s, purchaseOperation(2), u"5"_s, u"100"_s, u"77"_s});
    program.dir.writeLines(u"koef"_s, {u"0,1"_s});
    if (bids) {
        postBid(exchange, Board::Sell, bid(u"Альбия"_s, resourceName(2), 4, 80));
        postBid(exchange, Board::Buy, bid(u"Борея"_s, resourceName(2), 4, 80));
    }
    TForm* form = prepare(Action(action));
    QVERIFY(form);
    QCOMPARE(program.errors.messages, QStringList());
    const QMap<QString, QByteArray> files = folder(program.dir);
    const QStringList state = exchangeState();
    const QStringList states = comboItems(Form17->RzComboBox1);

    program.confirmations.answer = yes;
    press(Action(action));
    QCOMPARE(program.errors.messages, QStringList());
    const QStringList questions = program.confirmations.take();
    if (asked.isEmpty()) {
        QCOMPARE(questions, QStringList());
    } else {
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].contains(asked), qPrintable(questions[0]));
    }

    if (!asked.isEmpty() && !yes) {
        // "Нет": not a byte, not a bid, not a counter has moved, and the operator is where they were.
        QCOMPARE(folder(program.dir), files);
        QCOMPARE(exchangeState(), state);
        QCOMPARE(comboItems(Form17->RzComboBox1), states);
        QVERIFY(form->isVisible());
        QVERIFY(Form1->isVisible());
        return;
    }
    switch (Action(action)) {
    case Complete:
    case Delete:
        QCOMPARE(exchange.orders[1].number, 0);
        QVERIFY(program.dir.read(u"zakaz"_s) != files[u"zakaz"_s]);
        QCOMPARE(program.dir.read(u"cena"_s) != files[u"cena"_s], action == Complete); // the world price moved
        break;
    case Withdraw:
        QCOMPARE(exchange.bids(Board::Sell)[1].number, 0);
        QCOMPARE(exchange.bids(Board::Buy)[1].number, 1);
        break;
    case WithdrawEmptySlot:
        QCOMPARE(exchangeState(), state);
        QCOMPARE(folder(program.dir), files);
        break;
    case RemoveState:
        QCOMPARE(program.dir.read(u"spisok"_s), fileLines({u"Альбия"_s, u"Вельтания"_s}));
        break;
    case ExitButton:
    case CloseBox:
        QVERIFY(!Form1->isVisible());
        QCOMPARE(readJournal().events.back().kind, EventKind::Ended);
        break;
    }
    if (form != Form1 && form != Form17)
        QVERIFY(!form->isVisible());
}

void ConfirmationsTest::theQuestionBoxHasLettersAndSaysNoByDefault_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Enter") << QKeySequence(Qt::Key_Return) << false;
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape) << false;
    QTest::newRow("Alt+Д") << QKeySequence(Qt::ALT | Qt::Key(0x0414)) << true;
    QTest::newRow("Alt+Н") << QKeySequence(Qt::ALT | Qt::Key(0x041D)) << false;
}

// The question box itself: "Да" and "Нет" have their Alt-letters, and Enter and Escape keep things as
// they are.
void ConfirmationsTest::theQuestionBoxHasLettersAndSaysNoByDefault()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, yes);
    Program program;
    QVERIFY(activate(Form1));
    const ConfirmSink recorder = setConfirmSink({}); // the real box
    QStringList captions;
    QString defaultCaption;
    bool pressed = false;
    QTimer poll; // the box is looked for once it is up, inside its own event loop
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"ConfirmBox"_s && w->isVisible())
                box = qobject_cast<QMessageBox*>(w);
        if (!box || pressed)
            return;
        pressed = true;
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
        pressKeys(box, keys);
        QTimer::singleShot(3000, box, [box] { box->done(-1); }); // a key that did nothing fails, not hangs
    });
    poll.start();
    const bool answer = confirm(u"Удалить?"_s);
    setConfirmSink(recorder);
    captions.sort();
    QCOMPARE(captions, QStringList({u"&Да"_s, u"&Нет"_s}));
    QCOMPARE(defaultCaption, u"&Нет"_s);
    QCOMPARE(answer, yes);
}

QTEST_MAIN(ConfirmationsTest)
#include "tst_confirmations.moc"
