// The inbox of the states' proposals in the console: what a board passes on is read from its standard
// output as frames, judged by the console itself, and answered on its standard input; the operator
// accepts with Ctrl+Enter or declines with a reason. The board here is a stand-in program that writes
// prepared frames on its output and keeps what the console writes to it, so that the console's real
// pipes and decoder are what the test goes through.
#include "tests/support/TestSupport.h"

#include "core/base/SettingsFile.h"
#include "core/exchange/Bids.h"
#include "core/journal/Journal.h"
#include "core/participants/ParticipantCodes.h"
#include "core/proposals/DeskChannel.h"
#include "tests/support/Builders.h"
#include "tests/support/Wait.h"
#include "ui/board/BoardControl.h"
#include "ui/board/BoardSettings.h"
#include "ui/board/InboxWindow.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ParticipantCodesWindow.h"
#include "ui/board/ProposalDesk.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

Q_DECLARE_METATYPE(birzha::ProposalStatus)

namespace {

constexpr int Port = 18793;
const QString Outgoing = u"board-out.bin"_s; // what the stand-in writes on its output at its start
const QString Incoming = u"board-in.bin"_s;  // what it was sent on its input

// A stand-in for the network board: writes the prepared frames, then keeps its input until it ends.
void useStandInBoard(const QString& folder)
{
    const QString path = folder + u"/board-standin.sh"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the stand-in board");
    file.write("#!/bin/sh\ncat \"$1/board-out.bin\" 2>/dev/null\nexec cat > \"$1/board-in.bin\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    NetworkBoard::setProgram(path);
}

// Codes for the sample states, made before the console needs them, so that the phones' frames can carry
// them.
ParticipantCodes makeCodes()
{
    ParticipantCodes codes(consoleParticipantCodesPath());
    codes.load();
    codes.follow({u"Альбия"_s, u"Борея"_s, u"Вельтания"_s});
    codes.save();
    return codes;
}

void allowProposals(bool on)
{
    BoardSettings settings = loadBoardSettings();
    settings.participants = on;
    saveBoardSettings(settings);
}

QByteArray proposal(std::uint32_t id, const QString& code, const QByteArray& body)
{
    return proposalFrame({.id = id, .state = u"Альбия"_s, .code = code, .body = body});
}

struct Received
{
    QList<CodesInForce> codes;
    QList<ProposalStatus> statuses;
    QString fault;
};

// What the console wrote to the board, read as the board reads it.
Received received()
{
    QFile file(Incoming);
    Received got;
    if (!file.open(QIODevice::ReadOnly))
        return got;
    FrameDecoder decoder(ChannelEnd::Board);
    decoder.feed(file.readAll());
    while (const std::optional<Frame> frame = decoder.next()) {
        if (frame->kind == MessageKind::CodesInForce)
            got.codes << decodeCodesInForce(frame->payload);
        else
            got.statuses << decodeProposalStatus(frame->payload);
    }
    got.fault = decoder.fault();
    return got;
}

// The journal's events before the board started: the case's own setting up.
std::size_t journalMark = 0;

bool startBoard(Program& p, const QByteArray& frames)
{
    journalMark = readJournal().events.size();
    p.dir.write(Outgoing, frames);
    useStandInBoard(p.dir.path());
    if (!openFromMainWindow("BoardButton", FormBoardControl))
        return false;
    type(FormBoardControl, "AddressEdit", u"127.0.0.1"_s);
    type(FormBoardControl, "PortEdit", QString::number(Port));
    click(FormBoardControl, "NetworkSwitch");
    click(FormBoardControl, "CloseButton");
    return networkBoard().running() && activate(Form1);
}

// The statuses sent so far, waited for until there are `count`.
QList<ProposalStatus> statuses(int count)
{
    waitFor([count] { return received().statuses.size() >= count; }, 5000);
    return received().statuses;
}

QStringList inboxLines()
{
    QStringList lines;
    for (int row = 0; row < FormInbox->ProposalList->count(); ++row)
        lines << FormInbox->ProposalList->item(row)->text();
    return lines;
}

QStringList journalKinds()
{
    QStringList kinds;
    const std::vector<JournalEvent> events = readJournal().events;
    for (std::size_t i = journalMark; i < events.size(); ++i)
        kinds << eventKindName(events[i].kind);
    return kinds;
}

bool noEntryWindowShown()
{
    return !(Form2.created() && Form2->isVisible()) && !(Form3.created() && Form3->isVisible()) &&
           !(Form4.created() && Form4->isVisible()) && !(Form13.created() && Form13->isVisible()) &&
           !(Form14.created() && Form14->isVisible());
}

void ctrlEnter(QWidget* window)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return,
                    Qt::ControlModifier);
}

