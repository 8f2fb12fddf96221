// The network board as a program: it follows the folder's journal and prices within half a second,
// never writes to the folder or finishes a pending change of several files, and ends with the
// program that started it, even one killed by SIGKILL: a stand-in parent, and the real console, which
// finds the board of its own build.
#include "board/BoardUpdate.h"
#include "core/journal/Journal.h"
#include "tests/support/BoardClient.h"
#include "tests/support/Builders.h"
#include "tests/support/Console.h"
#include "tests/support/DataDir.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace birzha;
using namespace Qt::StringLiterals;
using birzha::board::BoardFollower;
using testsupport::DataDir;
using testsupport::waitFor;

namespace {

// Every entry of the folder with its size, times and inode: what any write would change.
QStringList folderState(const QString& path)
{
    QStringList entries;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString file = it.next();
        struct stat info = {};
        ::lstat(QFile::encodeName(file).constData(), &info);
        entries << u"%1 %2 %3 %4.%5 %6.%7"_s.arg(QFileInfo(file).fileName())
                       .arg(info.st_ino)
                       .arg(info.st_size)
                       .arg(info.st_mtim.tv_sec)
                       .arg(info.st_mtim.tv_nsec)
                       .arg(info.st_ctim.tv_sec)
                       .arg(info.st_ctim.tv_nsec);
    }
    struct stat folder = {};
    ::stat(QFile::encodeName(path).constData(), &folder);
    entries << u". %1.%2"_s.arg(folder.st_mtim.tv_sec).arg(folder.st_mtim.tv_nsec);
    entries.sort();
    return entries;
}

bool alive(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Whether a program may listen on the loopback port: false while another one listens there.
bool portFree(quint16 port)
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, port);
}

quint16 freeLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Whether a network board answers on the loopback port: its snapshot at /board.json.
bool boardAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(500))
        return false;
    socket.write("GET /board.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    const QDeadlineTimer deadline(2000);
    while (!answer.contains("\"resources\"") && !deadline.hasExpired() &&
           (socket.bytesAvailable() > 0 || socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))))
        answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200") && answer.contains("\"resources\"");
}

// The board as /board.json gives it now, asked from an address of its own (127.0.0.1 may hold its cap).
QJsonObject freshBoard(quint16 port)
{
    QTcpSocket socket;
    socket.bind(QHostAddress(u"127.0.0.5"_s));
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET /board.json HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    QByteArray answer;
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState &&
           (socket.bytesAvailable() > 0 || socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))))
        answer += socket.readAll();
    answer += socket.readAll();
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

// The console on the folder with the network board remembered as on, at 127.0.0.1:port.
struct ConsoleWithBoard
{
    ConsoleWithBoard(const QString& folder, const QString& configHome, quint16 port)
    {
        QDir(configHome).mkpath(u"birzha"_s);
        QFile settings(configHome + u"/birzha/windows.conf"_s);
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write("board.network=on\nboard.address=127.0.0.1\nboard.port=" + QByteArray::number(port) + '\n') <
                0)
            qFatal("cannot write the console's settings");
        settings.close();
        QProcessEnvironment environment = testsupport::offscreenEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
        console.emplace(folder, environment);
    }
    std::optional<testsupport::Console> console;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// The most memory a process has held (its peak resident size), in KiB.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A WebSocket client written out by hand, so that it can come from another loopback address, give any
