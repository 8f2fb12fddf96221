// The network board under load, on loopback: the real birzha-board program follows a data folder
// while this program holds 1, 100, 500 and 1,000 live viewers. For each count it appends bids to the
// journal, as the console does, and reports the time from the append to each viewer's update (median
// and p95), the server's processor time (and instructions, where the machine counts them) per update
// per viewer, less what it spends idle over as long, and its memory per viewer; then the slope verdicts
// over the counts. Each viewer follows the stream as the page does and must end with exactly the board
// /board.json gives.
//
//   bench_board [--updates N] [--clients 1,100,500,1000] [--callgrind FOLDER]
//
// With --callgrind the server runs under callgrind (valgrind), which counts its instructions over each
// row's updates and over as long a rest (the counts are dumped into FOLDER by callgrind_control and
// read back); times under callgrind are not the server's own, so only the instructions are reported.
#include "board/BoardUpdate.h"
#include "core/journal/Journal.h"
#include "tests/support/BoardClient.h"
#include "tests/support/Builders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <linux/perf_event.h>
#include <memory>
#include <numeric>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace birzha;
using namespace Qt::StringLiterals;
using birzha::board::BoardFollower;
using testsupport::appendJournal;
using testsupport::waitFor;

namespace {

// The waits below sleep 2 ms at a time in the event loop, so that the server has the machine while
// the viewers wait.

// The user-space instructions a process retires (-1 when the machine offers no counter).
class InstructionCounter
{
public:
    explicit InstructionCounter(pid_t pid)
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = static_cast<int>(::syscall(SYS_perf_event_open, &attr, pid, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    long long read() const
    {
        long long value = -1;
        if (m_fd < 0 || ::read(m_fd, &value, sizeof value) != sizeof value)
            return -1;
        return value;
    }

private:
    int m_fd = -1;
};

// The time a process has spent on a processor, in nanoseconds (the scheduler's own account).
long long cpuNs(qint64 pid)
{
    QFile stat(u"/proc/%1/schedstat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').first().toLongLong();
}

long long residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Asks the server under callgrind to zero its counts, or to dump them; a dump's instructions are read
// back from the newest file it wrote.
void callgrindControl(const QStringList& arguments)
{
    QProcess control;
    control.start(u"callgrind_control"_s, arguments);
    if (!control.waitForFinished(60000) || control.exitCode() != 0)
        qFatal("callgrind_control %s failed", qPrintable(arguments.join(u' ')));
}

long long callgrindInstructions(pid_t pid, const QString& folder)
{
    callgrindControl({u"-d"_s, QString::number(pid)});
    QString newest;
    QDateTime newestTime;
    QDirIterator it(folder, {u"callgrind.out.*"_s}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QDateTime time = QFileInfo(path).lastModified();
        if (newest.isEmpty() || time > newestTime || (time == newestTime && path > newest)) {
            newest = path;
            newestTime = time;
        }
    }
    QFile dump(newest);
    if (!dump.open(QIODevice::ReadOnly))
        qFatal("no callgrind dump in %s", qPrintable(folder));
    long long totals = -1;
    for (const QByteArray& line : dump.readAll().split('\n')) {
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            totals = line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    }
    dump.remove();
    return totals;
}

// The board as /board.json gives it now.
QJsonObject freshBoard(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET /board.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[std::min(index, values.size() - 1)];
}

struct Result
{
    int clients = 0;
    double medianMs = 0, p95Ms = 0;
    double instructionsPerUpdate = -1; // all viewers together
    double cpuUsPerUpdate = 0;         // all viewers together
    double rssKiB = 0;
    double bytesPerViewer = 0; // what a viewer is sent for an update, on average
    int missed = 0;
    int unlike = 0; // viewers whose board is not the server's at the end
};

struct Viewer
{
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QList<QByteArray> received; // followed after the row, so that following costs the row nothing
    qsizetype beforeUpdates = 0;
    int messages = 0;
    qint64 lastAt = 0; // ns on the shared clock
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int updates = 20;
    QList<int> counts{1, 100, 500, 1000};
    QString callgrind;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--updates"_L1)
            updates = args[i + 1].toInt();
        if (args[i] == "--callgrind"_L1)
            callgrind = QDir(args[i + 1]).absolutePath();
        if (args[i] == "--clients"_L1) {
            counts.clear();
            for (const QString& n : args[i + 1].split(u','))
                counts << n.toInt();
        }
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    QTemporaryDir dir;
    QByteArray prices, quotas;
    for (int k = 1; k <= ResourceCount; ++k) {
        prices += QByteArray::number(10 * k) + "\r\n";
        quotas += QByteArray::number(100 * k) + "\r\n";
    }
    writeFile(dir.filePath(u"cena"_s), prices);
    writeFile(dir.filePath(u"kvota"_s), quotas);
    const QString journal = dir.filePath(u"jurnal.csv"_s);
    appendJournal(journal, {consoleEvent(EventKind::Started)});
    // Boards of a busy game: 100 bids on each board, so every update carries a realistic snapshot.
    std::array<int, 2> nextBid{1, 1};
    auto bid = [&](Board board) {
        const int n = nextBid[static_cast<int>(board)]++;
        return bidEvent(EventKind::BidPosted, board,
                        testsupport::bid(u"Государство %1"_s.arg(n % 30), resourceName(1 + n % ResourceCount), n,
                                         10.5 * n, n, u"12:00:00"_s));
    };
    std::vector<JournalEvent> fill;
    for (int i = 0; i < 100; ++i) {
        fill.push_back(bid(Board::Sell));
        fill.push_back(bid(Board::Buy));
    }
    appendJournal(journal, fill);

    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Every viewer comes from 127.0.0.1: no cap per address.
    const QStringList limits{u"--max-clients"_s, u"2000"_s, u"--max-per-address"_s, u"0"_s};
    QUrl page;
    if (callgrind.isEmpty()) {
        page = testsupport::startBoard(board, QStringLiteral(BIRZHA_BOARD), dir.path(), limits);
    } else {
        QDir().mkpath(callgrind);
        board.setProgram(u"valgrind"_s);
        board.setArguments(
            QStringList{u"--tool=callgrind"_s, u"--callgrind-out-file=%1/callgrind.out.%p"_s.arg(callgrind),
                        QStringLiteral(BIRZHA_BOARD), dir.path(), u"--listen"_s, u"127.0.0.1:0"_s, u"--parent-pipe"_s} +
            limits);
        board.start();
        if (board.waitForStarted(5000))
            page = testsupport::boardAddress(board, 120000);
    }
    if (page.isEmpty())
        qFatal("birzha-board did not start");
    // Under callgrind everything the server does takes tens of times as long.
    const int slow = callgrind.isEmpty() ? 1 : 40;
    const QUrl live = testsupport::liveAddress(page.port());
    const auto pid = static_cast<pid_t>(board.processId());
    InstructionCounter counter(pid);
    const long long rssAlone = residentKiB(pid);

    QElapsedTimer clock;
    clock.start();
    std::vector<Result> results;
    for (int count : counts) {
        std::vector<Viewer> viewers(static_cast<std::size_t>(count));
        for (Viewer& viewer : viewers) {
            Viewer* v = &viewer;
            QObject::connect(v->socket.get(), &QWebSocket::binaryMessageReceived,
                             [v, &clock](const QByteArray& message) {
                                 ++v->messages;
                                 v->lastAt = clock.nsecsElapsed();
                                 v->received.append(message);
                             });
            v->socket->open(live);
        }
        if (!waitFor(
                [&] {
                    return std::all_of(viewers.begin(), viewers.end(), [](const Viewer& v) { return v.messages >= 1; });
                },
                30000 * slow, 2))
            qFatal("not every viewer connected");
        waitFor([] { return false; }, 500, 2);
        Result result;
        result.clients = count;
        result.rssKiB = static_cast<double>(residentKiB(pid));

        // What the server spends doing nothing (its folder poll) over as long as the updates take.
        if (!callgrind.isEmpty())
            callgrindControl({u"-z"_s, QString::number(pid)});
        const long long idleStart = counter.read();
        const long long idleCpuStart = cpuNs(pid);
        const qint64 idleFrom = clock.nsecsElapsed();
        waitFor([] { return false; }, 1000 * (callgrind.isEmpty() ? 1 : 5), 2);
        const double idleSpan = double(clock.nsecsElapsed() - idleFrom);
        const double idlePerNs = idleStart < 0 ? 0 : double(counter.read() - idleStart) / idleSpan;
        const double idleCpuPerNs = double(cpuNs(pid) - idleCpuStart) / idleSpan;
        const double idleIrPerNs = callgrind.isEmpty() ? 0 : double(callgrindInstructions(pid, callgrind)) / idleSpan;
        for (Viewer& v : viewers)
            v.beforeUpdates = v.received.size();

        std::vector<double> latencies;
        if (!callgrind.isEmpty())
            callgrindControl({u"-z"_s, QString::number(pid)});
        const long long before = counter.read();
        const long long cpuBefore = cpuNs(pid);
        const qint64 from = clock.nsecsElapsed();
        for (int u = 0; u < updates; ++u) {
            const int expected = viewers.front().messages + 1;
            const qint64 appended = clock.nsecsElapsed();
            appendJournal(journal, {bid(u % 2 ? Board::Buy : Board::Sell)});
            if (!waitFor(
                    [&] {
                        return std::all_of(viewers.begin(), viewers.end(),
                                           [&](const Viewer& v) { return v.messages >= expected; });
                    },
                    5000 * slow, 2))
                ++result.missed;
            for (const Viewer& v : viewers)
                if (v.messages >= expected)
                    latencies.push_back(double(v.lastAt - appended) / 1e6);
            // Spread the appends over the poll's phases.
            waitFor([] { return false; }, 37 + (u * 53) % 150, 2);
        }
        const long long after = counter.read();
        const double spanNs = double(clock.nsecsElapsed() - from);
        if (!callgrind.isEmpty())
            result.instructionsPerUpdate =
                (double(callgrindInstructions(pid, callgrind)) - idleIrPerNs * spanNs) / double(updates);
        else if (before >= 0 && after >= 0)
            result.instructionsPerUpdate = (double(after - before) - idlePerNs * spanNs) / double(updates);
        result.cpuUsPerUpdate = (double(cpuNs(pid) - cpuBefore) - idleCpuPerNs * spanNs) / 1e3 / double(updates);
        result.medianMs = percentile(latencies, 0.5);
        result.p95Ms = percentile(latencies, 0.95);

        // Each viewer follows what it was sent, as the page does, and must have the server's board.
        const QJsonObject fresh = freshBoard(static_cast<quint16>(page.port()));
        double bytes = 0;
        for (Viewer& v : viewers) {
            BoardFollower follower;
            for (qsizetype k = 0; k < v.received.size(); ++k) {
                if (k >= v.beforeUpdates)
                    bytes += double(v.received[k].size());
                follower.take(v.received[k]);
            }
            if (follower.board() != fresh)
                ++result.unlike;
        }
        result.bytesPerViewer = bytes / double(count) / double(updates);
        results.push_back(result);
        for (Viewer& v : viewers)
            v.socket->abort();
        viewers.clear();
        waitFor([] { return false; }, 500, 2);
    }

    std::printf("birzha-board on loopback, %d updates per row, snapshot of 200 bids%s\n", updates,
                callgrind.isEmpty() ? "" : ", the server under callgrind (its times are not its own)");
    std::printf("%8s %9s %9s %11s %12s %14s %17s %14s %18s %9s\n", "viewers", "median ms", "p95 ms", "bytes/view",
                "CPU us/upd", "CPU us/upd/vw", "CPU us/vw over 1", "instr/upd", "instr/upd/vw ovr 1", "RSS KiB");
    const Result& alone = results.front();
    // What one more viewer costs: the row's cost less the first row's, over the viewers it adds.
    const auto marginal = [&alone](double total, double aloneTotal, const Result& r) {
        return r.clients > alone.clients ? (total - aloneTotal) / double(r.clients - alone.clients) : 0.0;
    };
    for (const Result& r : results)
        std::printf("%8d %9.1f %9.1f %11.0f %12.0f %14.1f %17.1f %14.0f %18.0f %9.0f%s%s\n", r.clients, r.medianMs,
                    r.p95Ms, r.bytesPerViewer, r.cpuUsPerUpdate, r.cpuUsPerUpdate / r.clients,
                    marginal(r.cpuUsPerUpdate, alone.cpuUsPerUpdate, r), r.instructionsPerUpdate,
                    r.instructionsPerUpdate < 0 ? -1.0
                                                : marginal(r.instructionsPerUpdate, alone.instructionsPerUpdate, r),
                    r.rssKiB, r.missed ? qPrintable(u"  (%1 updates not received by all)"_s.arg(r.missed)) : "",
                    r.unlike ? qPrintable(u"  (%1 viewers end with another board)"_s.arg(r.unlike)) : "");
    const int unlike =
        std::accumulate(results.begin(), results.end(), 0, [](int sum, const Result& r) { return sum + r.unlike; });
    std::printf("every viewer ends with the server's board: %s\n", unlike == 0 ? "yes" : "NO");
    if (results.size() >= 3) {
        const Result& last = results.back();
        const auto hundred =
            std::min_element(results.begin() + 1, results.end() - 1, [](const Result& a, const Result& b) {
                return std::abs(a.clients - 100) < std::abs(b.clients - 100);
            });
        const double memorySlope = (last.rssKiB - alone.rssKiB) / double(last.clients - alone.clients);
        std::printf("memory per viewer: %.1f KiB (slope over %d..%d viewers; server alone %lld KiB)\n", memorySlope,
                    alone.clients, last.clients, rssAlone);
        const auto verdict = [&](const char* what, double small, double large) {
            const double ratio = large / small;
            std::printf("%s per update per viewer, %d vs %d viewers: x%.2f -> %s\n", what, last.clients,
                        hundred->clients, ratio, ratio <= 1.3 ? "within 1.3x (flat per viewer)" : "MISSED (over 1.3x)");
        };
        if (last.instructionsPerUpdate > 0 && hundred->instructionsPerUpdate > 0) {
            verdict("instructions", hundred->instructionsPerUpdate / hundred->clients,
                    last.instructionsPerUpdate / last.clients);
            verdict("instructions over the first row's",
                    marginal(hundred->instructionsPerUpdate, alone.instructionsPerUpdate, *hundred),
                    marginal(last.instructionsPerUpdate, alone.instructionsPerUpdate, last));
        } else {
            std::printf("instructions: no counter here (-1); run with --callgrind FOLDER for them\n");
        }
        if (callgrind.isEmpty()) {
            verdict("CPU time", hundred->cpuUsPerUpdate / hundred->clients, last.cpuUsPerUpdate / last.clients);
            verdict("CPU time over the first row's", marginal(hundred->cpuUsPerUpdate, alone.cpuUsPerUpdate, *hundred),
                    marginal(last.cpuUsPerUpdate, alone.cpuUsPerUpdate, last));
            std::printf("p95 goal <= 200 ms with %d viewers: %s\n", last.clients, last.p95Ms <= 200 ? "met" : "missed");
        }
    }
    board.closeWriteChannel();
    board.waitForFinished(5000);
    return 0;
}
