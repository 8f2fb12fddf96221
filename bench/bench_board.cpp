// The network board under load, on loopback: the real birzha-board program follows a data folder
// while this program holds 1, 100 and 500 live viewers. For each count it appends bids to the
// journal, as the console does, and reports the time from the append to each viewer's update
// (median and p95), the server's instructions per update per viewer (its user-space instruction
// counter, less what it spends idle over as long), and its memory per viewer; then the slope
// verdicts over the three counts.
//
//   bench_board [--updates N] [--clients 1,100,500]
#include "core/journal/Journal.h"
#include "tests/support/BoardClient.h"
#include "tests/support/Builders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebSocket>
#include <algorithm>
#include <array>
#include <cstdio>
#include <linux/perf_event.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace birzha;
using namespace Qt::StringLiterals;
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

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct Result
{
    int clients = 0;
    double medianMs = 0, p95Ms = 0;
    double instructionsPerUpdatePerClient = -1;
    double cpuUsPerUpdatePerClient = 0;
    double rssKiB = 0;
    int missed = 0;
};

struct Viewer
{
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    int messages = 0;
    qint64 lastAt = 0; // ns on the shared clock
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int updates = 20;
    QList<int> counts{1, 100, 500};
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--updates"_L1)
            updates = args[i + 1].toInt();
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
    const QUrl page =
        testsupport::startBoard(board, QStringLiteral(BIRZHA_BOARD), dir.path(), {u"--max-clients"_s, u"2000"_s});
    if (page.isEmpty())
        qFatal("birzha-board did not start");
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
            QObject::connect(v->socket.get(), &QWebSocket::binaryMessageReceived, [v, &clock] {
                ++v->messages;
                v->lastAt = clock.nsecsElapsed();
            });
            v->socket->open(live);
        }
        if (!waitFor(
                [&] {
                    return std::all_of(viewers.begin(), viewers.end(), [](const Viewer& v) { return v.messages >= 1; });
                },
                30000, 2))
            qFatal("not every viewer connected");
        waitFor([] { return false; }, 500, 2);
        Result result;
        result.clients = count;
        result.rssKiB = static_cast<double>(residentKiB(pid));

        // What the server spends doing nothing (its folder poll) over as long as the updates take.
        const long long idleStart = counter.read();
        const long long idleCpuStart = cpuNs(pid);
        const qint64 idleFrom = clock.nsecsElapsed();
        waitFor([] { return false; }, 1000, 2);
        const double idleSpan = double(clock.nsecsElapsed() - idleFrom);
        const double idlePerNs = idleStart < 0 ? 0 : double(counter.read() - idleStart) / idleSpan;
        const double idleCpuPerNs = double(cpuNs(pid) - idleCpuStart) / idleSpan;

        std::vector<double> latencies;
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
                    5000, 2))
                ++result.missed;
            for (const Viewer& v : viewers)
                if (v.messages >= expected)
                    latencies.push_back(double(v.lastAt - appended) / 1e6);
            // Spread the appends over the poll's phases.
            waitFor([] { return false; }, 37 + (u * 53) % 150, 2);
        }
        const long long after = counter.read();
        const double spanNs = double(clock.nsecsElapsed() - from);
        if (before >= 0 && after >= 0)
            result.instructionsPerUpdatePerClient =
                (double(after - before) - idlePerNs * spanNs) / double(updates) / double(count);
        result.cpuUsPerUpdatePerClient =
            (double(cpuNs(pid) - cpuBefore) - idleCpuPerNs * spanNs) / 1e3 / double(updates) / double(count);
        result.medianMs = percentile(latencies, 0.5);
        result.p95Ms = percentile(latencies, 0.95);
        results.push_back(result);
        for (Viewer& v : viewers)
            v.socket->abort();
        viewers.clear();
        waitFor([] { return false; }, 500, 2);
    }

    std::printf("birzha-board on loopback, %d updates per row, snapshot of 200 bids\n", updates);
    std::printf("%8s %10s %10s %27s %21s %10s\n", "viewers", "median ms", "p95 ms", "instructions/update/viewer",
                "CPU us/update/viewer", "RSS KiB");
    for (const Result& r : results)
        std::printf("%8d %10.1f %10.1f %27.0f %21.1f %10.0f%s\n", r.clients, r.medianMs, r.p95Ms,
                    r.instructionsPerUpdatePerClient, r.cpuUsPerUpdatePerClient, r.rssKiB,
                    r.missed ? qPrintable(u"  (%1 updates not received by all)"_s.arg(r.missed)) : "");
    if (results.size() >= 2) {
        const Result& first = results.front();
        const Result& last = results.back();
        const double memorySlope = (last.rssKiB - first.rssKiB) / double(last.clients - first.clients);
        std::printf("memory per viewer: %.1f KiB (slope over %d..%d viewers; server alone %lld KiB)\n", memorySlope,
                    first.clients, last.clients, rssAlone);
        if (first.instructionsPerUpdatePerClient > 0 && last.instructionsPerUpdatePerClient > 0) {
            const double ratio =
                last.instructionsPerUpdatePerClient / results[results.size() / 2].instructionsPerUpdatePerClient;
            std::printf("instructions per update per viewer, %d vs %d viewers: x%.2f -> %s\n", last.clients,
                        results[results.size() / 2].clients, ratio,
                        ratio <= 1.25 ? "linear (flat per viewer)" : "grows faster than the viewers");
        } else {
            const Result& middle = results[results.size() / 2];
            const double ratio = last.cpuUsPerUpdatePerClient / middle.cpuUsPerUpdatePerClient;
            std::printf("instructions: no hardware counter on this machine (-1); CPU time per update per viewer, "
                        "%d vs %d viewers: x%.2f -> %s\n",
                        last.clients, middle.clients, ratio,
                        ratio <= 1.25 ? "linear (flat per viewer)" : "grows faster than the viewers");
        }
        std::printf("p95 goal <= 200 ms with %d viewers: %s\n", last.clients, last.p95Ms <= 200 ? "met" : "missed");
    }
    board.closeWriteChannel();
    board.waitForFinished(5000);
    return 0;
}
