/*
 * Turns the data folder into a public board JSON and one state's private figures. File notes and a
 * repeating timer both lead to one look, which compares file stamps, feeds new journal events to a
 * tracker and a running summary, and rereads a table only when its stamp differs. The tracker's
 * snapshot then becomes JSON for the sink, while its boards are kept for the per-state queries.
 * Those queries read no files, so they answer as of the last look.
 */
#include "board/BoardFeed.h"

#include "core/base/Error.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace birzha::board {

namespace {

// One action of the console appends to the journal and may replace "cena" or "kvota" right after:
// the look waits this long after the first note so that it sees them together.
constexpr int SettleMs = 5;

} // namespace

BoardFeed::BoardFeed(Sink sink, int intervalMs, QObject* parent) : QObject(parent), m_sink(std::move(sink))
{
    connect(&m_timer, &QTimer::timeout, this, &BoardFeed::poll);
    m_timer.start(intervalMs);
    m_soon.setSingleShot(true);
    m_soon.setInterval(SettleMs);
    connect(&m_soon, &QTimer::timeout, this, &BoardFeed::poll);
    // Starting an active timer would restart its wait, so a steady stream of notes could put the
    // look off without end. With this check the look is due 5 ms after the first note of a burst.
    const auto noted = [this] {
        if (!m_soon.isActive())
            m_soon.start();
    };
    // The folder's notes tell of files made, renamed over or removed ("cena" and "kvota" are replaced
    // whole); the journal grows in place and is watched by itself.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this, noted] {
        watchJournal();
        noted();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this, noted] {
        watchJournal();
        noted();
    });
    m_watcher.addPath(QDir::currentPath());
    watchJournal();
}

void BoardFeed::watchJournal()
{
    // A journal made or replaced since is another file (inode) to watch; the old one's watch is let go.
    const FileStamp now = stampOf(JournalFile);
    // Size and time are left out on purpose: a journal that only grew is still the same file, and
    // its watch stays as it is.
    if (now.exists == m_watchedJournal.exists && now.device == m_watchedJournal.device &&
        now.inode == m_watchedJournal.inode)
        return;
    const QString path = QDir::current().absoluteFilePath(JournalFile);
    // The watcher works by path and would refuse to add one it already lists, so the entry for the
    // replaced file has to go first.
    if (m_watcher.files().contains(path))
        m_watcher.removePath(path);
    if (now.exists)
        m_watcher.addPath(path);
    m_watchedJournal = now;
}

void BoardFeed::readTable(const QString& name, FileStamp& stamp, ResourceTable& table, bool& known)
{
    // Stamped before reading: a change during the reading shows at the next tick.
    stamp = dataFileStamp(name);
    // When nothing could be read, the table keeps its earlier values and only the known flag turns
    // false.
    const std::optional<ResourceTable> read = readTableAsItStands(name);
    known = read.has_value();
    if (read)
        table = *read;
}

