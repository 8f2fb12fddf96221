// The network board's server, in the test's own process: the fixed routes and what every other
// request gets, the live stream and its changes, and the limits that keep hostile or slow clients from
// costing the other viewers more than their share.
#include "board/BoardServer.h"
#include "board/BoardUpdate.h"
#include "tests/support/Wait.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>
#include <memory>
#include <sys/resource.h>

using namespace birzha::board;
using testsupport::waitFor;

namespace {

struct Reply
{
    int status = 0;
    QByteArray head; // status line and headers
    QByteArray body;
    bool closed = false; // the server closed the connection
};

QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Sends raw bytes and reads one response (or the connection's end).
Reply ask(quint16 port, const QByteArray& request, bool expectBody = true, int timeoutMs = 3000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    Reply reply;
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return reply;
    socket.write(request);
    QByteArray data;
    waitFor(
        [&] {
            data += socket.readAll();
            if (socket.state() == QAbstractSocket::UnconnectedState) {
                reply.closed = true;
                return true;
            }
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const qsizetype length = headerValue(data.left(end), "Content-Length").toLongLong();
            return !expectBody || data.size() >= end + 4 + length;
        },
        timeoutMs);
    const qsizetype end = data.indexOf("\r\n\r\n");
    reply.head = end >= 0 ? data.left(end) : data;
    reply.body = end >= 0 ? data.mid(end + 4) : QByteArray();
    if (reply.head.startsWith("HTTP/1.1 "))
        reply.status = reply.head.mid(9, 3).toInt();
    return reply;
}

// A live viewer, following the stream as the page does: every message it is sent, the board after
// each, and what each message was; a change it cannot apply has it ask for the whole board.
struct Viewer
{
    QWebSocket socket;
    QList<QByteArray> received;
    QList<QJsonObject> boards;
    QList<BoardFollower::Taken> taken;
    BoardFollower follower;
    explicit Viewer(quint16 port, const QString& path = QStringLiteral("/live"))
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& message) {
            received.append(message);
            taken.append(follower.take(message));
            boards.append(follower.board());
            if (taken.last() == BoardFollower::Taken::Gap)
                socket.sendTextMessage(QStringLiteral("whole"));
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    int count(BoardFollower::Taken kind) const { return static_cast<int>(taken.count(kind)); }
};

// A snapshot of the test: its number, and padding that makes it as large as wanted. A padding of
// another letter changes with every number, so that no change is smaller than the whole.
QByteArray snapshot(int n, qsizetype padding = 0, bool paddingChanges = false)
{
    const char letter = paddingChanges ? char('a' + n % 26) : 'x';
    return QByteArray("{\"time\":\"12:00:00\",\"n\":") + QByteArray::number(n) + ",\"pad\":\"" +
           QByteArray(padding, letter) + "\"}";
}

QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A board like the real one: an array of bids, a ticker of deals and a clock.
QByteArray boardJson(const QList<int>& bids, const QList<int>& deals, const QByteArray& time = "12:00:00")
{
    QByteArray text = "{\"time\":\"" + time + "\",\"sale\":[";
    for (qsizetype i = 0; i < bids.size(); ++i)
        text += (i ? "," : "") + QByteArray("{\"number\":") + QByteArray::number(bids[i]) +
                ",\"state\":\"Государство \\\"" + QByteArray::number(bids[i] % 7) + "\\\" [1], {2}\"}";
    text += "],\"deals\":[";
    for (qsizetype i = 0; i < deals.size(); ++i)
        text += (i ? "," : "") + QByteArray("[") + QByteArray::number(deals[i]) + ",\"x\"]";
    return text + "]}";
}

QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list << i;
    return list;
}

} // namespace

class TestBoardServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<BoardServer> m_server;
    quint16 m_port = 0;
    Limits m_limits;

    void startServer(const Limits& limits)
    {
        m_limits = limits;
        m_server = std::make_unique<BoardServer>(limits);
        QVERIFY(m_server->start(QHostAddress::LocalHost, 0));
        m_port = m_server->port();
        m_server->publish(snapshot(1));
    }

