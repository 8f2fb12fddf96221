#pragma once

#include "core/exchange/Exchange.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace birzha {

// The operations journal: "jurnal.csv" in the data folder, one line per event, UTF-8 CSV with a
// header row and RFC 4180 quoting. Every action that succeeds appends its line and flushes it to the
// disk before the action counts as done; a line that cannot be written never stops the action.
inline const QString JournalFile = QStringLiteral("jurnal.csv");

enum class EventKind : std::uint8_t {
    Started,        // the console started (after the question about a crashed run was answered)
    Ended,          // the console ended normally
    BidPosted,      // board, number, time, state, resource, quantity, price
    BidWithdrawn,   // the same fields, as the bid stood
    BidTaken,       // the same, and the counterparty
    OrderBooked,    // number, time, state, resource, quantity, sum, payment order
    OrderCompleted, // the same, and the world price before and after
    OrderDeleted,   // the same as booked
    PriceChanged,   // resource, old and new world price
    QuotaChanged,   // resource, old and new quota
    StateAdded,     // state
    StateRemoved,   // state
    BoardRestored,  // board, number = the board's next bid number after a crash
    BidRestored,    // a bid put back on its board after a crash, as posted
    BoardsDeclined, // board, number = its counter, quantity = its bids: not put back after a crash
};
constexpr int EventKindCount = 15;

// The event's name as written in the file and shown to the operator.
QString eventKindName(EventKind kind);
std::optional<EventKind> eventKindFromName(QStringView name);

// The columns of the file, in order.
enum class JournalColumn : std::uint8_t {
    Date,
    Time,
    Kind,
    Board,
    Number,
    RecordTime,
    State,
    Counterparty,
    Resource,
    Quantity,
    Price,
    OldValue,
    NewValue,
    PaymentOrder,
};
constexpr int JournalColumnCount = 14;
QString journalColumnTitle(JournalColumn column);

// A short text of an event (a bid's or order's own time, a payment order). Up to fifteen bytes of UTF-8
// are kept inside the event, so that reading a long journal makes no string for each of them; a longer
// text is kept as a string.
class JournalText
{
public:
    JournalText() = default;
    JournalText(const QString& text); // NOLINT(google-explicit-constructor): events are filled from records' texts
    static JournalText fromUtf8(QByteArrayView bytes);
    QString toString() const;
    // Its length in UTF-16 units: toString()'s for any valid UTF-8.
    qsizetype size() const;

private:
    static constexpr std::size_t Inline = 15;
    std::array<char, Inline> m_bytes{};
    std::uint8_t m_size = 0;
    QString m_long; // a text of more bytes than fit inside
};

// One event. Fields an event does not use stay empty (0 for numbers) and are written as empty cells.
struct JournalEvent
{
    QDate date;
    QTime time;
    EventKind kind = EventKind::Started;
    std::optional<Board> board;
    std::int32_t number = 0;
    JournalText recordTime; // the bid's or order's own time text
    QString state;          // who posted the bid, booked the order, or joined or left the list
    QString counterparty;   // the state that took a bid up
    QString resource;       // a catalogue name; an order whose operation names none keeps the operation
    std::int32_t quantity = 0;
    double price = 0;               // a bid's price or an order's sum
    std::optional<double> oldValue; // world price or quota before the change
    std::optional<double> newValue; // and after
    JournalText paymentOrder;

    // The cell of a column as written in the file (numbers with a '.' and every digit needed to
    // read them back exactly).
    QString cell(JournalColumn column) const;
};

// Events stamped now, built from the records they concern.
JournalEvent consoleEvent(EventKind kind);
JournalEvent bidEvent(EventKind kind, Board board, const zayavka& bid, const QString& counterparty = {});
JournalEvent orderEvent(EventKind kind, const zak& order);
JournalEvent valueEvent(EventKind kind, int resource, double oldValue, double newValue);
JournalEvent stateEvent(EventKind kind, const QString& state);