// Host and Origin, and stop reading. It reads the server's answer and then its (unmasked) messages, and
// follows the board they bring as the page does.
class RawViewer
{
public:
    RawViewer(quint16 port, const QHostAddress& from, const QByteArray& host, const QByteArray& origin = {})
    {
        QObject::connect(&socket, &QTcpSocket::connected, [this, host, origin] {
            QByteArray request = "GET /live HTTP/1.1\r\nHost: " + host +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
            if (!origin.isEmpty())
                request += "Origin: " + origin + "\r\n";
            socket.write(request + "\r\n");
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { take(); });
        socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // From now on nothing more is read: the system's buffers fill and the server's output waits.
    void stopReading()
    {
        reading = false;
        socket.setReadBufferSize(1);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1);
    }
    // Reads again what waited.
    void resumeReading()
    {
        reading = true;
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        socket.setReadBufferSize(0);
        take();
    }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    QTcpSocket socket;
    int status = 0;
    QList<QByteArray> messages;
    BoardFollower follower;
    int unfollowed = 0; // messages that were a gap or no message of the stream
    qint64 lastAt = 0;  // ms on the suite's clock
    bool reading = true;
    static inline QElapsedTimer clock;

private:
    void take()
    {
        if (!reading)
            return;
        data += socket.readAll();
        if (status == 0) {
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            status = data.mid(9, 3).toInt();
            data.remove(0, end + 4);
        }
        while (status == 101 && data.size() >= 2) {
            quint64 length = quint8(data[1]) & 0x7f;
            qsizetype head = 2;
            if (length >= 126) {
                const int bytes = length == 126 ? 2 : 8;
                if (data.size() < 2 + bytes)
                    return;
                length = 0;
                for (int i = 0; i < bytes; ++i)
                    length = (length << 8) | quint8(data[2 + i]);
                head += bytes;
            }
            if (quint64(data.size()) < head + length)
                return;
            if ((quint8(data[0]) & 0x0f) == 0x2) {
                messages.append(data.mid(head, qsizetype(length)));
                const BoardFollower::Taken taken = follower.take(messages.last());
                if (taken != BoardFollower::Taken::Whole && taken != BoardFollower::Taken::Change)
                    ++unfollowed;
                lastAt = clock.elapsed();
            }
            data.remove(0, head + qsizetype(length));
        }
    }
    QByteArray data;
};

// A busy game's boards: the snapshot every viewer is sent is tens of kilobytes.
void fillBoards(const QString& journal, int bids)
{
    std::vector<JournalEvent> events{consoleEvent(EventKind::Started)};
    for (int i = 1; i <= bids; ++i) {
        const zayavka posted = testsupport::bid(u"Государство %1"_s.arg(i % 30), resourceName(1 + i % 11), i, 10.5 * i,
                                                (i + 1) / 2, u"12:00:00"_s);
        events.push_back(bidEvent(EventKind::BidPosted, i % 2 ? Board::Sell : Board::Buy, posted));
    }
    testsupport::appendJournal(journal, events);
}

} // namespace

class TestBoardProgram : public QObject
{
    Q_OBJECT

private slots:
    void followsFolderReadOnly()
    {
        DataDir dir;
        dir.writeSampleFiles();
        const QString journal = dir.path() + u"/jurnal.csv"_s;
        testsupport::appendJournal(journal, {consoleEvent(EventKind::Started)});
        // A change of several files that a crash interrupted: the console finishes it, never the board.
        dir.write(u".birzha-intent"_s, "cena\n.cena.1-0000abcd.tmp\n");
        dir.write(u".cena.1-0000abcd.tmp"_s, testsupport::fileLines(testsupport::resourceLines(7)));

        QProcess board;
        const QUrl page = testsupport::startBoard(board, QStringLiteral(BIRZHA_BOARD), dir.path());
        QVERIFY2(page.isValid() && page.port() > 0, board.readAllStandardError().constData());

        QList<QJsonObject> updates;
        QWebSocket live;
        BoardFollower follower;
        connect(&live, &QWebSocket::binaryMessageReceived, [&](const QByteArray& message) {
            const BoardFollower::Taken taken = follower.take(message);
            QVERIFY(taken == BoardFollower::Taken::Whole || taken == BoardFollower::Taken::Change);
            updates.append(follower.board());
        });
        live.open(testsupport::liveAddress(page.port()));
        QVERIFY(waitFor([&] { return updates.size() == 1; }, 3000));
        QCOMPARE(updates.last()[u"resources"_s].toArray()[0].toObject()[u"price"_s].toDouble(), 10.0);
        QVERIFY(updates.last()[u"sale"_s].toArray().isEmpty());

        // A bid posted: the viewer has it within half a second of the journal line.
        const zayavka posted =
            testsupport::bid(u"<img src=x onerror=alert(1)>"_s, resourceName(3), 5, 250, 1, u"12:00:00"_s);
        testsupport::appendJournal(journal, {bidEvent(EventKind::BidPosted, Board::Sell, posted)});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitFor([&] { return !updates.last()[u"sale"_s].toArray().isEmpty(); }, 1000));
        QVERIFY2(clock.elapsed() < 500, QByteArray::number(clock.elapsed()).constData());
        QCOMPARE(updates.last()[u"sale"_s].toArray()[0].toObject()[u"state"_s].toString(), posted.state);

