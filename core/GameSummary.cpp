/*
 * Turns a journal event into a deal with seller and buyer named, or into nothing when it records
 * none.
 */
#include "core/GameSummary.h"

namespace birzha {

std::optional<Deal> dealOf(const JournalEvent& event)
{
    Deal deal;
    deal.when = QDateTime(event.date, event.time);
    deal.resource = event.resource;
    // The sign is dropped here, so the order case below reads it from the event: -5 becomes 5 sold
    // to the exchange.
    deal.quantity = event.quantity < 0 ? -event.quantity : event.quantity;
    deal.price = event.price;
    switch (event.kind) {
    case EventKind::BidTaken:
        // Without a board the seller cannot be told from the buyer.
        if (!event.board)
            return std::nullopt;
        if (*event.board == Board::Sell) {
            deal.seller = event.state;
            deal.buyer = event.counterparty;
        } else {
            deal.seller = event.counterparty;
            deal.buyer = event.state;
        }
        return deal;
    case EventKind::OrderCompleted:
        deal.withExchange = true;
        if (event.quantity < 0) { // a sale to the exchange
            deal.seller = event.state;
            deal.buyer = ExchangeParty;
        } else {
            // A zero quantity also counts as a purchase.
            deal.seller = ExchangeParty;
            deal.buyer = event.state;
        }
        return deal;
    default:
        return std::nullopt;
    }
}

} // namespace birzha