const QByteArray SaleBid =
    R"({"kind":"bid","board":"sale","resource":"Жилье","quantity":10,"price":50,"priceOf":"unit"})";

} // namespace

class InboxTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QFile::remove(consoleSettings().path());
        consoleSettings().load();
    }
    void cleanup() { NetworkBoard::setProgram({}); }

    void acceptingCarriesTheProposalOut_data();
    void acceptingCarriesTheProposalOut();
    void decliningSendsTheReasonBack();
    void aProposalThatNoLongerFitsIsRefused();
    void hostileProposalsNeverReachTheInbox_data();
    void hostileProposalsNeverReachTheInbox();
    void aBrokenStreamIsReadNoFurther_data();
    void aBrokenStreamIsReadNoFurther();
    void offNothingIsTaken();
};

// Two keys from the main window: the inbox's letter opens it with the oldest proposal selected, and
// Ctrl+Enter carries it out as its window would, with its question for a withdrawal, its journal line
// and its status line, without any entry window coming up.
void InboxTest::acceptingCarriesTheProposalOut_data()
{
    QTest::addColumn<QString>("proposer");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("yes"); // the answer to a question, if one is asked
    QTest::addColumn<QString>("question");
    QTest::addColumn<ProposalStatus>("status");
    QTest::addColumn<QString>("journalled");
    QTest::addColumn<QStringList>("sale"); // the sale board's rows afterwards: number, state, resource, quantity, price

    QTest::newRow("a bid") << u"Вельтания"_s << SaleBid << true << QString()
                           << ProposalStatus{1, ProposalOutcome::Posted, 2, {}} << u"Заявка выставлена"_s
                           << QStringList{u"1 Альбия Транспорт 5 300"_s, u"2 Вельтания Жилье 10 500"_s};
    QTest::newRow("a take-up") << u"Борея"_s << QByteArray(R"({"kind":"take","board":"sale","number":1})") << true
                               << QString() << ProposalStatus{1, ProposalOutcome::Accepted, 0, {}}
                               << u"Заявка принята"_s << QStringList();
    QTest::newRow("a withdrawal, answered yes")
        << u"Альбия"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})") << true
        << u"Снять заявку № 1 с торгов?"_s << ProposalStatus{1, ProposalOutcome::Accepted, 0, {}} << u"Заявка снята"_s
        << QStringList();
    QTest::newRow("a withdrawal, answered no")
        << u"Альбия"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})") << false
        << u"Снять заявку № 1 с торгов?"_s << ProposalStatus{1, ProposalOutcome::Waiting, 0, {}} << QString()
        << QStringList{u"1 Альбия Транспорт 5 300"_s};
}

