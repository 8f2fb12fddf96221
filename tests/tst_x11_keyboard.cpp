// A round of the game by the keyboard alone, as the operator plays it at a busy desk: the keys go
// through the X server and the window manager, the keyboard has the Russian layout in force (Latin as
// its second group), and no key is pressed before the effect of the one before it is seen. Each action
// is checked where it shows: the boards, the data files, the journal, the status line. The keys each
// action took are printed.
#include "tests/support/TestSupport.h"

#include "tests/support/Builders.h"

#include "core/exchange/Bids.h"
#include "core/files/DataFormats.h"
#include "core/journal/Journal.h"
#include "core/participants/ParticipantCodes.h"
#include "core/proposals/DeskChannel.h"
#include "ui/board/BoardSettings.h"
#include "ui/board/InboxWindow.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ProposalDesk.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"
#include "ui/windows/Unit7.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

using namespace birzha;
using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The keyboard layout in force for the round: the Russian one, or the Latin one (an operator switches
// layouts all day). The Alt-letters are pressed on the same keys either way: under the Latin layout the
// key of "У" sends "e".
bool latinLayout = false;

// The key of a Cyrillic letter (an X keysym name such as "Cyrillic_u") as pressed under the layout in
// force, with Alt.
QString altLetter(const QString& cyrillic)
{
    static const QHash<QString, QString> latinKeys{{u"Cyrillic_u"_s, u"e"_s},           {u"Cyrillic_ze"_s, u"p"_s},
                                                   {u"Cyrillic_ya"_s, u"z"_s},          {u"Cyrillic_ka"_s, u"r"_s},
                                                   {u"Cyrillic_zhe"_s, u"semicolon"_s}, {u"Cyrillic_ie"_s, u"t"_s},
                                                   {u"Cyrillic_er"_s, u"h"_s},          {u"Cyrillic_em"_s, u"v"_s},
                                                   {u"Cyrillic_de"_s, u"l"_s},          {u"Cyrillic_o"_s, u"j"_s}};
    if (!latinLayout)
        return u"alt+"_s + cyrillic;
    const QString latin = latinKeys.value(cyrillic);
    if (latin.isEmpty())
        qFatal("no Latin key for %s", qPrintable(cyrillic));
    return u"alt+"_s + latin;
}

// The operator's keys: each press is one keystroke (a chord such as Alt+У counts once), sent through
// the X server. Nothing waits here: the caller waits for the key's effect before the next one.
class Keyboard
{
public:
    bool press(const QString& key)
    {
        ++m_count;
        return run(u"xdotool"_s, {u"key"_s, key});
    }
    // Digits, one keystroke each.
    bool type(const QString& digits)
    {
        for (QChar digit : digits)
            if (!press(QString(digit)))
                return false;
        return true;
    }
    // The keystrokes since the last call.
    int take() { return std::exchange(m_count, 0); }

private:
    int m_count = 0;
};

// True when the window is the one that gets the keys: active for the program and for the window
// manager. Looks once, processing no events, so that it may run inside a modal box's own loop.
bool takesTheKeys(QWidget* window)
{
    return window && window->isVisible() && QApplication::activeWindow() == window &&
           QGuiApplication::focusWindow() == window->windowHandle() && managerActiveWindow() == window->winId();
}

// Answers the next question box with its "Да" letter once the box has the keys. The box runs its own
// event loop inside the handler that asked, so the answer is given from a timer of that loop.
class Answerer
{
public:
    explicit Answerer(Keyboard& keys) : m_keys(keys)
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
        m_timer.start();
    }
    bool answered = false;
    QString question;
    QString defaultButton; // the caption of the answer Enter would give

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        m_inARow = takesTheKeys(box) ? m_inARow + 1 : 0;
        if (m_inARow < 3)
            return;
        m_timer.stop();
        question = box->text();
        defaultButton = box->defaultButton() ? plainCaption(box->defaultButton()) : QString();
        answered = m_keys.press(altLetter(u"Cyrillic_de"_s)); // "Да"
    }
    Keyboard& m_keys;
    QTimer m_timer;
    int m_inARow = 0;
};

