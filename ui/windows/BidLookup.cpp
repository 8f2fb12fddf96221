/*
 * Turns a typed number into a bid of the given board and spreads that bid's row of texts over the
 * caller's fields.
 */
#include "ui/windows/BidLookup.h"

#include "core/exchange/Bids.h"
#include "ui/windows/RecordRows.h"
#include "ui/windows/Unit1.h"

#include <QLineEdit>

namespace birzha {

std::int32_t lookUpBid(Board board, const QLineEdit* numberField, const QString& caption, const BidFields& display)
{
    const std::int32_t n = bidNumberFromText({numberField->text(), caption});
    // Runs before the first setText, so a number refused here leaves the earlier bid displayed and
    // the caller's lookedUpBid unchanged.
    const zayavka& bid = exchange.bids(board).at(n);
    const QStringList texts = bidRow(bid);
    display.number->setText(texts[BidNumber]);
    display.state->setText(texts[BidState]);
    display.resource->setText(texts[BidResource]);
    display.quantity->setText(texts[BidQuantity]);
    display.price->setText(texts[BidPrice]);
    return n;
}

} // namespace birzha
