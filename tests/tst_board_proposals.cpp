// The states' proposals at the network board: the real program with a stand-in console on its pipes
// (codes and statuses written to its standard input, proposals read from its standard output), asked
// by hand-written requests that can come from any loopback address with any Host, Origin and type.
// The desk's clock-bound rules (a block that ends, a rate that slides) are checked on the desk itself.
#include "board/StateDesk.h"
#include "core/journal/Journal.h"
#include "core/proposals/DeskChannel.h"
#include "tests/support/BoardClient.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>
#include <algorithm>
#include <optional>

using namespace birzha;
using namespace Qt::StringLiterals;
using birzha::board::StateDesk;
using testsupport::DataDir;
using testsupport::waitFor;

namespace {

const QString Albia = u"Альбия"_s;
const QString Boreya = u"Борея"_s;
const QString AlbiaCode = u"aaaaaaaaaaaaaaaaaaaaaaaaaa"_s;
const QString BoreyaCode = u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s;
const QByteArray GoodBid =
    "{\"kind\":\"bid\",\"board\":\"sale\",\"resource\":\"Жилье\",\"quantity\":10,\"price\":500,\"priceOf\":\"lot\"}";

struct Answer
{
    int status = 0;
    QByteArray body;
};

// One request written out by hand from a loopback address of its own, and its whole answer.
Answer ask(quint16 port, const QByteArray& head, const QByteArray& body = {}, const QString& from = u"127.0.0.2"_s)
{
    QTcpSocket socket;
    socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    QByteArray request = head;
    if (!body.isEmpty())
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(request + "\r\n" + body);
    QByteArray answer;
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState &&
           (socket.bytesAvailable() > 0 || socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return {answer.mid(9, 3).toInt(), end < 0 ? QByteArray() : answer.mid(end + 4)};
}

// The head of a state page's POST, each part replaceable.
struct Post
{
    QByteArray host = "127.0.0.1:PORT";
    QByteArray origin = "http://127.0.0.1:PORT";
    QByteArray type = "application/json";
    std::optional<QString> code;
    QByteArray head(quint16 port) const
    {
        QByteArray text = "POST /proposal HTTP/1.1\r\n";
        // Port 0: the head keeps "PORT" for its user to put in.
        const QByteArray p = port == 0 ? QByteArray("PORT") : QByteArray::number(port);
        if (!host.isEmpty())
            text += "Host: " + QByteArray(host).replace("PORT", p) + "\r\n";
        if (!origin.isEmpty())
            text += "Origin: " + QByteArray(origin).replace("PORT", p) + "\r\n";
        if (!type.isEmpty())
            text += "Content-Type: " + type + "\r\n";
        if (code)
            text += "X-Code: " + code->toLatin1() + "\r\n";
        return text;
    }
};

QByteArray stateHead(quint16 port, const QString& code)
{
    return "GET /state.json HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nX-Code: " + code.toLatin1() + "\r\n";
}

// The board program as the console starts it, with the test in the console's place on its pipes.
class BoardWithConsole
{
public:
    explicit BoardWithConsole(const QString& folder, bool piped = true) : m_piped(piped)
    {
        QStringList arguments{folder, u"--listen"_s, u"127.0.0.1:0"_s};
        if (piped)
            arguments << u"--parent-pipe"_s;
        process.start(QStringLiteral(BIRZHA_BOARD), arguments);
        if (!process.waitForStarted(5000))
            return;
        if (piped) {
            page = testsupport::boardAddress(process, 5000);
        } else if (waitFor([&] { return process.canReadLine(); }, 5000)) {
            page = QUrl(QString::fromUtf8(process.readLine().trimmed()));
        }
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            decoder.feed(process.readAllStandardOutput());
            while (std::optional<Frame> frame = decoder.next())
                proposals.append(decodeProposalMessage(frame->payload));
        });
    }
    ~BoardWithConsole()
    {
        // Piped, the board ends with its input; alone, with SIGTERM.
        process.closeWriteChannel();
        if (!m_piped)
            process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }
    quint16 port() const { return static_cast<quint16>(page.port()); }
    void write(const QByteArray& bytes)
    {
        process.write(bytes);
        process.waitForBytesWritten(1000);
    }
    // The codes, and the board has taken them (a state's data is served for the first one).
    bool giveCodes(const CodesInForce& codes)
    {
        write(codesFrame(codes));
        if (codes.isEmpty())
            return true;
        return waitFor(
            [&] { return ask(port(), stateHead(port(), codes.first().code), {}, u"127.0.0.99"_s).status == 200; },
            3000);
    }
    // The next proposal the board passes on, if one comes within the time.
    std::optional<ProposalMessage> nextProposal(int timeoutMs = 3000)
    {
        if (!waitFor([&] { return !proposals.isEmpty(); }, timeoutMs))
            return std::nullopt;
        return proposals.takeFirst();
    }
    Answer post(const Post& post, const QByteArray& body, const QString& from = u"127.0.0.2"_s) const
    {
        return ask(port(), post.head(port()), body, from);
    }
    QJsonObject stateData(const QString& code) const
    {
        const Answer answer = ask(port(), stateHead(port(), code), {}, u"127.0.0.99"_s);
        return QJsonDocument::fromJson(answer.body).object()[u"state"_s].toObject();
    }