// Presses Enter in the next reason box once it has the keys: the reason it offers is taken.
class ReasonAnswerer
{
public:
    explicit ReasonAnswerer(Keyboard& keys) : m_keys(keys)
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
        m_timer.start();
    }
    bool answered = false;

private:
    void look()
    {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        m_inARow = takesTheKeys(box) ? m_inARow + 1 : 0;
        if (m_inARow < 3)
            return;
        m_timer.stop();
        answered = m_keys.press(u"Return"_s);
    }
    Keyboard& m_keys;
    QTimer m_timer;
    int m_inARow = 0;
};

// A stand-in for the network board that passes on the prepared proposals at its start, then keeps its
// input until it ends.
void startStandInBoard(const QString& folder, const QByteArray& frames)
{
    QFile out(folder + u"/board-out.bin"_s);
    QFile script(folder + u"/board-standin.sh"_s);
    if (!out.open(QIODevice::WriteOnly) || out.write(frames) != frames.size() || !script.open(QIODevice::WriteOnly))
        qFatal("cannot write the stand-in board");
    out.close();
    script.write("#!/bin/sh\ncat \"$1/board-out.bin\"\nexec cat > /dev/null\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    NetworkBoard::setProgram(script.fileName());
    BoardSettings settings = loadBoardSettings();
    settings.participants = true;
    saveBoardSettings(settings);
    networkBoard().start(u"127.0.0.1"_s, 18795);
}

std::vector<JournalEvent> journalEvents()
{
    return readJournal().events;
}

// The order file and the world prices as the files hold them now.
std::unique_ptr<Exchange> filesNow()
{
    auto onDisk = std::make_unique<Exchange>();
    loadOrders(*onDisk);
    loadWorldPrices(*onDisk);
    return onDisk;
}

} // namespace

class X11KeyboardTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aRoundOfTheGameByKeyboardAlone_data();
    void aRoundOfTheGameByKeyboardAlone();
};

void X11KeyboardTest::initTestCase()
{
    QVERIFY2(haveWindowManager(), "these tests need X11 with a window manager (scripts/xsession.sh)");
}

void X11KeyboardTest::aRoundOfTheGameByKeyboardAlone_data()
{
    // The layout in force first, the other one the second group.
    QTest::addColumn<QString>("layouts");
    QTest::newRow("Russian layout") << u"ru,us"_s;
    // The Latin layout alone: with the Russian one as a second group, xdotool reaches ';' (the key of
    // "Ж") through that group's Shift+4, which is not the key an operator presses.
    QTest::newRow("Latin layout") << u"us"_s;
}