void BoardFeed::poll()
{
    bool changed = m_first;
    bool journalRead = m_first;
    // Taken before the refresh, so bytes appended during it make the next look see a different
    // stamp.
    const FileStamp journalStamp = stampOf(JournalFile);
    if (m_first || !(journalStamp == m_journalStamp)) {
        try {
            const JournalFollower::Update update = m_journal.refresh();
            const auto& events = m_journal.events();
            std::size_t from = events.size();
            if (update.reset) {
                m_tracker.reset();
                m_summary.clear();
                from = 0;
            } else if (update.added > 0) {
                // With 100 events held and 3 of them new, this gives 97, so the tracker and the
                // summary count each event once.
                from = events.size() - static_cast<std::size_t>(update.added);
            }
            m_tracker.take(events, from);
            for (std::size_t i = from; i < events.size(); ++i)
                m_summary.add(events[i]);
            journalRead = update.reset || update.added > 0;
            // Stamped only once read: a journal that could not be read is tried again at the next tick.
            m_journalStamp = journalStamp;
            changed = true;
            m_lastProblem.clear();
        } catch (const Error& e) {
            // The same failure recurs at each look, so it is printed once; a successful read
            // clears the text and lets it be printed again.
            if (e.message() != m_lastProblem)
                std::fprintf(stderr, "birzha-board: %s\n", qUtf8Printable(e.message()));
            m_lastProblem = e.message();
        }
    }
    if (m_first || !(dataFileStamp(CenaFile) == m_pricesStamp)) {
        readTable(CenaFile, m_pricesStamp, m_prices, m_pricesKnown);
        changed = true;
    }
    if (m_first || !(dataFileStamp(KvotaFile) == m_quotasStamp)) {
        readTable(KvotaFile, m_quotasStamp, m_quotas, m_quotasKnown);
        changed = true;
    }
    m_first = false;
    if (!changed)
        return;
    PublicBoardSnapshot snapshot =
        m_tracker.snapshot(m_prices, m_pricesKnown, m_quotas, m_quotasKnown, QDateTime::currentDateTime());
    // The JSON must be made before the next line moves the boards out of the snapshot.
    QByteArray json = publicBoardJson(snapshot);
    m_boards = std::move(snapshot.boards);
    // Emitted after the boards are stored, so that a slot calling affairsOf gets the new data, and
    // before the JSON comparison, since a state's deals can change while the public JSON does not.
    if (journalRead)
        emit affairsChanged();
    if (json == m_json)
        return;
    m_json = std::move(json);
    m_sink(m_json);
}

QJsonObject BoardFeed::affairsOf(const QString& state) const
{
    QJsonArray bids;
    for (const Board board : {Board::Sell, Board::Buy}) {
        for (const zayavka& bid : m_boards.bids[static_cast<std::size_t>(board)]) {
            if (bid.state != state)
                continue;
            bids.append(QJsonObject{
                {u"board"_s, board == Board::Sell ? u"sale"_s : u"purchase"_s},
                {u"number"_s, bid.number},
                {u"time"_s, bid.time},
                {u"resource"_s, bid.resource},
                {u"quantity"_s, bid.quantity},
                {u"price"_s, bid.price},
            });
        }
    }
    QJsonArray deals;
    const std::vector<Deal>& all = m_summary.deals();
    // The limit counts this state's deals, not the ones passed over, so a state that trades rarely
    // may have the whole list walked.
    for (auto it = all.rbegin(); it != all.rend() && deals.size() < StateDealCount; ++it) {
        const bool sold = it->seller == state;
        if (!sold && it->buyer != state)
            continue;
        deals.append(QJsonObject{
            {u"time"_s, it->time.toString(u"HH:mm:ss"_s)},
            {u"side"_s, sold ? u"sold"_s : u"bought"_s},
            {u"party"_s, sold ? it->buyer : it->seller},
            {u"resource"_s, it->resource},
            {u"quantity"_s, it->quantity},
            {u"price"_s, it->price},
        });
    }
    const auto totals = [](const TradeTotals& a, const TradeTotals& b) {
        return QJsonObject{
            {u"count"_s, static_cast<qint64>(a.count + b.count)},
            {u"quantity"_s, static_cast<qint64>(a.quantity + b.quantity)},
            {u"sum"_s, a.sum + b.sum},
        };
    };
    // A state with no entry in the summary keeps these empty totals, so both keys are present in
    // the answer.
    QJsonObject bought = totals({}, {});
    QJsonObject sold = bought;
    for (const StateTotals& t : m_summary.states()) {
        if (t.state != state)
            continue;
        bought = totals(t.boughtFromStates, t.boughtFromExchange);
        sold = totals(t.soldToStates, t.soldToExchange);
    }
    return QJsonObject{
        {u"bids"_s, bids},
        {u"deals"_s, deals},
        {u"totals"_s, QJsonObject{{u"bought"_s, bought}, {u"sold"_s, sold}}},
    };
}

} // namespace birzha::board
