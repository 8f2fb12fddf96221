// Benchmarks of the core readers and writers and of the main window's activation, each beside the
// floor it is judged against. scripts/bench.sh runs them and prints the table.
//
//   ReadSplit/1000     reading the order file of 1000 orders and splitting it into lines (floor;
//                      the lines are views into the data, as a reader that copies nothing finds them)
//   LoadOrders/1000    loadOrders of that file, in a folder of the five data files
//   LoadOrdersCrowded/1000  the same with 1000 other files in the folder
//   QSaveFile/1000     writing the bytes of 1000 orders with one QSaveFile (floor)
//   SaveOrders/1000    saveOrders of 1000 orders
//   JournalSplit/100000  reading a journal of 100 000 events and splitting it into CSV fields (floor)
//   ReadJournal/100000   readJournal of that file: every event converted
//   Activation/N       the main window's activation handler with N orders on file and 200 bids on
//                      each board (reading three files and refilling both boards; painting excluded)
//
// `bench_birzha memory N` instead prints the memory the console's store of events (a follower that has
// read the whole journal) holds for a journal of N events of a busy game, per event.

#include "bench/BusyGame.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/FormRegistry.h"
#include "ui/framework/Forms.h"
#include "ui/windows/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

using namespace birzha;

namespace {

// The order book of a busy game: n orders of every kind with realistic texts and prices.
Exchange makeOrders(int n)
{
    Exchange book;
    book.nextOrder = 1;
    for (int i = 0; i < n; ++i)
        book.appendOrder(busyGameOrder(i));
    for (int k = 1; k <= ResourceCount; ++k) {
        book.worldPrices[k] = 10.0 * k + 0.5;
        book.quotas[k] = 100.0 * k;
    }
    return book;
}

// A temporary folder, made the current directory, holding the data files for n orders.
class Folder
{
public:
    explicit Folder(int orders)
    {
        if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
            std::abort();
        const Exchange book = makeOrders(orders);
        m_orderBytes = ordersBytes(book);
        write(ZakazFile, m_orderBytes);
        write(CenaFile, tableBytes(book.worldPrices));
        write(KvotaFile, tableBytes(book.quotas));
        write(KoefFile, QByteArrayLiteral("0,0001\r\n"));
        write(SpisokFile, linesBytes({QStringLiteral("Россия")}));
    }
    // Fills the folder with other files, as a folder the program shares with other things.
    void crowd(int files)
    {
        for (int i = 0; i < files; ++i)
            write(QStringLiteral("other-%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArrayLiteral("x"));
    }
    ~Folder() { QDir::setCurrent(QDir::tempPath()); }
    const QByteArray& orderBytes() const { return m_orderBytes; }

private:
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
    QTemporaryDir m_dir;
    QByteArray m_orderBytes;
};

void ReadSplit(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(ZakazFile);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray data = file.readAll();
        // Lines as views into the data: the least any reader must do to find them.
        std::vector<QByteArrayView> lines;
        lines.reserve(8 * 1024);
        for (qsizetype start = 0; start < data.size();) {
            qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                end = data.size();
            lines.emplace_back(data.constData() + start, end - start);
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
}

void LoadOrders(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    Exchange book;
    for (auto _ : state) {
        loadOrders(book);
        benchmark::DoNotOptimize(book.nextOrder);
    }
    if (book.nextOrder != state.range(0) + 1)
        state.SkipWithError("the order file did not read whole");
}

void LoadOrdersCrowded(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    folder.crowd(1000);
    Exchange book;
    for (auto _ : state) {
        loadOrders(book);
        benchmark::DoNotOptimize(book.nextOrder);
    }
    if (book.nextOrder != state.range(0) + 1)
        state.SkipWithError("the order file did not read whole");
}

void QSaveFileFloor(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    const QByteArray bytes = folder.orderBytes();
    for (auto _ : state) {
        QSaveFile file(ZakazFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            std::abort();
    }
}

void SaveOrders(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    const Exchange book = makeOrders(static_cast<int>(state.range(0)));
    for (auto _ : state)
        saveOrders(book);
    QFile file(ZakazFile);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != folder.orderBytes())
        state.SkipWithError("saveOrders wrote other bytes than the floor");
}

// A temporary folder, made the current directory, holding a journal of n events of a busy game.
class JournalFolder
{
public:
    explicit JournalFolder(int n)
    {
        if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
            std::abort();
        static const QStringList states{QStringLiteral("Россия"), QStringLiteral("Франция, Юг"),
                                        QStringLiteral("Германия")};
        std::vector<JournalEvent> events;
        events.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int resource = i % ResourceCount + 1;
            if (i % 5 == 4) {
                events.push_back(valueEvent(EventKind::PriceChanged, resource, 10.0 + i * 0.01, 10.01 + i * 0.01));
                continue;
            }
            const zayavka bid = testsupport::bid(states[i % states.size()], resourceName(resource), 1 + i % 97,
                                                 12.5 * (1 + i % 97) * 1.0001, i % BidSlots + 1,
                                                 QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
            events.push_back(bidEvent(i % 2 ? EventKind::BidPosted : EventKind::BidTaken,
                                      i % 3 ? Board::Sell : Board::Buy, bid, states[(i + 1) % states.size()]));
        }
        QFile file(JournalFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(journalHeader() + journalLines(events)) < 0)
            std::abort();
    }
    ~JournalFolder() { QDir::setCurrent(QDir::tempPath()); }

private:
    QTemporaryDir m_dir;
};

void JournalSplit(benchmark::State& state)
{
    JournalFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(JournalFile);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray data = file.readAll();
        benchmark::DoNotOptimize(splitCsv(data));
    }
}

void ReadJournal(benchmark::State& state)
{
    JournalFolder folder(static_cast<int>(state.range(0)));
    std::size_t events = 0;
    for (auto _ : state) {
        const JournalReading reading = readJournal();
        events = reading.events.size();
        benchmark::DoNotOptimize(events);
    }
    if (events != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the journal did not read whole");
}

void Activation(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)));
    createForms();
    fillBusyBoards(exchange);
    Form1->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        Form1->FormActivate();
        state.PauseTiming();
        QCoreApplication::processEvents(); // repaint outside the measured handler
        state.ResumeTiming();
    }
    if (exchange.nextOrder != state.range(0) + 1 || Form1->StringGrid1->cell(0, BidSlots) != QStringLiteral("200"))
        state.SkipWithError("activation did not read the orders or fill the boards");
    destroyForms();
}

} // namespace

BENCHMARK(ReadSplit)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadOrders)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadOrdersCrowded)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(QSaveFileFloor)->Name("QSaveFile")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveOrders)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(JournalSplit)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadJournal)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Activation)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

namespace {

// A figure of /proc/self/status in KiB ("VmRSS:", the memory held now).
long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        std::abort();
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    std::abort();
}

int journalMemory(int n)
{
    const JournalFolder folder(n);
    const qint64 bytes = QFileInfo(JournalFile).size();
    malloc_trim(0);
    const long before = statusKiB("VmRSS:");
    JournalFollower follower;
    follower.refresh();
    malloc_trim(0);
    const long after = statusKiB("VmRSS:");
    if (follower.events().size() != static_cast<std::size_t>(n))
        std::abort();
    std::printf("%d events: %.1f bytes of file an event; the store holds %.1f bytes an event (an event %zu bytes)\n", n,
                double(bytes) / n, double(after - before) * 1024 / n, sizeof(JournalEvent));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setDecimalSeparator(u',');
    if (argc == 3 && std::strcmp(argv[1], "memory") == 0)
        return journalMemory(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
