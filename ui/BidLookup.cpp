/*
 * Fetches one bid of a board by the number typed in a line edit, writes its five fields into the
 * display widgets and hands the number back to the caller.
 */
#include "ui/BidLookup.h"

#include "core/Bids.h"
#include "core/NumberText.h"
#include "ui/Unit1.h"

#include <QLineEdit>

namespace birzha {

std::int32_t lookUpBid(Board board, const QLineEdit* numberField, const BidFields& display)
{
    const std::int32_t n = bidNumberFromText(numberField->text());
    const zayavka& bid = exchange.bids(board).at(n);
    display.number->setText(intToText(bid.number));
    display.state->setText(bid.state);
    display.resource->setText(bid.resource);
    display.quantity->setText(intToText(bid.quantity));
    display.price->setText(floatToText(bid.price));
    return n;
}

} // namespace birzha
