/*
 * Turns the exchange's records into journal events and events into the text of their cells. The
 * builders at the end start from one time stamp and copy in the fields their kind uses, leaving
 * the rest at their defaults; `cell` later renders those defaults as empty text, one column per
 * call, for the CSV writers. Kind names are looked up in the shared `EventKinds` table in both
 * directions, so writing and reading agree on them.
 */
#include "core/journal/JournalEvent.h"

#include <QDateTime>
#include <charconv>

namespace birzha {

namespace {

// Indexed by `JournalColumn`, so the order must follow that enum. The size is fixed, so a title
// left out would still compile and leave a null pointer in the last place.
constexpr std::array<const char16_t*, JournalColumnCount> ColumnTitles{
    u"Дата",       u"Время",  u"Событие", u"Доска", u"Номер", u"Время записи", u"Государство",
    u"Контрагент", u"Ресурс", u"Кол-во",  u"Цена",  u"Было",  u"Стало",        u"Платежка",
};

const QString SaleBoardName = QStringLiteral("Продажа");
const QString BuyBoardName = QStringLiteral("Покупка");

// Numbers are written with a '.' and the fewest digits that read back to the same value, whatever the
// operator's locale: the file is read by spreadsheets and by the console alike.
QString numberCell(double value)
{
    // The shortest form of a double fits well within 64 characters. It may be in scientific
    // notation: 100000 comes out as 1e+05, being shorter than 100000.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // `to_chars` writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

JournalEvent stamped(EventKind kind)
{
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    JournalEvent event;
    event.date = now.date();
    const QTime time = now.time();
    // Milliseconds are dropped because the cell holds only HH:mm:ss; the event in memory then
    // equals its written form.
    event.time = QTime(time.hour(), time.minute(), time.second());
    event.kind = kind;
    return event;
}

} // namespace

QString eventKindName(EventKind kind)
{
    return QString::fromUtf16(eventKindInfo(kind).name);
}

std::optional<EventKind> eventKindFromName(QStringView name)
{
    // The match is exact, case and spaces included; an unknown name gives no kind.
    for (const EventKindInfo& info : EventKinds)
        if (name == QStringView(info.name))
            return info.kind;
    return std::nullopt;
}

QString journalColumnTitle(JournalColumn column)
{
    return QString::fromUtf16(ColumnTitles[static_cast<std::size_t>(column)]);
}

QString journalBoardName(Board board)
{
    return board == Board::Sell ? SaleBoardName : BuyBoardName;
}

QString JournalEvent::cell(JournalColumn column) const
{
    switch (column) {
    case JournalColumn::Date:
        return date.toString(Qt::ISODate);
    case JournalColumn::Time:
        return time.toString(QStringLiteral("HH:mm:ss"));
    case JournalColumn::Kind:
        return eventKindName(kind);
    case JournalColumn::Board:
        return !board ? QString() : *board == Board::Sell ? SaleBoardName : BuyBoardName;
    case JournalColumn::Number:
        return number == 0 ? QString() : QString::number(number);
    case JournalColumn::RecordTime:
        return recordTime.toString();
    case JournalColumn::State:
        return state;
    case JournalColumn::Counterparty:
        return counterparty;
    case JournalColumn::Resource:
        return resource;
    case JournalColumn::Quantity:
        // Quantity and price are blank only when both are 0: quantity 5 at price 0 is written as 5
        // and 0.
        return quantity == 0 && price == 0 ? QString() : QString::number(quantity);
    case JournalColumn::Price:
        return quantity == 0 && price == 0 ? QString() : numberCell(price);
    case JournalColumn::OldValue:
        // Presence decides here, not the value, so a change from 0 still writes 0.
        return oldValue ? numberCell(*oldValue) : QString();
    case JournalColumn::NewValue:
        return newValue ? numberCell(*newValue) : QString();
    case JournalColumn::PaymentOrder:
        return paymentOrder.toString();
    }
    return {};
}

JournalEvent consoleEvent(EventKind kind)
{
    return stamped(kind);
}

JournalEvent bidEvent(EventKind kind, Board board, const zayavka& bid, const QString& counterparty)
{
    JournalEvent event = stamped(kind);
    event.board = board;
    event.number = bid.number;
    event.recordTime = bid.time;
    event.state = bid.state;
    event.counterparty = counterparty;
    event.resource = bid.resource;
    event.quantity = bid.quantity;
    event.price = bid.price;
    return event;
}

JournalEvent orderEvent(EventKind kind, const zak& order)
{
    JournalEvent event = stamped(kind);
    event.number = order.number;
    event.recordTime = order.time;
    event.state = order.state;
    const int k = resourceOfOperation(order.operation);
    // An operation that yields no resource number (0) is kept as its own text.
    event.resource = k != 0 ? resourceName(k) : order.operation;
    event.quantity = order.quantity;
    event.price = order.price;
    event.paymentOrder = order.paymentOrder;
    return event;
}

JournalEvent valueEvent(EventKind kind, int resource, double oldValue, double newValue)
{
    JournalEvent event = stamped(kind);
    event.resource = resourceName(resource);
    event.oldValue = oldValue;
    event.newValue = newValue;
    return event;
}

JournalEvent stateEvent(EventKind kind, const QString& state)
{
    JournalEvent event = stamped(kind);
    event.state = state;
    return event;
}

} // namespace birzha