private slots:
    void initTestCase()
    {
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    void init()
    {
        Limits limits;
        limits.maxConnections = 300;
        limits.httpLifetimeMs = 1500;
        limits.sendBacklogBytes = 256 * 1024;
        startServer(limits);
    }

    void cleanup()
    {
        m_server.reset();
        QTest::qWait(20);
    }

    void routes_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("withBody");

        const QByteArray end = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QTest::newRow("page") << "GET /" + end << 200 << QByteArray("text/html") << true;
        QTest::newRow("page head") << "HEAD /" + end << 200 << QByteArray("text/html") << false;
        QTest::newRow("style") << "GET /board.css" + end << 200 << QByteArray("text/css") << true;
        QTest::newRow("script") << "GET /board.js" + end << 200 << QByteArray("text/javascript") << true;
        QTest::newRow("snapshot") << "GET /board.json" + end << 200 << QByteArray("application/json") << true;
        QTest::newRow("snapshot with query")
            << "GET /board.json?x=1" + end << 200 << QByteArray("application/json") << true;
        QTest::newRow("post") << QByteArray("POST /board.json HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\nab")
                              << 405 << QByteArray("text/plain") << true;
        QTest::newRow("put") << "PUT /" + end << 405 << QByteArray("text/plain") << true;
        QTest::newRow("delete") << "DELETE /board.json" + end << 405 << QByteArray("text/plain") << true;
        QTest::newRow("options") << "OPTIONS /" + end << 405 << QByteArray("text/plain") << true;
        QTest::newRow("encoded dots") << "GET /..%2Fcena" + end << 404 << QByteArray("text/plain") << true;
        QTest::newRow("encoded dots 2") << "GET /%2e%2e/%2e%2e/etc/passwd" + end << 404 << QByteArray("text/plain")
                                        << true;
        QTest::newRow("dots") << "GET /../cena" + end << 404 << QByteArray("text/plain") << true;
        QTest::newRow("file name") << "GET /cena" + end << 404 << QByteArray("text/plain") << true;
        QTest::newRow("journal") << "GET /jurnal.csv" + end << 404 << QByteArray("text/plain") << true;
        QTest::newRow("index name") << "GET /index.html" + end << 404 << QByteArray("text/plain") << true;
        QTest::newRow("stream without upgrade") << "GET /live" + end << 426 << QByteArray("text/plain") << true;
        QTest::newRow("state page") << "GET /s" + end << 200 << QByteArray("text/html") << true;
        QTest::newRow("state style") << "GET /state.css" + end << 200 << QByteArray("text/css") << true;
        QTest::newRow("state script") << "GET /state.js" + end << 200 << QByteArray("text/javascript") << true;
        QTest::newRow("state data, no desk") << "GET /state.json" + end << 403 << QByteArray("text/plain") << true;
        QTest::newRow("proposal by GET") << "GET /proposal" + end << 405 << QByteArray("text/plain") << true;
        QTest::newRow("proposal, no desk")
            << QByteArray("POST /proposal HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1\r\n"
                          "Content-Type: application/json\r\nX-Code: aaaaaaaaaaaaaaaaaaaaaaaaaa\r\nContent-Length: "
                          "2\r\n\r\n{}")
            << 403 << QByteArray("text/plain") << true;
    }

    void routes()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(bool, withBody);
        const Reply reply = ask(m_port, request, withBody);
        QCOMPARE(reply.status, status);
        QVERIFY2(headerValue(reply.head, "Content-Type").startsWith(type), reply.head.constData());
        const qsizetype length = headerValue(reply.head, "Content-Length").toLongLong();
        if (withBody) {
            QCOMPARE(reply.body.size(), length);
        } else {
            QVERIFY(length > 0);
            QVERIFY(reply.body.isEmpty());
        }
        // Every answer forbids other origins' scripts and styles.
        const QByteArray policy = headerValue(reply.head, "Content-Security-Policy");
        QVERIFY(policy.contains("script-src 'self'"));
        QVERIFY(policy.contains("default-src 'none'"));
        QCOMPARE(headerValue(reply.head, "X-Content-Type-Options"), QByteArray("nosniff"));
        if (request.startsWith("GET /board.json"))
            QCOMPARE(reply.body, snapshot(1));
        if (status != 200)
            QCOMPARE(headerValue(reply.head, "Connection"), QByteArray("close"));
    }

    // The page is served, and the stream upgraded, only for a Host that names this machine and from
    // the page's own origin or none: another site's name (DNS rebinding) or page is refused.
    void hostAndOrigin_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("upgradeStatus");
        // The server's port is known only once it runs: "PORT" stands for it.
        const QByteArray port = "PORT";
        QTest::newRow("address and port") << "127.0.0.1:" + port << QByteArray() << 200 << 101;
        QTest::newRow("address alone") << QByteArray("127.0.0.1") << QByteArray() << 200 << 101;
        QTest::newRow("localhost") << "LocalHost:" + port << QByteArray() << 200 << 101;
        QTest::newRow("ipv6 loopback") << "[::1]:" + port << QByteArray() << 200 << 101;
        QTest::newRow("machine's name") << QHostInfo::localHostName().toUtf8() << QByteArray() << 200 << 101;
        QTest::newRow("own origin") << "127.0.0.1:" + port << "http://127.0.0.1:" + port << 200 << 101;
        QTest::newRow("another site's name") << "board.example.com:" + port << QByteArray() << 400 << 400;
        QTest::newRow("another site's name, own origin")
            << "board.example.com:" + port << "http://board.example.com:" + port << 400 << 400;
        QTest::newRow("another port") << QByteArray("127.0.0.1:1") << QByteArray() << 400 << 400;
        QTest::newRow("no host") << QByteArray() << QByteArray() << 400 << 400;
        QTest::newRow("another site's page") << "127.0.0.1:" + port << QByteArray("http://evil.example") << 403 << 403;
        QTest::newRow("another port's page") << "127.0.0.1:" + port << QByteArray("http://127.0.0.1:1") << 403 << 403;
        QTest::newRow("a page of no site") << "127.0.0.1:" + port << QByteArray("null") << 403 << 403;
    }

    void hostAndOrigin()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, origin);
        QFETCH(int, status);
        QFETCH(int, upgradeStatus);
        host.replace("PORT", QByteArray::number(m_port));
        origin.replace("PORT", QByteArray::number(m_port));
        QByteArray fields;
        if (!host.isEmpty())
            fields += "Host: " + host + "\r\n";
        if (!origin.isEmpty())
            fields += "Origin: " + origin + "\r\n";
        const Reply page = ask(m_port, "GET /board.json HTTP/1.1\r\n" + fields + "\r\n");
        QCOMPARE(page.status, status);
        if (status == 200)
            QCOMPARE(page.body, snapshot(1));
        const Reply upgrade =
            ask(m_port,
                "GET /live HTTP/1.1\r\n" + fields +
                    "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                false);
        QCOMPARE(upgrade.status, upgradeStatus);
        QVERIFY(waitFor([&] { return m_server->viewers() == (upgradeStatus == 101 ? 1 : 0); }, 2000));
    }

    // The stream sends the whole board on connecting, then what each new snapshot changed; the same
    // snapshot twice is no update. A change costs its own bytes, not the board's.
    void liveStream()
    {
        const qsizetype padding = 20000;
        m_server->publish(snapshot(1, padding));
        Viewer viewer(m_port);
        QVERIFY(waitFor([&] { return viewer.received.size() == 1; }, 3000));
        QCOMPARE(viewer.taken.first(), BoardFollower::Taken::Whole);
        QCOMPARE(viewer.boards.first(), object(snapshot(1, padding)));
        m_server->publish(snapshot(2, padding));
        m_server->publish(snapshot(2, padding));
        m_server->publish(snapshot(3, padding));
        QVERIFY(waitFor([&] { return viewer.received.size() == 3; }, 3000));
        QTest::qWait(100);
        QCOMPARE(viewer.boards, (QList<QJsonObject>{object(snapshot(1, padding)), object(snapshot(2, padding)),
                                                    object(snapshot(3, padding))}));
        QCOMPARE(viewer.taken, (QList<BoardFollower::Taken>{BoardFollower::Taken::Whole, BoardFollower::Taken::Change,
                                                            BoardFollower::Taken::Change}));
        QVERIFY2(viewer.received.last().size() < 100, viewer.received.last().constData());
        QVERIFY(viewer.received.first().size() > padding);
        QCOMPARE(m_server->viewers(), 1);
    }

    // A change applied to the board before gives exactly the board after: each is compared with the
    // new board read whole. Elements are told apart by their bytes, so quotes, brackets and commas inside
    // strings are part of an element, never its end.
    void changes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("small"); // the change is under a tenth of the whole

        const QList<int> bids = range(1, 100);
        const QList<int> deals = range(1, 20);
        QList<int> withdrawn = bids;
        withdrawn.removeAt(49);
        QList<int> newDeal = deals;
        newDeal.prepend(0);
        newDeal.removeLast();
        QList<int> several = bids;
        several.removeAt(80);
        several.removeAt(10);
        several.insert(30, 1000);
        several << 101 << 102;
        QList<int> moved = bids;
        moved.move(0, 99);
        QTest::newRow("bid posted") << boardJson(bids, deals) << boardJson(bids + QList<int>{101}, deals) << true;
        QTest::newRow("bid withdrawn") << boardJson(bids, deals) << boardJson(withdrawn, deals) << true;
        QTest::newRow("first and last withdrawn")
            << boardJson(bids, deals) << boardJson(bids.mid(1, 98), deals) << true;
        QTest::newRow("deal on the ticker, the oldest off")
            << boardJson(bids, deals) << boardJson(bids, newDeal) << true;
        QTest::newRow("clock only") << boardJson(bids, deals) << boardJson(bids, deals, "12:00:01") << true;
        QTest::newRow("several at once") << boardJson(bids, deals) << boardJson(several, deals) << true;
        QTest::newRow("one moved to the end") << boardJson(bids, deals) << boardJson(moved, deals) << true;
        QTest::newRow("board emptied") << boardJson(bids, deals) << boardJson({}, deals) << false;
        QTest::newRow("board filled") << boardJson({}, deals) << boardJson(bids, deals) << false;
        QTest::newRow("every bid another") << boardJson(bids, deals) << boardJson(range(201, 300), deals) << false;
        QTest::newRow("repeated elements") << QByteArray("{\"a\":[1,2,1,1,\"1\",[1],{\"1\":1}]}")
                                           << QByteArray("{\"a\":[2,1,1,[1],1,{\"1\":1},\"1\"]}") << false;
        QTest::newRow("members come and go") << QByteArray("{\"a\":1,\"b\":[1,2],\"c\":\"x\"}")
                                             << QByteArray("{\"b\":[1,2],\"c\":{\"y\":[]},\"d\":null}") << false;
        QTest::newRow("an array becomes a number") << QByteArray("{\"a\":[1,2]}") << QByteArray("{\"a\":3}") << false;
        QTest::newRow("spaces around everything") << QByteArray(" { \"a\" : [ 1 , \"x, ]\" , [ 2 ] ] , \"b\" : true } ")
                                                  << QByteArray("{\"a\":[1,\"x, ]\",[2],4],\"b\":true}") << false;
    }

    void changes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, small);
        const std::optional<JsonCut> from = cutObject(before);
        const std::optional<JsonCut> to = cutObject(after);
        QVERIFY(from && to);
        const QByteArray change = changeMessage(*from, *to, 8);
        BoardFollower follower;
        QCOMPARE(follower.take(wholeMessage(before, 7)), BoardFollower::Taken::Whole);
        QCOMPARE(follower.board(), object(before));
        if (small)
            QVERIFY2(change.size() * 10 < after.size(), change.constData());
        if (change.isEmpty()) {
            // No smaller than the whole: the whole board goes instead.
            QVERIFY(!small);
            QCOMPARE(follower.take(wholeMessage(after, 8)), BoardFollower::Taken::Whole);
        } else {
            QCOMPARE(follower.take(change), BoardFollower::Taken::Change);
        }
        QCOMPARE(follower.board(), object(after));
        QCOMPARE(follower.version(), quint64(8));
        // A change to another version is a gap, and leaves the board as it was.
        BoardFollower behind;
        behind.take(wholeMessage(before, 6));
        if (!change.isEmpty())
            QCOMPARE(behind.take(change), BoardFollower::Taken::Gap);
        QCOMPARE(behind.board(), object(before));
    }

    // Random arrays and random edits of them: every change applied gives the new array.
    void randomChanges()
    {
        QRandomGenerator random(20261218);
        for (int round = 0; round < 500; ++round) {
            QJsonArray before;
            const int size = static_cast<int>(random.bounded(30));
            for (int i = 0; i < size; ++i)
                before.append(static_cast<int>(random.bounded(8)));
            QJsonArray after = before;
            const int edits = static_cast<int>(random.bounded(6));
            for (int e = 0; e < edits; ++e) {
                const auto at = static_cast<qsizetype>(random.bounded(static_cast<int>(after.size()) + 1));
                if (random.bounded(2) && at < after.size())
                    after.removeAt(at);
                else
                    after.insert(at, static_cast<int>(random.bounded(12)));
            }
            const QByteArray a = QJsonDocument(QJsonObject{{QStringLiteral("a"), before}}).toJson();
            const QByteArray b = QJsonDocument(QJsonObject{{QStringLiteral("a"), after}}).toJson();
            BoardFollower follower;
            follower.take(wholeMessage(a, 1));
            const QByteArray change = changeMessage(*cutObject(a), *cutObject(b), 2);
            if (change.isEmpty())
                continue;
            QCOMPARE(follower.take(change), BoardFollower::Taken::Change);
            QVERIFY2(follower.board() == object(b), (a + " -> " + b + ": " + change).constData());
        }
    }

    // Text that is no JSON object is never cut; the server then sends it whole every time.
    void notAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("unclosed") << QByteArray("{\"a\":[1,2}");
        QTest::newRow("unclosed string") << QByteArray("{\"a\":\"x}");
        QTest::newRow("crossed brackets") << QByteArray("{\"a\":[{\"b\":1]}]}");
        QTest::newRow("trailing") << QByteArray("{\"a\":1} x");
        QTest::newRow("repeated name") << QByteArray("{\"a\":1,\"a\":2}");
        QTest::newRow("no value") << QByteArray("{\"a\":}");
        QTest::newRow("empty") << QByteArray();
    }
    void notAnObject()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!cutObject(text));
    }

    // A viewer that fell behind, whose unsent update a newer one replaced, gets the whole board next,
    // never a change it could not apply; it and a viewer that comes late end with exactly the server's
    // board, as /board.json gives it afresh.
    void missedUpdatesEndWithTheBoard()
    {
        const qsizetype padding = 100 * 1024;
        Viewer reader(m_port);
        Viewer stalled(m_port);
        QVERIFY(waitFor([&] { return reader.received.size() == 1 && stalled.received.size() == 1; }, 3000));
        stalled.socket.setReadBufferSize(1);
        // Large updates until the stalled viewer's output waits in the server, then small ones that
        // overtake one another there.
        int n = 2;
        QVERIFY(waitFor(
            [&] {
                m_server->publish(snapshot(n++, padding, true));
                return m_server->waitingViewers() == 1;
            },
            10000, 5));
        for (int k = 0; k < 5; ++k)
            m_server->publish(snapshot(n++, padding));
        QCOMPARE(m_server->waitingViewers(), 1);
        QVERIFY(waitFor([&] { return reader.boards.size() == n - 1 && reader.follower.version() == quint64(n - 1); },
                        5000));
        QVERIFY2(stalled.received.size() < n - 1, QByteArray::number(stalled.received.size()).constData());
        stalled.socket.setReadBufferSize(0);
        QTest::qWait(50);
        stalled.socket.flush();
        Viewer late(m_port);
        const Reply fresh = ask(m_port, "GET /board.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(fresh.status, 200);
        for (Viewer* viewer : {&reader, &stalled, &late}) {
            QVERIFY(waitFor([&] { return viewer->follower.version() == m_server->version(); }, 5000));
            QCOMPARE(viewer->follower.board(), object(fresh.body));
            QCOMPARE(viewer->count(BoardFollower::Taken::Gap), 0);
            QCOMPARE(viewer->count(BoardFollower::Taken::Invalid), 0);
        }
        QCOMPARE(m_server->viewers(), 3);
        // The stalled viewer had the whole board again once it read.
        QVERIFY(stalled.count(BoardFollower::Taken::Whole) >= 2);
    }

    // A viewer that asks for the whole board gets it once for each version, whatever it asks.
    void wholeOnRequest()
    {
        // Large enough that a change is smaller than the whole board.
        const qsizetype padding = 1000;
        m_server->publish(snapshot(1, padding));
        Viewer viewer(m_port);
        QVERIFY(waitFor([&] { return viewer.received.size() == 1; }, 3000));
        m_server->publish(snapshot(2, padding));
        QVERIFY(waitFor([&] { return viewer.received.size() == 2; }, 3000));
        QCOMPARE(viewer.taken.last(), BoardFollower::Taken::Change);
        for (int k = 0; k < 20; ++k)
            viewer.socket.sendTextMessage(QStringLiteral("whole"));
        viewer.socket.sendTextMessage(QStringLiteral("something else"));
        QVERIFY(waitFor([&] { return viewer.received.size() == 3; }, 3000));
        QTest::qWait(200);
        QCOMPARE(viewer.received.size(), 3);
        QCOMPARE(viewer.taken.last(), BoardFollower::Taken::Whole);
        QCOMPARE(viewer.boards.last(), object(snapshot(2, padding)));
        m_server->publish(snapshot(3, padding));
        QVERIFY(waitFor([&] { return viewer.received.size() == 4; }, 3000));
        QCOMPARE(viewer.taken.last(), BoardFollower::Taken::Change);
        QCOMPARE(viewer.boards.last(), object(snapshot(3, padding)));
    }

    // An upgrade to any other path is closed before it is sent anything.
    void streamOnlyAtItsPath()
    {
        Viewer wrong(m_port, QStringLiteral("/board.json"));
        Viewer other(m_port, QStringLiteral("/live/../x"));
        Viewer right(m_port);
        QVERIFY(waitFor([&] { return right.received.size() == 1; }, 3000));
        QVERIFY(waitFor(
            [&] {
                return wrong.socket.state() == QAbstractSocket::UnconnectedState &&
                       other.socket.state() == QAbstractSocket::UnconnectedState;
            },
            3000));
        QVERIFY(wrong.received.isEmpty());
        QVERIFY(other.received.isEmpty());
        QCOMPARE(m_server->viewers(), 1);
    }

    // Hostile clients are answered or closed, and a viewer connected all along still gets every update.
    void hostileClients_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("copies");
        QTest::newRow("oversized header")
            << "GET / HTTP/1.1\r\nHost: a\r\nX-Pad: " + QByteArray(200 * 1024, 'a') + "\r\n\r\n"
            << 1;
        QTest::newRow("header without end")
            << "GET / HTTP/1.1\r\nHost: a\r\nX-Pad: " + QByteArray(100 * 1024, 'a') << 1;
        QTest::newRow("sent halfway, left open") << QByteArray("GET /board.json HTTP/1.1\r\nHo") << 20;
        QTest::newRow("upgrade sent halfway")
            << QByteArray("GET /live HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\n") << 20;
        QTest::newRow("not http") << QByteArrayLiteral("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 garbage\r\n\r\n")
                                  << 5;
        QTest::newRow("body on a get") << "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000\r\n\r\n" +
                                              QByteArray(64 * 1024, 'b')
                                       << 1;
    }

    void hostileClients()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, copies);
        Viewer viewer(m_port);
        QVERIFY(waitFor([&] { return viewer.received.size() == 1; }, 3000));
        std::vector<std::unique_ptr<QTcpSocket>> hostile;
        for (int i = 0; i < copies; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            hostile.push_back(std::move(socket));
        }
        QVERIFY(waitFor(
            [&] {
                return std::all_of(hostile.begin(), hostile.end(),
                                   [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
            },
            3000));
        for (auto& socket : hostile)
            socket->write(request);
        m_server->publish(snapshot(2));
        QVERIFY(waitFor([&] { return viewer.received.size() == 2; }, 1000));
        // Each is closed by the server within its lifetime, whatever it sent.
        QVERIFY(waitFor(
            [&] {
                return std::all_of(hostile.begin(), hostile.end(), [](const auto& s) {
                    s->readAll();
                    return s->state() == QAbstractSocket::UnconnectedState;
                });
            },
            m_limits.httpLifetimeMs + 2000));
        m_server->publish(snapshot(3));
        QVERIFY(waitFor([&] { return viewer.received.size() == 3; }, 1000));
        QCOMPARE(viewer.boards.last(), object(snapshot(3)));
        QVERIFY(waitFor([&] { return m_server->openConnections() == 1; }, 4000));
    }

    // A thousand connections at once: the server never holds more than its cap, the viewer keeps its
    // updates, the page is still served once they have gone.
    void thousandConnections()
    {
        Viewer viewer(m_port);
        QVERIFY(waitFor([&] { return viewer.received.size() == 1; }, 3000));
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 1000; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            crowd.push_back(std::move(socket));
        }
        int most = 0;
        for (int round = 0; round < 40; ++round) {
            QTest::qWait(10);
            most = std::max(most, m_server->openConnections());
            if (round == 10)
                m_server->publish(snapshot(2));
        }
        QVERIFY2(most <= m_limits.maxConnections, QByteArray::number(most).constData());
        QVERIFY(waitFor([&] { return viewer.received.size() == 2; }, 1000));
        QVERIFY(waitFor([&] { return m_server->openConnections() == 1; }, m_limits.httpLifetimeMs + 3000));
        crowd.clear();
        const Reply reply = ask(m_port, "GET /board.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, snapshot(2));
    }

    // A viewer that does not read is dropped once its unsent updates pass its share; the others keep up.
    void slowViewerIsDropped()
    {
        Viewer reader(m_port);
        QVERIFY(waitFor([&] { return reader.received.size() == 1; }, 3000));
        Viewer stalled(m_port);
        QVERIFY(waitFor([&] { return stalled.received.size() == 1; }, 3000));
        // Qt stops taking bytes from the system once its buffer holds this much: the kernel's buffers
        // fill, and the server's backlog for this viewer grows.
        stalled.socket.setReadBufferSize(1);
        QCOMPARE(m_server->viewers(), 2);
        int n = 2;
        QVERIFY(waitFor(
            [&] {
                m_server->publish(snapshot(n++, 200 * 1024, true));
                return m_server->viewers() == 1;
            },
            20000));
        QVERIFY(waitFor([&] { return reader.follower.version() == m_server->version(); }, 5000));
        QCOMPARE(reader.boards.last(), object(snapshot(n - 1, 200 * 1024, true)));
    }
};

QTEST_GUILESS_MAIN(TestBoardServer)
#include "tst_board_server.moc"