// The CSV text of events: the header row (when asked for) and one CRLF-terminated line each.
QByteArray journalHeader();
QByteArray journalLines(const std::vector<JournalEvent>& events);
// The same events for a spreadsheet that reads CSV by the operator's locale (a Russian Excel): UTF-8
// with a byte order mark, ';' between cells, numbers with the console's decimal separator, the header
// row first.
QByteArray spreadsheetCsv(const std::vector<JournalEvent>& events);

// When appended lines reach the disk. A flush writes out every line appended before it too, so lines
// whose loss only brings the journal back to how it was before them (a run's start, with the boards it
// put back or declined: the crashed run stays last and is offered again) can wait for the next one.
enum class JournalFlush {
    Now,
    WithNextLine,
};

// Appends the events to the journal in the current directory in one write and, unless told otherwise,
// flushes it to the disk. Never throws: a failure goes to the failure sink, once until a write succeeds
// again.
void journal(const std::vector<JournalEvent>& events, JournalFlush flush = JournalFlush::Now);
inline void journal(const JournalEvent& event)
{
    journal(std::vector<JournalEvent>{event});
}
// Off, the journal is not appended at all (a console that may not write its data folder writes nothing
// there). On by default.
void setJournalWritable(bool writable);
// Where a failed journal write is reported (the windows show it); returns the previous sink.
using JournalFailureSink = std::function<void(const QString& message, const QString& detail)>;
JournalFailureSink setJournalFailureSink(JournalFailureSink sink);
// Called after every append, whether or not it reached the disk: the console's public board follows
// each action by it. Returns the previous hook.
using JournalAppendHook = std::function<void()>;
JournalAppendHook setJournalAppendHook(JournalAppendHook hook);

// Reading. A line that is not a complete event (the torn last line of a crash, a line edited by
// hand into something else) is skipped, never an error.
struct JournalReading
{
    std::vector<JournalEvent> events; // in file order
    qsizetype skipped = 0;            // lines that were not events (the header not counted)
    qsizetype completeBytes = 0;      // where the last complete line ends
    // The longest cell of each column among the events read, in bytes as the file holds it.
    std::array<qsizetype, JournalColumnCount> longest{};
};
// A line ends at CR LF, LF or CR; a quote still open at the line's end makes that line one that is
// not an event. `fileStart` says whether the data begins the file, where the header row may stand.
JournalReading parseJournal(QByteArrayView data, bool fileStart = true);
// Reads the data as parseJournal does, adding its events, skipped lines and longest cells to what the
// reading holds already; its completeBytes become the bytes of this data taken.
void appendParsed(QByteArrayView data, bool fileStart, JournalReading& reading);
// The journal in the current directory; a missing file is an empty journal. Throws the I/O message.
JournalReading readJournal();
JournalReading readJournal(const QString& path);

// Splits CSV data into lines of fields with memchr, without converting anything: the floor a reader
// is judged against. Returns the number of fields.
qsizetype splitCsv(QByteArrayView data);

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
// the journal as it grows.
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
// normal end leaves nothing to offer back). A missing file is an empty journal. Throws the I/O message.
LastRun readLastRun();
LastRun readLastRun(const QString& path);

// Puts the boards back into an empty exchange: the bids in their slots and both counters.
void restoreBoards(Exchange& exchange, const BoardsState& boards);
// The events that record a restoration, so that a second crash restores the same boards again.
std::vector<JournalEvent> restorationEvents(const BoardsState& boards);
// The events that record boards the operator chose not to put back: one for each board that had bids.
std::vector<JournalEvent> declinedEvents(const BoardsState& boards);

// The world price of a resource over the game, from completions and price edits: the price before
// the first change, then the price after each change.
struct PricePoint
{
    QDateTime when;
    double price = 0;
};
std::vector<PricePoint> priceHistory(const std::vector<JournalEvent>& events, const QString& resource);
// Continues a history with later events.
void appendPriceHistory(std::vector<PricePoint>& points, std::span<const JournalEvent> events, const QString& resource);

} // namespace birzha
