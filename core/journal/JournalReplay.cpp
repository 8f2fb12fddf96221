#include "core/journal/JournalReplay.h"

#include "core/files/DataFiles.h"
#include "core/journal/JournalReader.h"

#include <algorithm>
#include <cerrno>

namespace birzha {

LastRun lastRun(const std::vector<JournalEvent>& events)
{
    std::size_t start = 0;
    for (std::size_t i = events.size(); i-- > 0;)
        if (events[i].kind == EventKind::Started) {
            start = i;
            break;
        }
    RunReplay replay;
    for (std::size_t i = start; i < events.size(); ++i)
        replay.take(events[i]);
    return replay.run();
}

void RunReplay::take(const JournalEvent& e)
{
    // A journal that does not begin with a start holds a run that never said it ended.
    if (!m_taken)
        m_endedNormally = false;
    m_taken = true;
    if (!touchesBoards(e.kind))
        return;
    if (e.kind == EventKind::Started) {
        *this = RunReplay{};
        m_taken = true;
        m_endedNormally = false;
        return;
    }
    if (e.kind == EventKind::Ended) {
        m_endedNormally = true;
        return;
    }
    // A full board's counter stands one past its last slot.
    if (e.kind == EventKind::BoardRestored && e.board && e.number >= 1 && e.number <= BidBook::size + 1) {
        m_next[static_cast<std::size_t>(*e.board)] = e.number;
        return;
    }
    if (!e.board || !BidBook::inRange(e.number))
        return;
    const auto b = static_cast<std::size_t>(*e.board);
    switch (e.kind) {
    case EventKind::BidPosted:
    case EventKind::BidRestored: {
        zayavka& bid = m_bids[b][e.number];
        bid.number = e.number;
        bid.time = e.recordTime.toString();
        bid.state = e.state;
        bid.resource = e.resource;
        bid.quantity = e.quantity;
        bid.price = e.price;
        if (e.kind == EventKind::BidPosted)
            m_next[b] = std::max(m_next[b], e.number + 1);
        break;
    }
    case EventKind::BidWithdrawn:
    case EventKind::BidTaken:
        m_bids[b].erase(e.number);
        break;
    default:
        break;
    }
}

LastRun RunReplay::run() const
{
    LastRun run;
    run.endedNormally = m_endedNormally;
    run.boards.next = m_next;
    // Whatever counter was recorded, the next bid never takes the number of one still on the board.
    for (std::size_t b = 0; b < 2; ++b) {
        run.boards.bids[b].reserve(m_bids[b].size());
        for (const auto& [number, bid] : m_bids[b])
            run.boards.bids[b].push_back(bid);
        if (!m_bids[b].empty())
            run.boards.next[b] = std::max(run.boards.next[b], m_bids[b].rbegin()->first + 1);
    }
    return run;
}

LastRun readLastRun()
{
    return readLastRun(dataFilePath(JournalFile));
}

LastRun readLastRun(const QString& path)
{
    struct stat info = {};
    const fileio::Descriptor file = openJournalToRead(path, info);
    if (file.get() < 0)
        return {};
    const int fd = file.get();

    // Every line end starts a line (a quote never spans one), so a piece read from any byte on is
    // read from the first line start in it. The piece doubles until it holds the last run's start.
    const off_t size = info.st_size;
    off_t piece = 4096;
    for (;;) {
        const off_t from = std::max<off_t>(0, size - piece);
        QByteArray bytes(static_cast<qsizetype>(size - from), Qt::Uninitialized);
        const qsizetype got = fileio::readAt(fd, bytes.data(), from, bytes.size());
        if (got != bytes.size())
            refuseJournal(ioMessage(got < 0 ? errno : EIO), path);
        qsizetype start = 0;
        if (from > 0) {
            while (start < bytes.size() && bytes[start] != '\n' && bytes[start] != '\r')
                ++start;
            ++start;
        }
        JournalReading reading = parseJournal(QByteArrayView(bytes).sliced(std::min(start, bytes.size())), from == 0);
        const auto& events = reading.events;
        const bool endsNormally = !events.empty() && events.back().kind == EventKind::Ended;
        const bool hasStart = std::any_of(events.begin(), events.end(),
                                          [](const JournalEvent& e) { return e.kind == EventKind::Started; });
        if (from == 0 || hasStart || endsNormally)
            return endsNormally && !hasStart ? LastRun{} : lastRun(events);
        piece *= 2;
    }
}

void restoreBoards(Exchange& exchange, const BoardsState& boards)
{
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        for (const zayavka& bid : boards.bids[b])
            exchange.bids(board).at(bid.number) = bid;
        exchange.nextBid(board) = boards.next[b];
    }
}

std::vector<JournalEvent> restorationEvents(const BoardsState& boards)
{
    std::vector<JournalEvent> events;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        JournalEvent counter = consoleEvent(EventKind::BoardRestored);
        counter.board = board;
        counter.number = boards.next[b];
        events.push_back(counter);
        for (const zayavka& bid : boards.bids[b])
            events.push_back(bidEvent(EventKind::BidRestored, board, bid));
    }
    return events;
}

std::vector<JournalEvent> declinedEvents(const BoardsState& boards)
{
    std::vector<JournalEvent> events;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        if (boards.bids[b].empty())
            continue;
        JournalEvent declined = consoleEvent(EventKind::BoardsDeclined);
        declined.board = board;
        declined.number = boards.next[b];
        declined.quantity = static_cast<std::int32_t>(boards.bids[b].size());
        events.push_back(declined);
    }
    return events;
}

std::vector<PricePoint> priceHistory(const std::vector<JournalEvent>& events, const QString& resource)
{
    std::vector<PricePoint> points;
    appendPriceHistory(points, events, resource);
    return points;
}

void appendPriceHistory(std::vector<PricePoint>& points, std::span<const JournalEvent> events, const QString& resource)
{
    for (const JournalEvent& e : events) {
        if (!movesPrice(e.kind) || !e.oldValue || !e.newValue || e.resource != resource)
            continue;
        const QDateTime when(e.date, e.time);
        if (points.empty())
            points.push_back({when, *e.oldValue});
        points.push_back({when, *e.newValue});
    }
}

} // namespace birzha