void InboxTest::acceptingCarriesTheProposalOut()
{
    QFETCH(QString, proposer);
    QFETCH(QByteArray, body);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(ProposalStatus, status);
    QFETCH(QString, journalled);
    QFETCH(QStringList, sale);

    Program p;
    p.dir.writeSampleFiles();
    const ParticipantCodes codes = makeCodes();
    allowProposals(true);
    postBid(exchange, Board::Sell, bid(u"Альбия"_s, u"Транспорт"_s, 5, 300));
    QVERIFY(startBoard(p, proposal(1, codes.codeOf(proposer), body)));
    QCOMPARE(statuses(1).value(0), (ProposalStatus{1, ProposalOutcome::Waiting, 0, {}}));
    QVERIFY(Form1->InboxButton->isVisible());
    QCOMPARE(plainCaption(Form1->InboxButton), u"Входящие (1)"_s);

    QVERIFY(openFromMainWindow("InboxButton", FormInbox));
    QCOMPARE(FormInbox->ProposalList->currentRow(), 0);
    p.confirmations.answer = yes;
    ctrlEnter(FormInbox);
    QCOMPARE(p.confirmations.questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(p.errors.messages, QStringList());
    QVERIFY(noEntryWindowShown());

    const QList<ProposalStatus> sent = statuses(status.outcome == ProposalOutcome::Waiting ? 1 : 2);
    QCOMPARE(sent.last(), status);
    QStringList expectedJournal{u"Предложение подано"_s};
    if (!journalled.isEmpty())
        expectedJournal << journalled;
    QCOMPARE(journalKinds(), expectedJournal);
    QStringList rows;
    exchange.forEachBid(Board::Sell, [&rows](const zayavka& b) {
        rows << u"%1 %2 %3 %4 %5"_s.arg(b.number).arg(b.state, b.resource).arg(b.quantity).arg(b.price);
    });
    QCOMPARE(rows, sale);
    // The main window's board shows it at once, and its button counts what is left.
    QCOMPARE(gridRow(Form1->StringGrid1, 1).value(0), sale.isEmpty() ? QString() : sale[0].section(u' ', 0, 0));
    const int left = status.outcome == ProposalOutcome::Waiting ? 1 : 0;
    QCOMPARE(inboxLines().size(), left);
    QCOMPARE(plainCaption(Form1->InboxButton), left ? u"Входящие (1)"_s : u"Входящие"_s);
    if (!journalled.isEmpty())
        QVERIFY(Form1->StatusLine->text().startsWith(u"Заявка "_s));
}

void InboxTest::decliningSendsTheReasonBack()
{
    Program p;
    p.dir.writeSampleFiles();
    const ParticipantCodes codes = makeCodes();
    allowProposals(true);
    const QByteArray take = R"({"kind":"take","board":"sale","number":1})";
    postBid(exchange, Board::Sell, bid(u"Альбия"_s, u"Транспорт"_s, 5, 300));
    QVERIFY(startBoard(p, proposal(4, codes.codeOf(u"Вельтания"_s), SaleBid) +
                              proposal(5, codes.codeOf(u"Борея"_s), take)));
    statuses(2);
    QVERIFY(openFromMainWindow("InboxButton", FormInbox));
    QCOMPARE(inboxLines(),
             (QStringList{u"Продажа: Вельтания — Жилье, 10 шт., цена 500"_s,
                          u"Принять заявку № 1 (Продажа): Альбия — Транспорт, 5 шт., цена 300 ← Борея"_s}));

    QStringList asked;
    std::optional<QString> answer; // the operator changes their mind first
    FormInbox->askReason = [&](const QString& line) {
        asked << line;
        return answer;
    };
    click(FormInbox, "DeclineButton");
    QCOMPARE(inboxLines().size(), 2);
    answer = u"Цена завышена"_s;
    click(FormInbox, "DeclineButton");
    QCOMPARE(asked, (QStringList{2, u"Продажа: Вельтания — Жилье, 10 шт., цена 500"_s}));
    QCOMPARE(statuses(3).value(2), (ProposalStatus{4, ProposalOutcome::Declined, 0, u"Цена завышена"_s}));
    QCOMPARE(journalKinds(),
             (QStringList{u"Предложение подано"_s, u"Предложение подано"_s, u"Предложение отклонено"_s}));
    QCOMPARE(inboxLines().size(), 1);
    QCOMPARE(FormInbox->ProposalList->currentRow(), 0); // the next oldest, ready for the next key
    QCOMPARE(plainCaption(Form1->InboxButton), u"Входящие (1)"_s);
    QCOMPARE(exchange.nextSellBid, 2); // nothing posted
}

// The bid taken up meanwhile at the desk: accepting says why, as the windows refuse, and the phone is
// told the same.
void InboxTest::aProposalThatNoLongerFitsIsRefused()
{
    Program p;
    p.dir.writeSampleFiles();
    const ParticipantCodes codes = makeCodes();
    allowProposals(true);
    postBid(exchange, Board::Sell, bid(u"Альбия"_s, u"Транспорт"_s, 5, 300));
    QVERIFY(startBoard(p, proposal(9, codes.codeOf(u"Борея"_s), R"({"kind":"take","board":"sale","number":1})")));
    statuses(1);
    takeUpBid(exchange, Board::Sell, 1, u"Вельтания"_s);
    QVERIFY(openFromMainWindow("InboxButton", FormInbox));
    ctrlEnter(FormInbox);
    const QString why = u"Заявки № 1 нет на доске «Продажа»: она снята или принята"_s;
    QCOMPARE(p.errors.messages, QStringList{why});
    QCOMPARE(statuses(2).value(1), (ProposalStatus{9, ProposalOutcome::Declined, 0, why}));
    QCOMPARE(inboxLines(), QStringList());
    QCOMPARE(journalKinds(), (QStringList{u"Предложение подано"_s, u"Заявка принята"_s, u"Предложение отклонено"_s}));
}

// A code not in force, another state's bid to withdraw, markup for a resource: each is answered declined
// at once and never waits; nothing of it is journalled or shown as markup.
void InboxTest::hostileProposalsNeverReachTheInbox_data()
{
    QTest::addColumn<QString>("proposer"); // empty: a made-up code
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a code not in force") << QString() << SaleBid << u"Код участника не действует"_s;
    QTest::newRow("another state's bid to withdraw")
        << u"Борея"_s << QByteArray(R"({"kind":"withdraw","board":"sale","number":1})")
        << u"Заявка № 1 на доске «Продажа» — не заявка государства «Борея»: снять её нельзя"_s;
    QTest::newRow("markup for a resource")
        << u"Борея"_s
        << QByteArray(
               R"({"kind":"bid","board":"sale","resource":"<img src=x>","quantity":1,"price":1,"priceOf":"lot"})")
        << u"Тип ресурса: «<img src=x>» нет в списке ресурсов"_s;
    QTest::newRow("a fraction of a unit")
        << u"Борея"_s
        << QByteArray(R"({"kind":"bid","board":"sale","resource":"Жилье","quantity":1.5,"price":1,"priceOf":"lot"})")
        << QString();
}

void InboxTest::hostileProposalsNeverReachTheInbox()
{
    QFETCH(QString, proposer);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    Program p;
    p.dir.writeSampleFiles();
    const ParticipantCodes codes = makeCodes();
    allowProposals(true);
    postBid(exchange, Board::Sell, bid(u"Альбия"_s, u"Транспорт"_s, 5, 300));
    const QString code = proposer.isEmpty() ? u"abcdefghijklmnopqrstuvwxyz"_s : codes.codeOf(proposer);
    QVERIFY(startBoard(p, proposal(2, code, body)));
    const ProposalStatus status = statuses(1).value(0);
    QCOMPARE(status.id, 2u);
    QCOMPARE(status.outcome, ProposalOutcome::Declined);
    QVERIFY(!status.reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(status.reason, reason);
    QCOMPARE(proposalDesk().inbox().size(), 0);
    QCOMPARE(plainCaption(Form1->InboxButton), u"Входящие"_s);
    QCOMPARE(journalKinds(), QStringList());
    QCOMPARE(p.errors.messages, QStringList());
}

// A frame the board may not send, one claiming more than its cap, or one whose payload does not decode:
// the console reads that board no further, says so once, and goes on as before; nothing is answered or
// written.
void InboxTest::aBrokenStreamIsReadNoFurther_data()
{
    QTest::addColumn<QByteArray>("broken");
    QByteArray oversized("\x00\x10\x00\x00\x03", 5);
    QByteArray codesFromTheBoard = codesFrame({});
    QByteArray undecodable = proposal(3, u"x"_s, "{}");
    undecodable[8] = '\0'; // the id 0 (a board never gives it), everything else in place
    QTest::newRow("a frame over its cap") << oversized;
    QTest::newRow("a kind only the console sends") << codesFromTheBoard;
    QTest::newRow("a payload that does not decode") << undecodable;
    QTest::newRow("text on the output") << QByteArray("http://127.0.0.1:18793/\n");
}

void InboxTest::aBrokenStreamIsReadNoFurther()
{
    QFETCH(QByteArray, broken);
    Program p;
    p.dir.writeSampleFiles();
    const ParticipantCodes codes = makeCodes();
    allowProposals(true);
    QVERIFY(startBoard(p, broken + proposal(7, codes.codeOf(u"Борея"_s), SaleBid)));
    QVERIFY(waitFor([&p] { return !p.errors.messages.isEmpty(); }, 5000));
    settle();
    QCOMPARE(p.errors.messages, QStringList{u"Табло в сети: предложения больше не принимаются"_s});
    QVERIFY(!networkBoard().channelFault().isEmpty());
    QVERIFY(networkBoard().running());
    QCOMPARE(received().statuses, QList<ProposalStatus>());
    QCOMPARE(proposalDesk().inbox().size(), 0);
    QCOMPARE(journalKinds(), QStringList());
    // The console goes on: a window opens and a bid is posted as ever.
    QVERIFY(openFromMainWindow("Button2", Form4));
    QVERIFY(activate(Form1));
    QCOMPARE(p.errors.messages.size(), 1);
}

// Off (the default), the board is sent only the empty set of codes and nothing is taken; turned off,
// what waited is declined and the inbox's button goes.
void InboxTest::offNothingIsTaken()
{
    Program p;
    p.dir.writeSampleFiles();
    const ParticipantCodes codes = makeCodes();
    QVERIFY(!Form1->InboxButton->isVisible());
    QVERIFY(startBoard(p, proposal(1, codes.codeOf(u"Борея"_s), SaleBid)));
    QCOMPARE(statuses(1).value(0).outcome, ProposalOutcome::Declined);
    QCOMPARE(received().codes, QList<CodesInForce>{CodesInForce()});
    QVERIFY(!Form1->InboxButton->isVisible());
    QCOMPARE(journalKinds(), QStringList());
    click(Form1, "InboxButton"); // a hidden button's letter opens nothing
    QVERIFY(!FormInbox.created() || !FormInbox->isVisible());

    // On: the codes go to the board; off again: an empty set, and what waited is declined.
    QVERIFY(openFromMainWindow("BoardButton", FormBoardControl));
    click(FormBoardControl, "ParticipantsSwitch");
    QVERIFY(Form1->InboxButton->isVisible());
    QVERIFY(waitFor([] { return received().codes.size() == 2; }, 5000));
    const QList<CodesInForce> sent = received().codes;
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].size(), 3);
    QCOMPARE(sent[1][1], (StateCode{u"Борея"_s, codes.codeOf(u"Борея"_s)}));
    // A new code reaches the board at once, in place of the old one.
    click(FormBoardControl, "CodesButton");
    QVERIFY(waitForActiveWindow(FormParticipantCodes));
    const QList<QListWidgetItem*> borea = FormParticipantCodes->StateList->findItems(u"Борея"_s, Qt::MatchExactly);
    QCOMPARE(borea.size(), 1);
    FormParticipantCodes->StateList->setCurrentItem(borea[0]);
    click(FormParticipantCodes, "NewCodeButton");
    QVERIFY(waitFor([] { return received().codes.size() == 3; }, 5000));
    const StateCode renewed = received().codes.last().value(1);
    QCOMPARE(renewed.state, u"Борея"_s);
    QVERIFY(renewed.code != codes.codeOf(u"Борея"_s));
    click(FormParticipantCodes, "CloseButton");
    QVERIFY(waitForActiveWindow(FormBoardControl));
    click(FormBoardControl, "ParticipantsSwitch");
    QVERIFY(waitFor([] { return received().codes.size() == 4; }, 5000));
    QCOMPARE(received().codes.last(), CodesInForce());
    QVERIFY(!Form1->InboxButton->isVisible());
    QCOMPARE(p.errors.messages, QStringList());
}

QTEST_MAIN(InboxTest)
#include "tst_inbox.moc"
