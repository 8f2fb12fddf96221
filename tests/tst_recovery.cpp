// The real program killed in the middle of a session and started again: the boards it had are
// offered back, restored exactly, and a run that ended cleanly or left no bids asks nothing.
#include "core/journal/Journal.h"
#include "tests/support/Builders.h"
#include "tests/support/Console.h"
#include "tests/support/DataDir.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

using namespace birzha;
using namespace testsupport;

namespace {

int startsIn(const std::vector<JournalEvent>& events)
{
    return int(std::count_if(events.begin(), events.end(),
                             [](const JournalEvent& e) { return e.kind == EventKind::Started; }));
}

std::vector<JournalEvent> journalIn(const DataDir& dir)
{
    return parseJournal(dir.read(JournalFile)).events;
}

// A session that was under way when the program died: bids posted, one withdrawn, one taken up.
std::vector<JournalEvent> sessionUnderWay()
{
    auto posted = [](Board board, int number, const QString& state, double price) {
        return bidEvent(EventKind::BidPosted, board,
                        bid(state, resourceName(number), number * 3, price, number,
                            QStringLiteral("10:%1:07").arg(number, 2, 10, QLatin1Char('0'))));
    };
    return {consoleEvent(EventKind::Started),
            posted(Board::Sell, 1, QStringLiteral("Альбия, \"Север\""), 0.1 + 0.2),
            posted(Board::Sell, 2, QStringLiteral("Борея"), 15),
            posted(Board::Sell, 3, QStringLiteral("Вельтания"), 1e15 + 1),
            posted(Board::Buy, 1, QStringLiteral("Борея"), 7.5),
            posted(Board::Buy, 2, QStringLiteral("Альбия, \"Север\""), 8),
            bidEvent(EventKind::BidWithdrawn, Board::Sell, bid({}, {}, 0, 0, 2)),
            bidEvent(EventKind::BidTaken, Board::Buy, bid({}, {}, 0, 0, 1), QStringLiteral("Вельтания"))};
}

// A display of its own for the runs that need keys pressed: an X server with no window manager.
class XServer
{
public:
    XServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            return;
        // The server picks a free display itself and writes its number once it accepts connections. It
        // must not reset when its last client goes (each console is killed before the next starts):
        // a server resetting refuses the next console.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        if (!m_server.waitForStarted(5000))
            return;
        QByteArray number;
        waitFor([&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() != QProcess::Running;
        });
        if (number.trimmed().isEmpty())
            return;
        m_display = u':' + QString::fromLatin1(number.trimmed());
    }
    ~XServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }
    bool running() const { return !m_display.isEmpty(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        // The X keyboard library copies counted, unterminated names with strndup, which is sound but
        // trips the sanitizer's strict string checks; every other check stays on for the program.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!sanitizer.isEmpty()) {
            QStringList options = sanitizer.split(u':', Qt::SkipEmptyParts);
            options.removeIf([](const QString& option) { return option.startsWith(u"strict_string_checks"); });
            environment.insert(QStringLiteral("ASAN_OPTIONS"), options.join(u':'));
        }
        return environment;
    }

    // The visible windows of a process.
    int windowsOf(qint64 pid) const
    {
        const QString out = xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
        return int(out.split(u'\n', Qt::SkipEmptyParts).size());
    }
    // True once the keyboard's focus is on a window of the process that stands over another one (the
    // question over the main window). A window can show before it takes the focus, and a key pressed
    // then goes elsewhere.
    bool questionFocused(qint64 pid) const
    {
        const QString focus = xdotool({QStringLiteral("getwindowfocus")}).trimmed();
        const QStringList own = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(pid)})
                                    .split(u'\n', Qt::SkipEmptyParts);
        return !focus.isEmpty() && own.contains(focus) &&
               tool(QStringLiteral("xprop"), {QStringLiteral("-id"), focus, QStringLiteral("WM_TRANSIENT_FOR")})
                   .contains(QStringLiteral("window id"));
    }
    // A key pressed on the keyboard goes to the window that has the focus.
    void press(const QString& key) const { xdotool({QStringLiteral("key"), key}); }

private:
    QString xdotool(const QStringList& arguments) const { return tool(QStringLiteral("xdotool"), arguments); }
    QString tool(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QProcess m_server;
    QString m_display;
};

} // namespace

class RecoveryTest : public QObject
{
    Q_OBJECT
private slots:
    void killedWithEmptyBoardsAsksNothing();
    void killedWhileAskingAsksAgain();
    void killedInSessionRestoresExactly();
    void strayQuoteKeepsLaterLines();
};

// A run killed before any bid was posted had nothing to lose: the next start goes straight on.
void RecoveryTest::killedWithEmptyBoardsAsksNothing()
{
    DataDir dir;
    dir.writeSampleFiles();
    {
        Console first(dir.path());
        QVERIFY(first.started());
        QVERIFY(waitFor([&] { return startsIn(journalIn(dir)) == 1; }));
        first.kill();
    }
    QVERIFY(!lastRun(journalIn(dir)).endedNormally);
    Console second(dir.path());
    QVERIFY(second.started());
    QVERIFY(waitFor([&] { return startsIn(journalIn(dir)) == 2; }));
    QVERIFY(second.running());
}

