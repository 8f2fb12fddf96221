/*
 * Turns typed texts into prices, bid records and slot numbers, and carries out the operator's
 * actions on the boards of an Exchange. A text that cannot be used is refused by an exception,
 * while the two check functions return a reason, empty when there is none. Board actions change
 * the slot first and write the journal event afterwards, so a refused action records nothing.
 */
#include "core/exchange/Bids.h"

#include "core/base/NumberText.h"
#include "core/journal/Journal.h"

#include <cmath>

namespace birzha {

namespace {

QString priceText(double value, const QString& fieldName)
{
    // Two finite numbers can still overflow: 1E200 × 1E200 is infinite and is refused here under
    // the field's name.
    if (!std::isfinite(value))
        throw Error(QStringLiteral("%1: значение вне допустимого диапазона").arg(fieldName));
    return floatToText(value);
}

} // namespace

QString unitPriceText(const TypedNumber& total, const TypedNumber& quantity)
{
    const double lot = typedFloat(total);
    const double units = typedFloat(quantity);
    // A zero quantity throws inside divide(), before priceText() runs. A total of 100 for 8 units
    // gives 12.5.
    return priceText(divide(lot, units), QStringLiteral("Цена за ед."));
}

QString totalPriceText(const TypedNumber& unitPrice, const TypedNumber& quantity)
{
    const double unit = typedFloat(unitPrice);
    const double units = typedFloat(quantity);
    return priceText(unit * units, QStringLiteral("Цена за все"));
}

zayavka bidFromTexts(const QString& time, const QString& state, const QString& resource, const TypedNumber& quantity,
                     const TypedNumber& price)
{
    zayavka bid;
    bid.time = time;
    bid.state = state;
    bid.resource = resource;
    // Quantity goes first, so its error is the one reported when both texts are bad. The number
    // stays 0 until appendBid() assigns a slot.
    bid.quantity = typedWhole(quantity);
    bid.price = typedFloat(price);
    return bid;
}

QString boardTitle(Board board)
{
    return board == Board::Buy ? QStringLiteral("Покупка") : QStringLiteral("Продажа");
}

QString noRoomProblem(const Exchange& exchange, Board board)
{
    // The counter names the next slot to fill: 200 still has room, 201 does not. Taking a bid off
    // does not lower it.
    const std::int32_t next = board == Board::Buy ? exchange.nextBuyBid : exchange.nextSellBid;
    if (next <= BidSlots)
        return {};
    return QStringLiteral("На доске «%1» нет свободного места: не более %2 заявок за сеанс")
        .arg(boardTitle(board))
        .arg(BidSlots);
}

QString resourceProblem(const QString& resource, const QString& field)
{
    if (resource.isEmpty())
        return QStringLiteral("%1 не выбран").arg(field);
    if (!resourceNames().contains(resource))
        return QStringLiteral("%1: «%2» нет в списке ресурсов").arg(field, resource);
    return {};
}

std::int32_t bidNumberFromText(const TypedNumber& typed)
{
    // The floor is taken before the range check: 12.7 becomes slot 12, while 0.5 becomes 0 and is
    // refused.
    const std::int32_t number = typedIntFloor(typed);
    if (!BidBook::inRange(number))
        throw Error(QStringLiteral("Номер заявки %1 вне диапазона 1–%2").arg(number).arg(BidSlots));
    return number;
}

void takeBidOff(Exchange& exchange, Board board, std::int32_t lookedUpBid)
{
    if (lookedUpBid == 0)
        throw Error(QStringLiteral("Номер заявки не принят: введите его и нажмите «Принять номер заявки»"));
    exchange.clearBid(board, lookedUpBid);
}

std::int32_t postBid(Exchange& exchange, Board board, const zayavka& bid)
{
    const std::int32_t n = exchange.appendBid(board, bid);
    // The event is built from the stored slot, since the bid passed in does not carry the number
    // just assigned.
    journal(bidEvent(EventKind::BidPosted, board, exchange.bids(board).at(n)));
    return n;
}

namespace {

// An empty slot that was looked up stays empty and leaves nothing in the journal.
void takeOff(Exchange& exchange, Board board, std::int32_t lookedUpBid, EventKind kind, const QString& taker)
{
    // Copied before the slot is cleared, because the event needs the old contents. Number 0 skips
    // at(), whose range error would otherwise replace the clearer message of takeBidOff().
    const zayavka bid = lookedUpBid != 0 ? exchange.bids(board).at(lookedUpBid) : zayavka{};
    takeBidOff(exchange, board, lookedUpBid);
    if (bid.number != 0)
        journal(bidEvent(kind, board, bid, taker));
}

} // namespace

void withdrawBid(Exchange& exchange, Board board, std::int32_t lookedUpBid)
{
    takeOff(exchange, board, lookedUpBid, EventKind::BidWithdrawn, {});
}

// The taker goes into the journal event alone; the slot is emptied just as in a withdrawal.
void takeUpBid(Exchange& exchange, Board board, std::int32_t lookedUpBid, const QString& taker)
{
    takeOff(exchange, board, lookedUpBid, EventKind::BidTaken, taker);
}

} // namespace birzha
