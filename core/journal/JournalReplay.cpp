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
    return readLastRun(path, JournalPieceBytes);
}

namespace {

bool lineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The whole lines of the file's bytes [from, to): a piece read from any byte but the file's first is read
// from the first line start in it (every line end starts a line: a quote never spans one). Empty when no
// line starts in the piece.
struct Lines
{
    QByteArray bytes;
    qint64 start = 0; // where in the file the first whole line begins
};

Lines linesBetween(int fd, qint64 from, qint64 to, const QString& path)
{
    QByteArray bytes(static_cast<qsizetype>(to - from), Qt::Uninitialized);
    const qsizetype got = fileio::readAt(fd, bytes.data(), static_cast<off_t>(from), bytes.size());
    if (got != bytes.size())
        refuseJournal(ioMessage(got < 0 ? errno : EIO), path);
    qsizetype skip = 0;
    if (from > 0) {
        while (skip < bytes.size() && !lineEnd(bytes[skip]))
            ++skip;
        if (skip == bytes.size())
            return {{}, to};
        ++skip;
    }
    bytes.remove(0, skip);
    return {bytes, from + skip};
}

} // namespace

LastRun readLastRun(const QString& path, qint64 pieceBytes)
{
    struct stat info = {};
    const fileio::Descriptor file = openJournalToRead(path, info);
    if (file.get() < 0)
        return {};
    const int fd = file.get();
    const qint64 size = info.st_size;

    // Backwards, a piece at a time, to the last run's start: one piece and its events are held at a
    // time, however long the run. The file's last event says at once whether the run ended normally.
    RunReplay replay;
    qint64 boundary = size; // the bytes from here on have been read; a line starts here
    qint64 resume = size;   // where the replay goes on forwards: the end of the piece holding the start
    qint64 piece = pieceBytes;
    bool lastSeen = false;
    while (boundary > 0) {
        const qint64 from = std::max<qint64>(0, boundary - piece);
        const Lines lines = linesBetween(fd, from, boundary, path);
        if (lines.start >= boundary) {
            piece *= 2; // a line longer than the piece: read further back
            continue;
        }
        piece = pieceBytes;
        const std::vector<JournalEvent> events = parseJournal(lines.bytes, from == 0).events;
        if (!lastSeen && !events.empty()) {
            lastSeen = true;
            // A run that ended normally leaves nothing to offer back.
            if (events.back().kind == EventKind::Ended)
                return {};
        }
        const auto start = std::find_if(events.rbegin(), events.rend(),
                                        [](const JournalEvent& e) { return e.kind == EventKind::Started; });
        // No start at all: the whole journal is one run that never said it began.
        if (start != events.rend() || lines.start == 0) {
            for (auto e = start == events.rend() ? events.begin() : std::prev(start.base()); e != events.end(); ++e)
                replay.take(*e);
            resume = boundary;
            break;
        }
        boundary = lines.start;
    }
    if (!lastSeen)
        return {};

    // Forwards from that piece's end, a piece at a time, replaying each piece's events and keeping none:
    // what is held is the boards, never the run.
    qint64 at = resume;
    piece = pieceBytes;
    while (at < size) {
        const qint64 to = std::min(size, at + piece);
        QByteArray bytes(static_cast<qsizetype>(to - at), Qt::Uninitialized);
        const qsizetype got = fileio::readAt(fd, bytes.data(), at, bytes.size());
        if (got != bytes.size())
            refuseJournal(ioMessage(got < 0 ? errno : EIO), path);
        if (to < size) {
            // Up to the piece's last line end; the line it cuts is read with the next piece.
            qsizetype end = bytes.size();
            while (end > 0 && !lineEnd(bytes[end - 1]))
                --end;
            if (end == 0) {
                piece *= 2;
                continue;
            }
            bytes.truncate(end);
        }
        piece = pieceBytes;
        for (const JournalEvent& e : parseJournal(bytes, at == 0).events)
            replay.take(e);
        at += bytes.size();
    }
    return replay.run();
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