        // An order completed: the new price in "cena" and the deal.
        zak order;
        order.number = 1;
        order.time = u"12:01:00"_s;
        order.state = u"Борея"_s;
        order.operation = purchaseOperation(1);
        order.quantity = 10;
        order.price = 100;
        order.paymentOrder = u"77"_s;
        JournalEvent completed = orderEvent(EventKind::OrderCompleted, order);
        completed.oldValue = 10;
        completed.newValue = 13;
        QStringList prices = testsupport::resourceLines(10);
        prices[0] = u"13"_s;
        dir.writeLines(u"cena.new"_s, prices);
        QCOMPARE(::rename(QFile::encodeName(dir.path() + u"/cena.new"_s).constData(),
                          QFile::encodeName(dir.path() + u"/cena"_s).constData()),
                 0);
        testsupport::appendJournal(journal, {completed});
        clock.restart();
        QVERIFY(waitFor(
            [&] {
                const QJsonObject last = updates.last();
                return last[u"resources"_s].toArray()[0].toObject()[u"price"_s].toDouble() == 13.0 &&
                       !last[u"deals"_s].toArray().isEmpty();
            },
            1000));
        QVERIFY2(clock.elapsed() < 500, QByteArray::number(clock.elapsed()).constData());
        const QJsonObject resource = updates.last()[u"resources"_s].toArray()[0].toObject();
        QCOMPARE(resource[u"start"_s].toDouble(), 10.0);
        // Never the payment order or anything else of the order book.
        QVERIFY(!QJsonDocument(updates.last()).toJson().contains("77"));

