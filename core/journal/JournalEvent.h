#pragma once

#include "core/exchange/Exchange.h"
#include "core/journal/JournalText.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <optional>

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
    // A state's proposal from its phone came into the inbox: board, state (the proposing state), resource,
    // quantity, price; for a withdrawal or a take-up also the bid's number and time, and for a take-up
    // the bid's own state as the counterparty. Nothing is on a board yet.
    ProposalSubmitted,
    ProposalDeclined, // the same fields: the operator declined it, or it no longer fitted when accepted
};
constexpr int EventKindCount = 17;

// What every reader of the journal knows of an event kind.
struct EventKindInfo
{
    EventKind kind;
    const char16_t* name; // as written in the file and shown to the operator
    // It moves a resource's world price: its resource, and the price before and after (Было, Стало).
    bool movesPrice;
    // A run's replay changes by it: a bid put on or taken off a board, a board's counter, or whether the
    // run's bids still stand (a start empties the boards, a normal end takes the bids with it).
    bool touchesBoards;
};

// One row per kind, in the enum's order.
inline constexpr std::array<EventKindInfo, EventKindCount> EventKinds{{
    {EventKind::Started, u"Запуск", false, true},
    {EventKind::Ended, u"Завершение", false, true},
    {EventKind::BidPosted, u"Заявка выставлена", false, true},
    {EventKind::BidWithdrawn, u"Заявка снята", false, true},
    {EventKind::BidTaken, u"Заявка принята", false, true},
    {EventKind::OrderBooked, u"Заказ забронирован", false, false},
    {EventKind::OrderCompleted, u"Заказ завершен", true, false},
    {EventKind::OrderDeleted, u"Заказ удален", false, false},
    {EventKind::PriceChanged, u"Цена изменена", true, false},
    {EventKind::QuotaChanged, u"Квота изменена", false, false},
    {EventKind::StateAdded, u"Государство добавлено", false, false},
    {EventKind::StateRemoved, u"Государство удалено", false, false},
    {EventKind::BoardRestored, u"Доска восстановлена", false, true},
    {EventKind::BidRestored, u"Заявка восстановлена", false, true},
    {EventKind::BoardsDeclined, u"Доски не восстановлены", false, false},
    {EventKind::ProposalSubmitted, u"Предложение подано", false, false},
    {EventKind::ProposalDeclined, u"Предложение отклонено", false, false},
}};

// Every kind has its row, at its place, with a name: a kind added to the enum without one does not compile.
constexpr bool eventTableFollowsEnum()
{
    for (std::size_t i = 0; i < EventKinds.size(); ++i)
        if (EventKinds[i].kind != static_cast<EventKind>(i) || EventKinds[i].name == nullptr ||
            EventKinds[i].name[0] == u'\0')
            return false;
    return static_cast<int>(EventKind::ProposalDeclined) + 1 == EventKindCount;
}
static_assert(eventTableFollowsEnum(), "EventKinds needs one row per EventKind, in the enum's order, each named");

constexpr const EventKindInfo& eventKindInfo(EventKind kind)
{
    return EventKinds[static_cast<std::size_t>(kind)];
}
constexpr bool movesPrice(EventKind kind)
{
    return eventKindInfo(kind).movesPrice;
}
constexpr bool touchesBoards(EventKind kind)
{
    return eventKindInfo(kind).touchesBoards;
}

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
// A board's name in the "Доска" column.
QString journalBoardName(Board board);

// One event. Fields an event does not use stay empty (0 for numbers) and are written as empty cells. The
// fields are in the order that packs them closest (the store holds every event of the journal); the
// columns' order is JournalColumn's.
struct JournalEvent
{
    QDate date;
    QTime time;
    EventKind kind = EventKind::Started;
    std::optional<Board> board;
    std::int32_t number = 0;
    std::int32_t quantity = 0;
    JournalText recordTime; // the bid's or order's own time text
    JournalText paymentOrder;
    QString state;                  // who posted the bid, booked the order, or joined or left the list
    QString counterparty;           // the state that took a bid up
    QString resource;               // a catalogue name; an order whose operation names none keeps the operation
    double price = 0;               // a bid's price or an order's sum
    std::optional<double> oldValue; // world price or quota before the change
    std::optional<double> newValue; // and after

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

} // namespace birzha