// While the question waits for an answer the new run has not started: killed then, the crashed run
// is still the last one, and the next start asks again.
void RecoveryTest::killedWhileAskingAsksAgain()
{
    DataDir dir;
    dir.writeSampleFiles();
    // How long this machine takes to start the program when it has nothing to ask.
    QElapsedTimer timer;
    timer.start();
    {
        Console plain(dir.path());
        QVERIFY(plain.started());
        QVERIFY(waitFor([&] { return startsIn(journalIn(dir)) == 1; }));
    }
    const qint64 startUp = timer.elapsed();

    dir.write(JournalFile, journalHeader() + journalLines(sessionUnderWay()));
    const QByteArray before = dir.read(JournalFile);
    Console asking(dir.path());
    QVERIFY(asking.started());
    QTest::qWait(int(std::max<qint64>(2000, 3 * startUp)));
    QVERIFY(asking.running());
    QCOMPARE(dir.read(JournalFile), before);
    asking.kill();
    QCOMPARE(dir.read(JournalFile), before);
}

// The real program is killed with bids on its boards, twice, and each start restores them exactly:
// numbers, times, texts, prices and the boards' counters. Enter answers yes; answering no starts empty.
void RecoveryTest::killedInSessionRestoresExactly()
{
    XServer x;
    if (!x.running())
        QSKIP("needs Xvfb, xdotool and xprop to answer the question with a key");
    DataDir dir;
    dir.writeSampleFiles();
    dir.write(JournalFile, journalHeader() + journalLines(sessionUnderWay()));
    const BoardsState expected = lastRun(journalIn(dir)).boards;
    QCOMPARE(expected.bids[0].size(), std::size_t(2));
    QCOMPARE(expected.next[0], 4);

    for (int run = 1; run <= 2; ++run) {
        Console console(dir.path(), x.environment());
        QVERIFY(console.started());
        // The main window and the question over it, the question taking the keys.
        QVERIFY(waitFor([&] { return x.questionFocused(console.pid()); }));
        QCOMPARE(startsIn(journalIn(dir)), run);
        x.press(QStringLiteral("Return")); // "Да", the default answer
        QVERIFY(waitFor([&] { return startsIn(journalIn(dir)) == run + 1; }));
        const LastRun restored = lastRun(journalIn(dir));
        QVERIFY(!restored.endedNormally);
        QCOMPARE(describeBoards(restored.boards), describeBoards(expected));
        QVERIFY(waitFor([&] { return x.windowsOf(console.pid()) == 1; }));
        QVERIFY(console.running());
        console.kill(); // in the middle of the session, bids on both boards
    }

    Console declined(dir.path(), x.environment());
    QVERIFY(declined.started());
    QVERIFY(waitFor([&] { return x.questionFocused(declined.pid()); }));
    // "Нет": the key goes to the other button first.
    x.press(QStringLiteral("Tab"));
    x.press(QStringLiteral("Return"));
    QVERIFY(waitFor([&] { return startsIn(journalIn(dir)) == 4; }));
    QVERIFY(lastRun(journalIn(dir)).boards.empty());
    // The boards left behind are recorded with what they held.
    const std::vector<JournalEvent> events = journalIn(dir);
    QVERIFY(std::any_of(events.begin(), events.end(), [](const JournalEvent& e) {
        return e.kind == EventKind::BoardsDeclined && e.board == Board::Sell && e.quantity == 2 && e.number == 4;
    }));
}

// A line with a quote left open, edited in by hand, then a thousand events: a start reads past it and
// appends after every one of them, the bad line kept as it was.
void RecoveryTest::strayQuoteKeepsLaterLines()
{
    DataDir dir;
    dir.writeSampleFiles();
    std::vector<JournalEvent> later;
    for (int n = 1; n <= 1000; ++n)
        later.push_back(stateEvent(EventKind::StateAdded, QStringLiteral("Государство %1").arg(n)));
    later.push_back(consoleEvent(EventKind::Ended));
    const QByteArray before = journalHeader() + journalLines({consoleEvent(EventKind::Started)}) +
                              "2026-12-17,10:00:00,Государство добавлено,,,,\"Альбия,,,,,,,\r\n" + journalLines(later);
    dir.write(JournalFile, before);
    {
        Console console(dir.path());
        QVERIFY(console.started());
        QVERIFY(waitFor([&] { return startsIn(journalIn(dir)) == 2; }));
    }
    const QByteArray after = dir.read(JournalFile);
    QVERIFY(after.startsWith(before));
    const JournalReading reading = parseJournal(after);
    QCOMPARE(reading.skipped, 1);
    QCOMPARE(int(reading.events.size()), 1 + 1001 + 1);
}

QTEST_GUILESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