        // Nothing in the folder changes while the board follows it.
        const QStringList before = folderState(dir.path());
        QTest::qWait(600);
        QCOMPARE(folderState(dir.path()), before);
        QVERIFY(dir.exists(u".birzha-intent"_s));
        board.kill();
        board.waitForFinished(3000);
    }

    // Hostile clients come while a viewer follows a busy board updated every half second: it still has
    // each update within half a second, and the server's memory stays under its bound.
    void hostileViewers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("never reading") << u"never reading"_s << 300;
        QTest::newRow("one address, 4000 connections") << u"one address"_s << 4000;
        QTest::newRow("pipelined, 50 requests") << u"pipelined"_s << 50;
        QTest::newRow("pipelined, 500 requests") << u"pipelined"_s << 500;
        QTest::newRow("another site's page") << u"foreign origin"_s << 200;
        QTest::newRow("another site's name") << u"foreign host"_s << 200;
    }

    void hostileViewers()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        QVERIFY2(files.rlim_cur > rlim_t(count) + 200, "too few descriptors for this case");
        RawViewer::clock.start();

        DataDir dir;
        dir.writeSampleFiles();
        const QString journal = dir.path() + u"/jurnal.csv"_s;
        fillBoards(journal, 200);
        QProcess board;
        const QUrl page = testsupport::startBoard(board, QStringLiteral(BIRZHA_BOARD), dir.path());
        QVERIFY2(page.isValid() && page.port() > 0, board.readAllStandardError().constData());
        const auto stop = qScopeGuard([&] {
            board.kill();
            board.waitForFinished(3000);
        });
        const auto port = static_cast<quint16>(page.port());
        const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
        const QHostAddress other(u"127.0.0.2"_s);

        RawViewer viewer(port, other, host);
        QVERIFY(waitFor([&] { return viewer.messages.size() == 1; }, 3000));
        QVERIFY2(viewer.messages.first().size() > 20000,
                 QByteArray::number(viewer.messages.first().size()).constData());
        const qint64 before = peakResidentKiB(board.processId());

        std::vector<std::unique_ptr<RawViewer>> viewers;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::vector<QByteArray> replies;
        if (kind == "never reading"_L1 || kind == "one address"_L1 || kind == "foreign origin"_L1 ||
            kind == "foreign host"_L1) {
            const QByteArray origin = kind == "foreign origin"_L1 ? "http://board.example.com" : "";
            const QByteArray name = kind == "foreign host"_L1 ? "board.example.com:" + QByteArray::number(port) : host;
            for (int i = 0; i < count; ++i) {
                // Never-reading viewers each from an address of its own, like phones on a Wi-Fi (127.1.x.y).
                const QHostAddress from = kind == "never reading"_L1 ? QHostAddress(quint32(0x7f010001 + i))
                                                                     : QHostAddress(QHostAddress::LocalHost);
                viewers.push_back(std::make_unique<RawViewer>(port, from, name, origin));
                if (i % 100 == 99)
                    QTest::qWait(5); // the connections come as fast as the event loop lets them
            }
            QVERIFY(waitFor(
                [&] {
                    return std::all_of(viewers.begin(), viewers.end(),
                                       [](const auto& v) { return v->status != 0 || v->closed(); });
                },
                30000));
            if (kind == "never reading"_L1) {
                for (auto& v : viewers) {
                    QCOMPARE(v->status, 101);
                    v->stopReading();
                }
            }
        } else {
            QByteArray requests;
            for (int i = 0; i < count; ++i)
                requests += "GET /board.json HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
            for (int i = 0; i < 20; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                QTcpSocket* raw = socket.get();
                QObject::connect(raw, &QTcpSocket::connected, raw, [raw, requests] { raw->write(requests); });
                socket->connectToHost(QHostAddress::LocalHost, port);
                sockets.push_back(std::move(socket));
            }
            replies.resize(sockets.size());
        }

        // Eight updates, half a second apart: the viewer has each within half a second of the append.
        for (int update = 0; update < 8; ++update) {
            const qsizetype had = viewer.messages.size();
            // The sale board holds 1..100.
            const zayavka posted =
                testsupport::bid(u"Борея"_s, resourceName(1), 1 + update, 99, 101 + update, u"12:30:00"_s);
            const qint64 appended = RawViewer::clock.elapsed();
            testsupport::appendJournal(journal, {bidEvent(EventKind::BidPosted, Board::Sell, posted)});
            QVERIFY2(waitFor([&] { return viewer.messages.size() > had; }, 2000), qPrintable(kind));
            const qint64 took = viewer.lastAt - appended;
            QVERIFY2(took <= 500, qPrintable(u"update %1 took %2 ms"_s.arg(update).arg(took)));
            for (std::size_t i = 0; i < sockets.size(); ++i)
                replies[i] += sockets[i]->readAll();
            QTest::qWait(int(500 - std::min<qint64>(500, RawViewer::clock.elapsed() - appended)));
        }
        QVERIFY(viewer.messages.last().contains("Борея"));
        // The viewer had each update as a change, far smaller than the board; it and one that comes now
        // have exactly the board /board.json gives afresh.
        QCOMPARE(viewer.unfollowed, 0);
        QVERIFY2(viewer.messages.last().size() * 10 < viewer.messages.first().size(),
                 QByteArray::number(viewer.messages.last().size()).constData());
        RawViewer newcomer(port, QHostAddress(u"127.0.0.4"_s), host);
        QVERIFY(waitFor([&] { return newcomer.messages.size() == 1; }, 3000));
        const QJsonObject fresh = freshBoard(port);
        QVERIFY(fresh.contains(u"sale"_s));
        QCOMPARE(viewer.follower.board(), fresh);
        QCOMPARE(newcomer.follower.board(), fresh);

        const qint64 peak = peakResidentKiB(board.processId());
        qInfo("%s x%d: the server's peak resident memory %lld KiB (%lld KiB before)", qPrintable(kind), count, peak,
              before);
        QVERIFY2(peak < 150 * 1024, QByteArray::number(peak).constData());

        if (kind == "never reading"_L1 && !UnderAddressSanitizer) {
            // Each holds at most one update in the server, however many were published. (Under the address
            // sanitizer every block carries its guard zones and freed blocks wait in its quarantine, so the
            // resident size says nothing of what the server holds: the plain build checks it.)
            QVERIFY2(peak - before < count * 100,
                     (QByteArray::number((peak - before) / count) + " KiB per viewer").constData());
        }
        if (kind == "one address"_L1) {
            // One address holds no more than its share; another is served all along, and anew.
            const auto held = std::count_if(viewers.begin(), viewers.end(), [](const auto& v) { return v->open(); });
            QVERIFY2(held <= 64, QByteArray::number(held).constData());
            QVERIFY(held >= 32);
            RawViewer late(port, QHostAddress(u"127.0.0.3"_s), host);
            QVERIFY(waitFor([&] { return late.messages.size() == 1; }, 3000));
            QCOMPARE(late.status, 101);
        } else if (kind.startsWith("foreign"_L1)) {
            const int refused = kind == "foreign origin"_L1 ? 403 : 400;
            // Each is refused with that status, or closed unanswered once its address holds its share.
            int answered = 0;
            for (const auto& v : viewers) {
                QVERIFY(v->status == refused || (v->status == 0 && v->closed()));
                QVERIFY(v->messages.isEmpty());
                answered += v->status == refused ? 1 : 0;
            }
            QVERIFY2(answered >= 64, QByteArray::number(answered).constData());
        } else {
            // Each connection has one whole answer with the snapshot, and then its end: never a cut one.
            QVERIFY(waitFor(
                [&] {
                    for (std::size_t i = 0; i < sockets.size(); ++i)
                        replies[i] += sockets[i]->readAll();
                    return std::all_of(sockets.begin(), sockets.end(),
                                       [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
                },
                5000));
            for (const QByteArray& reply : replies) {
                const qsizetype end = reply.indexOf("\r\n\r\n");
                QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.left(200).constData());
                QVERIFY(reply.left(end).toLower().contains("connection: close"));
                const qsizetype at = reply.toLower().indexOf("content-length: ") + 16;
                const qsizetype length = reply.mid(at, reply.indexOf('\r', at) - at).toLongLong();
                QCOMPARE(reply.size(), end + 4 + length);
                QVERIFY(QJsonDocument::fromJson(reply.mid(end + 4)).isObject());
            }
        }
    }

    // A viewer that stops reading while updates come, then reads again, and one that comes late, end
    // with exactly the board /board.json gives afresh.
    void behindAndLateViewersEndWithTheBoard()
    {
        DataDir dir;
        dir.writeSampleFiles();
        const QString journal = dir.path() + u"/jurnal.csv"_s;
        fillBoards(journal, 200);
        QProcess board;
        const QUrl page = testsupport::startBoard(board, QStringLiteral(BIRZHA_BOARD), dir.path());
        QVERIFY2(page.isValid() && page.port() > 0, board.readAllStandardError().constData());
        const auto stop = qScopeGuard([&] {
            board.kill();
            board.waitForFinished(3000);
        });
        const auto port = static_cast<quint16>(page.port());
        const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
        RawViewer::clock.start();
        RawViewer reader(port, QHostAddress(u"127.0.0.2"_s), host);
        RawViewer behind(port, QHostAddress(u"127.0.0.3"_s), host);
        QVERIFY(waitFor([&] { return reader.messages.size() == 1 && behind.messages.size() == 1; }, 3000));
        behind.stopReading();
        // Bids posted, taken up and withdrawn: each board changes in its middle and at its end.
        for (int update = 0; update < 12; ++update) {
            const qsizetype had = reader.messages.size();
            const int number = 1 + 2 * update; // the sale board's odd numbers
            const zayavka bid = testsupport::bid(u"Государство %1"_s.arg(number % 30), resourceName(1 + number % 11),
                                                 number, 10.5 * number, (number + 1) / 2, u"12:00:00"_s);
            const JournalEvent event =
                update % 3 == 0 ? bidEvent(EventKind::BidWithdrawn, Board::Sell, bid)
                : update % 3 == 1
                    ? bidEvent(EventKind::BidPosted, Board::Buy,
                               testsupport::bid(u"Борея"_s, resourceName(2), 3, 30, 101 + update, u"12:40:00"_s))
                    : bidEvent(EventKind::BidPosted, Board::Sell,
                               testsupport::bid(u"Альбия"_s, resourceName(4), 7, 70, 101 + update, u"12:41:00"_s));
            testsupport::appendJournal(journal, {event});
            QVERIFY(waitFor([&] { return reader.messages.size() > had; }, 2000));
        }
        behind.resumeReading();
        RawViewer late(port, QHostAddress(u"127.0.0.4"_s), host);
        QVERIFY(waitFor([&] { return late.messages.size() == 1; }, 3000));
        const QJsonObject fresh = freshBoard(port);
        QVERIFY(fresh.contains(u"sale"_s));
        for (RawViewer* viewer : {&reader, &behind, &late}) {
            QVERIFY(waitFor([&] { return viewer->follower.board() == fresh; }, 3000));
            QCOMPARE(viewer->unfollowed, 0);
        }
        QCOMPARE(reader.follower.version(), late.follower.version());
    }

    // The console starts the board with a pipe on its standard input: the board ends when the
    // console does, even when the console is killed outright.
    void endsWithItsParent()
    {
        DataDir dir;
        dir.writeSampleFiles();
        QProcess parent;
        parent.start(QCoreApplication::applicationFilePath(), {u"--as-parent"_s, dir.path()});
        QVERIFY(parent.waitForStarted(5000));
        QVERIFY(waitFor([&] { return parent.canReadLine(); }, 10000));
        const qint64 boardPid = parent.readLine().trimmed().toLongLong();
        QVERIFY(boardPid > 0);
        QVERIFY(alive(boardPid));
        ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
        parent.waitForFinished(3000);
        QVERIFY2(waitFor([&] { return !alive(boardPid); }, 3000), "the board outlived its parent");
    }

    // The real console with the network board on, ended without a chance to stop it: the board goes
    // with it, the port is free again within two seconds, and the next console has its board.
    void endsWithTheConsole_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << SIGKILL;
        QTest::newRow("SIGSEGV") << SIGSEGV;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void endsWithTheConsole()
    {
        QFETCH(int, signal);
        DataDir dir;
        dir.writeSampleFiles();
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const quint16 port = freeLoopbackPort();
        QVERIFY(port > 0);

        ConsoleWithBoard first(dir.path(), config.path(), port);
        QVERIFY(first.console->started());
        QVERIFY2(waitFor([&] { return boardAnswers(port); }, 20000), qPrintable(first.console->errorOutput()));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(static_cast<pid_t>(first.console->pid()), signal), 0);
        QVERIFY(waitFor([&] { return portFree(port); }, 2000));
        qInfo("port %u free %lld ms after the console's %s", port, static_cast<long long>(clock.elapsed()),
              QTest::currentDataTag());
        QVERIFY(waitFor([&] { return !first.console->running(); }, 5000));

        ConsoleWithBoard second(dir.path(), config.path(), port);
        QVERIFY(second.console->started());
        QVERIFY2(waitFor([&] { return boardAnswers(port); }, 20000), qPrintable(second.console->errorOutput()));
        second.console->kill();
        QVERIFY(waitFor([&] { return portFree(port); }, 2000));
    }
};