    QProcess process;
    QUrl page;
    FrameDecoder decoder{ChannelEnd::Console};
    QList<ProposalMessage> proposals;

private:
    bool m_piped;
};

const CodesInForce TwoStates{{Albia, AlbiaCode}, {Boreya, BoreyaCode}};

Post withCode(const QString& code)
{
    Post post;
    post.code = code;
    return post;
}

} // namespace

class TestBoardProposals : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        m_dir->writeSampleFiles();
        m_board.emplace(m_dir->path());
        QVERIFY(m_board->port() > 0);
        QVERIFY(m_board->giveCodes(TwoStates));
    }
    void cleanup()
    {
        m_board.reset();
        m_dir.reset();
    }

    // Every hostile request is answered as it deserves and passes nothing on: the next frame the
    // console reads is the good proposal sent after it.
    void hostileRequests_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("says");

        const auto post = [](const std::optional<QString>& code, QByteArray host = "127.0.0.1:PORT",
                             QByteArray origin = "http://127.0.0.1:PORT", QByteArray type = "application/json") {
            Post p;
            p.code = code;
            p.host = std::move(host);
            p.origin = std::move(origin);
            p.type = std::move(type);
            return p.head(0); // PORT stays, put in by the test
        };
        const QByteArray oversized = "{\"kind\":\"bid\",\"board\":\"sale\",\"resource\":\"" + QByteArray(2000, 'x') +
                                     "\",\"quantity\":1,\"price\":1,\"priceOf\":\"lot\"}";
        QTest::newRow("no code") << post(std::nullopt) << GoodBid << 403 << QByteArray();
        QTest::newRow("wrong code") << post(u"cccccccccccccccccccccccccc"_s) << GoodBid << 403 << QByteArray();
        QTest::newRow("a code's prefix") << post(AlbiaCode.left(25)) << GoodBid << 403 << QByteArray();
        QTest::newRow("empty code") << post(QString()) << GoodBid << 403 << QByteArray();
        QTest::newRow("oversized body") << post(AlbiaCode) << oversized << 413 << QByteArray();
        QTest::newRow("not JSON") << post(AlbiaCode) << QByteArray("{\"kind\":") << 400 << QByteArray();
        QTest::newRow("a state named")
            << post(AlbiaCode)
            << QByteArray("{\"kind\":\"withdraw\",\"board\":\"sale\",\"number\":1,\"state\":\"Борея\"}") << 400
            << QByteArray("state");
        QTest::newRow("text/plain") << post(AlbiaCode, "127.0.0.1:PORT", "http://127.0.0.1:PORT", "text/plain")
                                    << GoodBid << 415 << QByteArray();
        QTest::newRow("form type") << post(AlbiaCode, "127.0.0.1:PORT", "http://127.0.0.1:PORT",
                                           "application/x-www-form-urlencoded")
                                   << GoodBid << 415 << QByteArray();
        QTest::newRow("no type") << post(AlbiaCode, "127.0.0.1:PORT", "http://127.0.0.1:PORT", {}) << GoodBid << 415
                                 << QByteArray();
        QTest::newRow("foreign Origin") << post(AlbiaCode, "127.0.0.1:PORT", "http://evil.example") << GoodBid << 403
                                        << QByteArray("Another site's page");
        QTest::newRow("no Origin") << post(AlbiaCode, "127.0.0.1:PORT", {}) << GoodBid << 403
                                   << QByteArray("Another site's page");
        QTest::newRow("foreign Host") << post(AlbiaCode, "evil.example:PORT", "http://evil.example:PORT") << GoodBid
                                      << 400 << QByteArray();
        QTest::newRow("GET") << QByteArray("GET /proposal HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n") << QByteArray() << 405
                             << QByteArray();
    }
    void hostileRequests()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, says);
        const quint16 port = m_board->port();
        const Answer answer = ask(port, head.replace("PORT", QByteArray::number(port)), body);
        QCOMPARE(answer.status, status);
        if (status == 403 && says.isEmpty())
            QCOMPARE(answer.body, QByteArray()); // a code refused: nothing more said
        QVERIFY2(answer.body.contains(says), answer.body.constData());

        const Answer good = m_board->post(withCode(BoreyaCode), GoodBid);
        QCOMPARE(good.status, 200);
        const std::optional<ProposalMessage> next = m_board->nextProposal();
        QVERIFY(next);
        QCOMPARE(QJsonDocument::fromJson(good.body).object()[u"id"_s].toInteger(), qint64(next->id));
        QCOMPARE(next->state, Boreya);
        QVERIFY(!m_board->nextProposal(200));
    }

    // The board passes the request on as it came, under the state the code belongs to: markup in every
    // field and another state's bid to withdraw are the console's to judge, never the board's to name.
    void passesTheCodesState_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("markup in every field") << QByteArray(
            "{\"kind\":\"bid\",\"board\":\"sale\",\"resource\":\"<img src=x onerror=alert(1)>\",\"quantity\":1,"
            "\"price\":2,\"priceOf\":\"unit\"}");
        QTest::newRow("another state's bid withdrawn")
            << QByteArray("{\"kind\":\"withdraw\",\"board\":\"sale\",\"number\":1}");
        QTest::newRow("a take-up") << QByteArray("{\"kind\":\"take\",\"board\":\"purchase\",\"number\":7}");
    }
    void passesTheCodesState()
    {
        QFETCH(QByteArray, body);
        const Answer answer = m_board->post(withCode(AlbiaCode), body);
        QCOMPARE(answer.status, 200);
        const std::optional<ProposalMessage> sent = m_board->nextProposal();
        QVERIFY(sent);
        QCOMPARE(sent->state, Albia);
        QCOMPARE(sent->code, AlbiaCode);
        QCOMPARE(sent->body, body);
    }

    // Each status the console sends shows on the state's data, for its own state only; a status for
    // an id the board never gave is ignored.
    void statusesReachTheState()
    {
        QCOMPARE(m_board->post(withCode(AlbiaCode), GoodBid).status, 200);
        const std::optional<ProposalMessage> sent = m_board->nextProposal();
        QVERIFY(sent);
        const auto statusOf = [&](const QString& code) {
            const QJsonArray list = m_board->stateData(code)[u"proposals"_s].toArray();
            return list.isEmpty() ? QJsonObject() : list.first().toObject();
        };
        QCOMPARE(statusOf(AlbiaCode)[u"status"_s].toString(), u"waiting"_s);
        QCOMPARE(m_board->stateData(AlbiaCode)[u"name"_s].toString(), Albia);
        QVERIFY(statusOf(BoreyaCode).isEmpty());

        m_board->write(statusFrame({sent->id, ProposalOutcome::Posted, 7, {}}));
        QVERIFY(waitFor([&] { return statusOf(AlbiaCode)[u"posted"_s].toInt() == 7; }, 2000));
        QCOMPARE(statusOf(AlbiaCode)[u"status"_s].toString(), u"posted"_s);

        m_board->write(statusFrame({sent->id + 100, ProposalOutcome::Declined, 0, u"чужой"_s}));
        m_board->write(statusFrame({sent->id, ProposalOutcome::Declined, 0, u"<b>нет</b> мест"_s}));
        QVERIFY(waitFor([&] { return statusOf(AlbiaCode)[u"status"_s].toString() == u"declined"_s; }, 2000));
        QCOMPARE(statusOf(AlbiaCode)[u"reason"_s].toString(), u"<b>нет</b> мест"_s);
        QCOMPARE(m_board->stateData(AlbiaCode)[u"proposals"_s].toArray().size(), 1);
        QVERIFY(statusOf(BoreyaCode).isEmpty());
    }

    // A new code in force: the old one stops at once; proposals off (no code): every code stops.
    void codesFollowTheConsole()
    {
        const QString fresh = u"dddddddddddddddddddddddddd"_s;
        QVERIFY(m_board->giveCodes({{Albia, fresh}, {Boreya, BoreyaCode}}));
        QCOMPARE(m_board->post(withCode(AlbiaCode), GoodBid).status, 403);
        QCOMPARE(m_board->post(withCode(fresh), GoodBid).status, 200);
        QVERIFY(m_board->giveCodes({}));
        QVERIFY(waitFor([&] { return m_board->post(withCode(fresh), GoodBid, u"127.0.0.3"_s).status == 403; }, 2000));
        QCOMPARE(ask(m_board->port(), stateHead(m_board->port(), BoreyaCode)).status, 403);
    }

    // Twenty proposals a minute per code; fifty waiting per state, counted across its codes.
    void floodsPastTheLimits()
    {
        for (int i = 0; i < 20; ++i)
            QCOMPARE(m_board->post(withCode(AlbiaCode), GoodBid).status, 200);
        const Answer over = m_board->post(withCode(AlbiaCode), GoodBid);
        QCOMPARE(over.status, 429);
        QVERIFY(QString::fromUtf8(over.body).contains(u"в минуту"_s));
        QCOMPARE(m_board->post(withCode(BoreyaCode), GoodBid).status, 200);

        // Fresh codes for the same state: its rate starts again, its waiting proposals do not.
        QVERIFY(m_board->giveCodes({{Albia, u"eeeeeeeeeeeeeeeeeeeeeeeeee"_s}, {Boreya, BoreyaCode}}));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(m_board->post(withCode(u"eeeeeeeeeeeeeeeeeeeeeeeeee"_s), GoodBid).status, 200);
        QVERIFY(m_board->giveCodes({{Albia, u"ffffffffffffffffffffffffff"_s}, {Boreya, BoreyaCode}}));
        const Post third = withCode(u"ffffffffffffffffffffffffff"_s);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(m_board->post(third, GoodBid).status, 200);
        const Answer waiting = m_board->post(third, GoodBid);
        QCOMPARE(waiting.status, 429);
        QVERIFY(QString::fromUtf8(waiting.body).contains(u"ждут решения"_s));

        // One decided: room for one more.
        QVERIFY(waitFor([&] { return m_board->proposals.size() == 51; }, 3000));
        const std::uint32_t first = m_board->proposals.first().id;
        m_board->write(statusFrame({first, ProposalOutcome::Accepted, 0, {}}));
        QVERIFY(waitFor([&] { return m_board->post(third, GoodBid).status == 200; }, 2000));
        QCOMPARE(m_board->post(third, GoodBid).status, 429);
    }

    // Ten wrong codes block the address for new codes, never for a code it already used, never for
    // the public board, never for another address.
    void wrongCodesBlockTheAddress()
    {
        const QString guesser = u"127.0.0.7"_s;
        QCOMPARE(m_board->post(withCode(AlbiaCode), GoodBid, guesser).status, 200);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(
                m_board->post(withCode(u"gggggggggggggggggggggggg%1"_s.arg(i, 2, 10, QChar(u'0'))), GoodBid, guesser)
                    .status,
                403);
        QCOMPARE(m_board->post(withCode(BoreyaCode), GoodBid, guesser).status, 403);
        QCOMPARE(ask(m_board->port(), stateHead(m_board->port(), BoreyaCode), {}, guesser).status, 403);
        QCOMPARE(m_board->post(withCode(AlbiaCode), GoodBid, guesser).status, 200);
        QCOMPARE(m_board->post(withCode(BoreyaCode), GoodBid, u"127.0.0.8"_s).status, 200);
        QCOMPARE(ask(m_board->port(), "GET /board.json HTTP/1.1\r\nHost: 127.0.0.1\r\n", {}, guesser).status, 200);
    }

    // A page's live stream takes its code as its first message and then has its state's data beside
    // the board, again whenever a status comes; a wrong code gets the board and no state.
    void liveStreamCarriesTheState()
    {
        QList<QJsonValue> states;
        int boards = 0;
        QWebSocket live;
        QNetworkRequest request(testsupport::liveAddress(m_board->port()));
        request.setRawHeader("Origin", "http://127.0.0.1:" + QByteArray::number(m_board->port()));
        connect(&live, &QWebSocket::binaryMessageReceived, [&](const QByteArray& message) {
            const QJsonObject object = QJsonDocument::fromJson(message).object();
            if (object.contains(u"state"_s))
                states.append(object[u"state"_s]);
            else if (object.contains(u"board"_s))
                ++boards;
        });
        connect(&live, &QWebSocket::connected, [&] { live.sendTextMessage(u"code:"_s + BoreyaCode); });
        live.open(request);
        QVERIFY(waitFor([&] { return boards == 1 && states.size() == 1; }, 3000));
        QCOMPARE(states.last().toObject()[u"name"_s].toString(), Boreya);

        QCOMPARE(m_board->post(withCode(BoreyaCode), GoodBid).status, 200);
        const std::optional<ProposalMessage> sent = m_board->nextProposal();
        QVERIFY(sent);
        QVERIFY(waitFor([&] { return states.last().toObject()[u"proposals"_s].toArray().size() == 1; }, 2000));
        m_board->write(statusFrame({sent->id, ProposalOutcome::Posted, 3, {}}));
        QVERIFY(waitFor(
            [&] {
                return states.last().toObject()[u"proposals"_s].toArray().first().toObject()[u"posted"_s].toInt() == 3;
            },
            2000));

        // The code replaced: the page is told at once that it is no longer in force.
        QVERIFY(m_board->giveCodes({{Albia, AlbiaCode}, {Boreya, u"hhhhhhhhhhhhhhhhhhhhhhhhhh"_s}}));
        QVERIFY(waitFor([&] { return states.last().isNull(); }, 2000));

        QWebSocket wrong;
        QList<QJsonValue> wrongStates;
        connect(&wrong, &QWebSocket::binaryMessageReceived, [&](const QByteArray& message) {
            const QJsonObject object = QJsonDocument::fromJson(message).object();
            if (object.contains(u"state"_s))
                wrongStates.append(object[u"state"_s]);
        });
        connect(&wrong, &QWebSocket::connected, [&] { wrong.sendTextMessage(u"code:"_s + BoreyaCode); });
        wrong.open(request);
        QVERIFY(waitFor([&] { return wrongStates.size() == 1; }, 3000));
        QVERIFY(wrongStates.first().isNull());
        QCOMPARE(wrong.state(), QAbstractSocket::ConnectedState);
    }

    // A broken stream from the console ends the channel: every code forgotten, the reason said once,
    // and the public board served on until the input ends.
    void brokenChannel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray twoSaidOneThere = codesFrame({{Albia, AlbiaCode}}).mid(FrameHeaderBytes);
        twoSaidOneThere[1] = 2;
        QTest::newRow("oversized") << QByteArray("\x7f\x00\x00\x00\x01", 5);
        QTest::newRow("unknown kind") << QByteArray("\x00\x00\x00\x01\x09\x00", 6);
        QTest::newRow("a proposal sent to the board") << proposalFrame({1, Albia, AlbiaCode, GoodBid});
        QTest::newRow("codes that do not decode") << frameBytes(MessageKind::CodesInForce, twoSaidOneThere);
    }
    void brokenChannel()
    {
        QFETCH(QByteArray, bytes);
        m_board->write(bytes);
        QVERIFY(
            waitFor([&] { return m_board->post(withCode(AlbiaCode), GoodBid, u"127.0.0.4"_s).status == 403; }, 3000));
        // Codes sent after the break are not taken either.
        m_board->write(codesFrame(TwoStates));
        QTest::qWait(200);
        QCOMPARE(m_board->post(withCode(BoreyaCode), GoodBid, u"127.0.0.5"_s).status, 403);
        QCOMPARE(ask(m_board->port(), "GET /board.json HTTP/1.1\r\nHost: 127.0.0.1\r\n").status, 200);
        QCOMPARE(ask(m_board->port(), "GET /s HTTP/1.1\r\nHost: 127.0.0.1\r\n").status, 200);
        const QString said = QString::fromUtf8(m_board->process.readAllStandardError());
        QCOMPARE(said.count(u"канал с пультом прерван"_s), 1);
        QVERIFY(m_board->proposals.isEmpty());
        QCOMPARE(m_board->process.state(), QProcess::Running);
        m_board->process.closeWriteChannel();
        QVERIFY(m_board->process.waitForFinished(3000));
        QCOMPARE(m_board->process.exitCode(), 0);
    }

    // A board started alone takes no proposal, and its standard output is its address alone.
    void aloneTakesNone()
    {
        BoardWithConsole alone(m_dir->path(), false);
        QVERIFY(alone.port() > 0);
        QCOMPARE(alone.post(withCode(AlbiaCode), GoodBid).status, 403);
        QCOMPARE(ask(alone.port(), stateHead(alone.port(), AlbiaCode)).status, 403);
    }

    // The desk's rules that take a minute: a block ends, the rate slides; and what it keeps is bounded.
    void deskOverTime()
    {
        QList<QByteArray> frames;
        StateDesk desk([&](const QByteArray& frame) {
            frames.append(frame);
            return true;
        });
        desk.setCodes(TwoStates);
        for (int i = 0; i < 10; ++i)
            QVERIFY(desk.admit(u"a"_s, u"x"_s, 1000).isEmpty());
        QVERIFY(desk.admit(u"a"_s, AlbiaCode, 1000).isEmpty());
        QCOMPARE(desk.admit(u"b"_s, AlbiaCode, 1000), Albia);
        QVERIFY(desk.admit(u"a"_s, AlbiaCode, 60999).isEmpty());
        QCOMPARE(desk.admit(u"a"_s, AlbiaCode, 61000), Albia);

        ProposalRequest bid;
        bid.resource = u"Жилье"_s;
        for (int i = 0; i < 20; ++i)
            QVERIFY(desk.propose(Albia, AlbiaCode, GoodBid, bid, 1000 + i).id > 0);
        QCOMPARE(desk.propose(Albia, AlbiaCode, GoodBid, bid, 60999).id, 0u);
        QVERIFY(desk.propose(Albia, AlbiaCode, GoodBid, bid, 61000).id > 0);
        QCOMPARE(frames.size(), 21);

        // Decided proposals make room; only fifty are kept, the oldest decided going first.
        for (int i = 0; i < 21; ++i)
            desk.takeStatus({std::uint32_t(i + 1), ProposalOutcome::Accepted, 0, {}});
        for (const qint64 start : {200000, 300000})
            for (int i = 0; i < 20; ++i)
                QVERIFY(desk.propose(Albia, AlbiaCode, GoodBid, bid, start + i).id > 0);
        const QJsonArray kept = desk.proposalsOf(Albia);
        QCOMPARE(kept.size(), 50);
        QCOMPARE(kept.first().toObject()[u"id"_s].toInt(), 61);
        QCOMPARE(kept.last().toObject()[u"id"_s].toInt(), 12);

        // The console's channel full: refused as busy, no id spent.
        StateDesk full([](const QByteArray&) { return false; });
        full.setCodes(TwoStates);
        const StateDesk::Outcome busy = full.propose(Albia, AlbiaCode, GoodBid, bid, 0);
        QVERIFY(busy.busy);
        QCOMPARE(busy.id, 0u);
    }

private:
    std::optional<DataDir> m_dir;
    std::optional<BoardWithConsole> m_board;
};

QTEST_GUILESS_MAIN(TestBoardProposals)

#include "tst_board_proposals.moc"
