#pragma once

#include "core/exchange/Exchange.h"
#include "core/journal/JournalEvent.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace birzha {

// The boards as an event sequence leaves them.
struct BoardsState
{
    std::array<std::vector<zayavka>, 2> bids; // indexed by Board, ascending numbers
    std::array<std::int32_t, 2> next{1, 1};   // the boards' next bid numbers
    bool empty() const { return bids[0].empty() && bids[1].empty(); }
};
// The last run: the events from the last start on. It ended normally when its last start is
// followed by an end.
struct LastRun
{
    bool endedNormally = true;
    BoardsState boards;
};
LastRun lastRun(const std::vector<JournalEvent>& events);
// Replays events one at a time, as they come: a start begins a new run with empty boards, an end
// marks the run ended normally. lastRun replays the events of the last run; the public board replays
// the journal as it grows. Only the kinds that touch the boards (EventKinds) change it.
class RunReplay
{
public:
    void take(const JournalEvent& event);
    LastRun run() const;

private:
    std::array<std::map<std::int32_t, zayavka>, 2> m_bids;
    std::array<std::int32_t, 2> m_next{1, 1};
    bool m_endedNormally = true;
    bool m_taken = false;
};
// The last run of the journal in the current directory, read backwards from the end of the file only
// as far as that run's start (or its normal end, when the file ends with one): the cost follows the
// last run, not the whole history. Only a run that did not end normally has its boards replayed (a
// normal end leaves nothing to offer back), forwards from its start, a piece at a time: the memory it
// takes follows the bids on the boards, never the run's length. A missing file is an empty journal.
// Throws the I/O message. `pieceBytes` is how much is read at a time (JournalPieceBytes unless a test
// makes it small).
LastRun readLastRun();
LastRun readLastRun(const QString& path);
LastRun readLastRun(const QString& path, qint64 pieceBytes);

// Puts the boards back into an empty exchange: the bids in their slots and both counters.
void restoreBoards(Exchange& exchange, const BoardsState& boards);
// The events that record a restoration, so that a second crash restores the same boards again.
std::vector<JournalEvent> restorationEvents(const BoardsState& boards);
// The events that record boards the operator chose not to put back: one for each board that had bids.
std::vector<JournalEvent> declinedEvents(const BoardsState& boards);

// The world price of a resource over the game, from the events that move it (EventKinds): the price
// before the first change, then the price after each change.
struct PricePoint
{
    QDateTime when;
    double price = 0;
};
std::vector<PricePoint> priceHistory(const std::vector<JournalEvent>& events, const QString& resource);
// Continues a history with later events.
void appendPriceHistory(std::vector<PricePoint>& points, std::span<const JournalEvent> events, const QString& resource);

} // namespace birzha