// The stand-in for the console: starts the board as the console does and waits to be killed.
int runAsParent(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QProcess board;
    board.start(QStringLiteral(BIRZHA_BOARD),
                {QString::fromLocal8Bit(argv[2]), u"--listen"_s, u"127.0.0.1:0"_s, u"--parent-pipe"_s});
    if (!board.waitForStarted(5000) || testsupport::boardAddress(board, 5000).isEmpty())
        return 1;
    std::printf("%lld\n", static_cast<long long>(board.processId()));
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit); // bounded, should the test never kill it
    return QCoreApplication::exec();
}

// The console's writes for the browser suite, exactly as the console makes them:
//   --post-bid FOLDER BOARD(sale|purchase) NUMBER STATE RESOURCE(1..11) QUANTITY PRICE
//   --withdraw-bid with the same arguments, the bid as it stands
//   --complete-order FOLDER NUMBER STATE RESOURCE(1..11) QUANTITY SUM NEWPRICE (rewrites "cena" first)
int writeAsConsole(char* argv[])
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString journal = folder + u"/jurnal.csv"_s;
    const auto text = [&](int i) { return QString::fromUtf8(argv[i]); };
    const bool withdraw = qstrcmp(argv[1], "--withdraw-bid") == 0;
    if (withdraw || qstrcmp(argv[1], "--post-bid") == 0) {
        const zayavka posted =
            testsupport::bid(text(5), resourceName(text(6).toInt()), text(7).toInt(), text(8).toDouble(),
                             text(4).toInt(), QTime::currentTime().toString(u"HH:mm:ss"_s));
        const Board board = qstrcmp(argv[3], "purchase") == 0 ? Board::Buy : Board::Sell;
        testsupport::appendJournal(
            journal, {bidEvent(withdraw ? EventKind::BidWithdrawn : EventKind::BidPosted, board, posted)});
        return 0;
    }
    zak order;
    order.number = text(3).toInt();
    order.time = QTime::currentTime().toString(u"HH:mm:ss"_s);
    order.state = text(4);
    const int resource = text(5).toInt();
    order.operation = text(6).toInt() < 0 ? saleOperation(resource) : purchaseOperation(resource);
    order.quantity = text(6).toInt();
    order.price = text(7).toDouble();
    order.paymentOrder = u"1"_s;
    QFile cena(folder + u"/cena"_s);
    if (!cena.open(QIODevice::ReadOnly))
        return 1;
    QList<QByteArray> lines = cena.readAll().split('\n');
    cena.close();
    const double old = lines.value(resource - 1).trimmed().toDouble();
    lines[resource - 1] = QByteArray(argv[8]) + '\r';
    QFile fresh(folder + u"/.cena.new"_s);
    if (!fresh.open(QIODevice::WriteOnly) || fresh.write(lines.join('\n')) < 0)
        return 1;
    fresh.close();
    if (::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(cena.fileName()).constData()) != 0)
        return 1;
    JournalEvent completed = orderEvent(EventKind::OrderCompleted, order);
    completed.oldValue = old;
    completed.newValue = text(8).toDouble();
    testsupport::appendJournal(journal, {completed});
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--as-parent") == 0)
        return runAsParent(argc, argv);
    if (argc == 9 && (qstrcmp(argv[1], "--post-bid") == 0 || qstrcmp(argv[1], "--withdraw-bid") == 0 ||
                      qstrcmp(argv[1], "--complete-order") == 0))
        return writeAsConsole(argv);
    QCoreApplication app(argc, argv);
    TestBoardProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_board_program.moc"
