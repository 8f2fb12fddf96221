// The network board as a program: it follows the folder's journal and prices within half a second,
// never writes to the folder or finishes a pending change of several files, and ends with the
// program that started it, even one killed by SIGKILL: a stand-in parent, and the real console, which
// finds the board of its own build.
#include "core/Journal.h"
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
#include <optional>
#include <sys/stat.h>

using namespace birzha;
using namespace Qt::StringLiterals;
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
        connect(&live, &QWebSocket::binaryMessageReceived,
                [&](const QByteArray& message) { updates.append(QJsonDocument::fromJson(message).object()); });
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
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(QStringLiteral(BIRZHA_BOARD),
                {QString::fromLocal8Bit(argv[2]), u"--listen"_s, u"127.0.0.1:0"_s, u"--parent-pipe"_s});
    if (!board.waitForStarted(5000) || !board.waitForReadyRead(5000))
        return 1;
    std::printf("%lld\n", static_cast<long long>(board.processId()));
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit); // bounded, should the test never kill it
    return app.exec();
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