void X11KeyboardTest::aRoundOfTheGameByKeyboardAlone()
{
    QFETCH(QString, layouts);
    QVERIFY2(run(u"setxkbmap"_s, {u"-layout"_s, layouts}), "setxkbmap (package x11-xkb-utils) failed");
    latinLayout = layouts.startsWith(u"us"_s);
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"koef"_s, {u"0,01"_s});
    // The questions come up as boxes, answered by key.
    const ConfirmSink recorder = setConfirmSink({});
    const auto restore = qScopeGuard([&] { setConfirmSink(recorder); });
    Keyboard keys;
    QStringList counts;
    const auto done = [&](const QString& action) {
        const int taken = keys.take();
        counts << u"%1: %2"_s.arg(action).arg(taken);
        return taken;
    };
    // The journal's events since the last look, by name; the last event itself.
    std::size_t seen = 0;
    const auto newEvents = [&seen] {
        const std::vector<JournalEvent> now = journalEvents();
        QStringList kinds;
        for (std::size_t i = seen; i < now.size(); ++i)
            kinds << eventKindName(now[i].kind);
        seen = now.size();
        return kinds;
    };
    const auto lastEvent = [] { return journalEvents().back(); };
    const auto only = [](EventKind kind) { return QStringList{eventKindName(kind)}; };

    QVERIFY(activate(Form1));
    newEvents();
    // The console starts with the sale board in the focus; the Alt-letters work from a table too.
    QTRY_COMPARE(focusName(), u"StringGrid1"_s);

    // A bid: Alt-letter of the main window, the state and the resource picked with Down, Enter from
    // field to field (on the checked price choice too), Enter in the quantity computes the preview,
    // Ctrl+Enter posts it.
    // A window opened by its Alt-letter, its first state and first resource picked with Down, Enter
    // moving on from each.
    const auto openAndPickFirst = [&](const QString& letter, auto* form) {
        QVERIFY(keys.press(letter));
        QVERIFY(waitForActiveWindow(form));
        QTRY_COMPARE(focusName(), u"ComboBox1"_s);
        QVERIFY(keys.press(u"Down"_s));
        QTRY_COMPARE(form->ComboBox1->currentIndex(), 0);
        QVERIFY(keys.press(u"Return"_s));
        QTRY_COMPARE(focusName(), u"ComboBox2"_s);
        QVERIFY(keys.press(u"Down"_s));
        QTRY_COMPARE(form->ComboBox2->currentIndex(), 0);
        QVERIFY(keys.press(u"Return"_s));
    };
    const auto postBid = [&](const QString& letter, BidEntryForm* form, const QString& price, const QString& quantity) {
        openAndPickFirst(letter, form);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(focusName(), u"RadioButton1"_s);
        QVERIFY(keys.press(u"Return"_s));
        QTRY_COMPARE(focusName(), u"Edit5"_s);
        QVERIFY(keys.type(price));
        QTRY_COMPARE(form->Edit5->text(), price);
        QVERIFY(keys.press(u"Return"_s));
        QTRY_COMPARE(focusName(), u"Edit1"_s);
        QVERIFY(keys.type(quantity));
        QTRY_COMPARE(form->Edit1->text(), quantity);
        QVERIFY(keys.press(u"Return"_s));
        QTRY_COMPARE(form->Edit4->text(), price);
        QVERIFY(keys.press(u"ctrl+Return"_s));
        QVERIFY(waitForActiveWindow(Form1));
    };

    postBid(altLetter(u"Cyrillic_u"_s), Form3, u"30"_s, u"3"_s); // "Заявка на покупку"
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(exchange.buyBids[1].number, 1);
    QCOMPARE(gridRow(Form1->StringGrid2, 1).mid(2, 2), QStringList({u"Альбия"_s, resourceName(1)}));
    QCOMPARE(newEvents(), only(EventKind::BidPosted));
    JournalEvent event = lastEvent();
    QVERIFY(event.board == Board::Buy);
    QCOMPARE(event.quantity, 3);
    QCOMPARE(event.price, 30.0);
    QVERIFY2(Form1->StatusLine->text().startsWith(u"Заявка 1 выставлена"_s), qPrintable(Form1->StatusLine->text()));
    done(u"post a bid to buy"_s);

    postBid(altLetter(u"Cyrillic_ze"_s), Form4, u"40"_s, u"4"_s); // "Заявка на продажу"
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(exchange.sellBids[1].number, 1);
    QCOMPARE(gridRow(Form1->StringGrid1, 1).mid(2, 2), QStringList({u"Альбия"_s, resourceName(1)}));
    QCOMPARE(newEvents(), only(EventKind::BidPosted));
    event = lastEvent();
    QVERIFY(event.board == Board::Sell);
    QCOMPARE(event.price, 40.0);
    done(u"post a bid to sell"_s);

    // Withdraw the bid to buy: its number, Enter looks it up, Ctrl+Enter asks, Alt+Д answers.
    QVERIFY(keys.press(altLetter(u"Cyrillic_ya"_s))); // "Снять с торгов" of the purchase board
    QVERIFY(waitForActiveWindow(Form2));
    QTRY_COMPARE(focusName(), u"Edit1"_s);
    QVERIFY(keys.type(u"1"_s));
    QTRY_COMPARE(Form2->Edit1->text(), u"1"_s);
    QVERIFY(keys.press(u"Return"_s));
    QTRY_COMPARE(Form2->lookedUpBid, 1);
    {
        Answerer answer(keys);
        QVERIFY(keys.press(u"ctrl+Return"_s));
        QTRY_VERIFY(answer.answered);
        QCOMPARE(answer.question, u"Снять заявку № 1 с торгов?"_s);
        QCOMPARE(answer.defaultButton, u"Нет"_s);
    }
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.buyBids[1].number, 0);
    QCOMPARE(gridRow(Form1->StringGrid2, 1).join(QString()), QString());
    QCOMPARE(newEvents(), only(EventKind::BidWithdrawn));
    QCOMPARE(lastEvent().number, 1);
    QCOMPARE(Form1->StatusLine->text(), u"Заявка 1 снята с торгов"_s);
    done(u"withdraw a bid"_s);

    // Take the bid to sell up: its number, Enter looks it up and moves to the buyer, Down twice picks
    // the second state, Ctrl+Enter.
    QVERIFY(keys.press(altLetter(u"Cyrillic_ka"_s))); // "Купить"
    QVERIFY(waitForActiveWindow(Form13));
    QTRY_COMPARE(focusName(), u"Edit1"_s);
    QVERIFY(keys.type(u"1"_s));
    QTRY_COMPARE(Form13->Edit1->text(), u"1"_s);
    QVERIFY(keys.press(u"Return"_s));
    QTRY_COMPARE(focusName(), u"ComboBox1"_s);
    QCOMPARE(Form13->lookedUpBid, 1);
    QVERIFY(keys.press(u"Down"_s));
    QTRY_COMPARE(Form13->ComboBox1->currentIndex(), 0);
    QVERIFY(keys.press(u"Down"_s));
    QTRY_COMPARE(Form13->ComboBox1->currentIndex(), 1);
    QVERIFY(keys.press(u"ctrl+Return"_s));
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.sellBids[1].number, 0);
    QCOMPARE(gridRow(Form1->StringGrid1, 1).join(QString()), QString());
    QCOMPARE(newEvents(), only(EventKind::BidTaken));
    event = lastEvent();
    QCOMPARE(event.state, u"Альбия"_s);
    QCOMPARE(event.counterparty, u"Борея"_s);
    done(u"take a bid up"_s);

    // Book an order with the exchange: state and resource picked with Down, Enter to the quantity and
    // on to the payment order, Ctrl+Enter books.
    const auto book = [&](const QString& letter, ExchangeDealForm* form, const QString& quantity,
                          const QString& payment) {
        openAndPickFirst(letter, form);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(focusName(), u"Edit3"_s);
        QVERIFY(keys.type(quantity));
        QTRY_COMPARE(form->Edit3->text(), quantity);
        QVERIFY(keys.press(u"Return"_s));
        QTRY_COMPARE(focusName(), u"Edit4"_s);
        QVERIFY(keys.type(payment));
        QTRY_COMPARE(form->Edit4->text(), payment);
        QVERIFY(keys.press(u"ctrl+Return"_s));
        QVERIFY(waitForActiveWindow(Form1));
    };
    book(altLetter(u"Cyrillic_zhe"_s), Form5, u"5"_s, u"101"_s); // "Купить у биржи"
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(exchange.nextOrder, 2);
    QCOMPARE(filesNow()->orders[1].quantity, 5);
    QCOMPARE(filesNow()->orders[1].paymentOrder, u"101"_s);
    QCOMPARE(newEvents(), only(EventKind::OrderBooked));
    QCOMPARE(lastEvent().number, 1);
    QVERIFY2(Form1->StatusLine->text().startsWith(u"Заказ 1 забронирован"_s), qPrintable(Form1->StatusLine->text()));
    done(u"book an order (buy from the exchange)"_s);

    book(altLetter(u"Cyrillic_ie"_s), Form6, u"2"_s, u"102"_s); // "Продать бирже"
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(filesNow()->orders[2].quantity, -2);
    QCOMPARE(newEvents(), only(EventKind::OrderBooked));
    QCOMPARE(lastEvent().number, 2);
    done(u"book an order (sell to the exchange)"_s);

    // Complete the first order: the booked orders open with the list in the focus and its cursor on the
    // first order, which the completion's letter takes (looked up at once); Ctrl+Enter asks, Alt+Д answers.
    QVERIFY(keys.press(altLetter(u"Cyrillic_er"_s))); // "Бронир. заказ"
    QVERIFY(waitForActiveWindow(Form15));
    QTRY_COMPARE(focusName(), u"StringGrid1"_s);
    QCOMPARE(Form15->StringGrid1->cell(0, 2), u"2"_s);
    QVERIFY(Form15->StringGrid1->selectionModel()->selectedRows().isEmpty());
    QVERIFY(keys.press(altLetter(u"Cyrillic_ze"_s))); // "Завершить заказ"
    QVERIFY(waitForActiveWindow(Form16));
    QCOMPARE(Form16->Edit1->text(), u"1"_s);
    QTRY_COMPARE(Form16->lookedUpOrder, 1);
    {
        Answerer answer(keys);
        QVERIFY(keys.press(u"ctrl+Return"_s));
        QTRY_VERIFY(answer.answered);
        QVERIFY2(answer.question.startsWith(u"Завершить заказ № 1?"_s), qPrintable(answer.question));
        QCOMPARE(answer.defaultButton, u"Нет"_s);
    }
    QVERIFY(waitForActiveWindow(Form15));
    QCOMPARE(exchange.orders[1].number, 0);
    QCOMPARE(filesNow()->orders[1].number, 0);
    // 5 bought at 10 with the coefficient 0,01: the price moves by 5 · 10 · 0,01.
    QCOMPARE(filesNow()->worldPrices[1], 10.5);
    QCOMPARE(newEvents(), only(EventKind::OrderCompleted));
    event = lastEvent();
    QCOMPARE(event.oldValue.value_or(0), 10.0);
    QCOMPARE(event.newValue.value_or(0), 10.5);
    QCOMPARE(Form15->StringGrid1->cell(0, 1), u"2"_s);
    done(u"complete an order"_s);

    // Delete the other order, now the first of the list, where the list's cursor is: the deletion's letter
    // opens the order window with it looked up already, Ctrl+Enter asks, Alt+Д answers.
    QTRY_COMPARE(focusName(), u"StringGrid1"_s);
    QTRY_COMPARE(Form15->selectedOrderNumber(), u"2"_s);
    QVERIFY(keys.press(altLetter(u"Cyrillic_u"_s))); // "Удалить заказ"
    QVERIFY(waitForActiveWindow(Form16));
    QTRY_COMPARE(Form16->lookedUpOrder, 2);
    {
        Answerer answer(keys);
        QVERIFY(keys.press(u"ctrl+Return"_s));
        QTRY_VERIFY(answer.answered);
        QCOMPARE(answer.question, u"Удалить заказ № 2?"_s);
        QCOMPARE(answer.defaultButton, u"Нет"_s);
    }
    QVERIFY(waitForActiveWindow(Form15));
    QCOMPARE(filesNow()->orders[2].number, 0);
    QCOMPARE(filesNow()->worldPrices[1], 10.5);
    QCOMPARE(newEvents(), only(EventKind::OrderDeleted));
    QCOMPARE(lastEvent().number, 2);
    QCOMPARE(Form15->StringGrid1->cell(0, 1), QString());
    done(u"delete an order"_s);

    // Escape closes the list; the world prices show the moved price, and Escape closes them too.
    QVERIFY(keys.press(u"Escape"_s));
    QVERIFY(waitForActiveWindow(Form1));
    QVERIFY(!Form15->isVisible());
    done(u"close a window"_s);
    QVERIFY(keys.press(altLetter(u"Cyrillic_em"_s))); // "МИРОВЫЕ ЦЕНЫ"
    QVERIFY(waitForActiveWindow(Form7));
    QCOMPARE(Form7->edit(1)->text(), u"10,5"_s);
    QVERIFY(keys.press(u"Escape"_s));
    QVERIFY(waitForActiveWindow(Form1));
    done(u"look at the world prices and close them"_s);

    // Proposals from the states' phones: a bid, a take-up, a withdrawal and one to decline, oldest first.
    // Two keys accept a bid or a take-up from the main window (the inbox's letter opens it with the
    // oldest selected, Ctrl+Enter carries it out), a withdrawal one more for its question; Escape goes
    // back.
    birzha::postBid(exchange, Board::Sell, bid(u"Альбия"_s, resourceName(2), 7, 70)); // sale 2
    birzha::postBid(exchange, Board::Buy, bid(u"Альбия"_s, resourceName(3), 8, 80));  // purchase 2
    newEvents();
    keys.take();
    {
        ParticipantCodes codes(consoleParticipantCodesPath());
        codes.load();
        codes.follow({u"Альбия"_s, u"Борея"_s, u"Вельтания"_s});
        codes.save();
        const auto proposal = [&codes](std::uint32_t id, const QString& state, const QByteArray& body) {
            return proposalFrame({.id = id, .state = state, .code = codes.codeOf(state), .body = body});
        };
        startStandInBoard(
            program.dir.path(),
            proposal(1, u"Вельтания"_s,
                     R"({"kind":"bid","board":"sale","resource":"Жилье","quantity":2,"price":90,"priceOf":"lot"})") +
                proposal(2, u"Борея"_s, R"({"kind":"take","board":"purchase","number":2})") +
                proposal(3, u"Альбия"_s, R"({"kind":"withdraw","board":"sale","number":2})") +
                proposal(
                    4, u"Борея"_s,
                    R"({"kind":"bid","board":"purchase","resource":"Жилье","quantity":1,"price":1,"priceOf":"lot"})"));
    }
    QTRY_COMPARE(proposalDesk().inbox().size(), 4);
    QCOMPARE(newEvents(), QStringList(4, eventKindName(EventKind::ProposalSubmitted)));
    QCOMPARE(plainCaption(Form1->InboxButton), u"Входящие (4)"_s);
    QVERIFY(activate(Form1));
    QVERIFY(waitForActiveWindow(Form1));
    const auto openInbox = [&] {
        QVERIFY(keys.press(altLetter(u"Cyrillic_de"_s))); // "Входящие"
        QVERIFY(waitForActiveWindow(FormInbox));
        QTRY_COMPARE(focusName(), u"ProposalList"_s);
        QCOMPARE(FormInbox->ProposalList->currentRow(), 0);
    };
    const auto backToMain = [&] {
        QVERIFY(keys.press(u"Escape"_s));
        QVERIFY(waitForActiveWindow(Form1));
        keys.take();
    };

    openInbox();
    QVERIFY(keys.press(u"ctrl+Return"_s));
    QTRY_COMPARE(proposalDesk().inbox().size(), 3);
    QCOMPARE(exchange.sellBids[3].state, u"Вельтания"_s);
    QCOMPARE(newEvents(), only(EventKind::BidPosted));
    QCOMPARE(done(u"accept a proposed bid"_s), 2);
    backToMain();
    QCOMPARE(gridRow(Form1->StringGrid1, 2).value(2), u"Вельтания"_s);

    openInbox();
    QVERIFY(keys.press(u"ctrl+Return"_s));
    QTRY_COMPARE(proposalDesk().inbox().size(), 2);
    QCOMPARE(exchange.buyBids[2].number, 0);
    QCOMPARE(newEvents(), only(EventKind::BidTaken));
    QCOMPARE(lastEvent().counterparty, u"Борея"_s);
    QCOMPARE(done(u"accept a proposed take-up"_s), 2);
    backToMain();

    openInbox();
    {
        Answerer answer(keys);
        QVERIFY(keys.press(u"ctrl+Return"_s));
        QTRY_VERIFY(answer.answered);
        QCOMPARE(answer.question, u"Снять заявку № 2 с торгов?"_s);
        QCOMPARE(answer.defaultButton, u"Нет"_s);
    }
    QTRY_COMPARE(proposalDesk().inbox().size(), 1);
    QCOMPARE(exchange.sellBids[2].number, 0);
    QCOMPARE(newEvents(), only(EventKind::BidWithdrawn));
    QCOMPARE(done(u"accept a proposed withdrawal"_s), 3);
    backToMain();

    // Declining: the button's letter, then Enter takes the reason the box offers.
    openInbox();
    {
        ReasonAnswerer answer(keys);
        QVERIFY(keys.press(altLetter(u"Cyrillic_o"_s))); // "Отклонить"
        QTRY_VERIFY(answer.answered);
    }
    QTRY_COMPARE(proposalDesk().inbox().size(), 0);
    QCOMPARE(newEvents(), only(EventKind::ProposalDeclined));
    QCOMPARE(plainCaption(Form1->InboxButton), u"Входящие"_s);
    QCOMPARE(done(u"decline a proposal"_s), 3);
    backToMain();
    networkBoard().stop();
    NetworkBoard::setProgram({});

    QCOMPARE(program.errors.messages, QStringList());
    for (const QString& line : std::as_const(counts))
        qInfo("keys to %s", qPrintable(line));
}

QTEST_MAIN(X11KeyboardTest)
#include "tst_x11_keyboard.moc"
