#pragma once

#include "core/base/NumberText.h"
#include "core/exchange/Exchange.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace birzha {

// Pricing a bid from what the operator typed. The typed price is parsed before the quantity, so a
// bad price is reported first; a result that a number cannot hold is refused. A text that is no
// number names its field (TypedNumber).
// "Цена за все": the price of one unit, total / quantity, as number text.
QString unitPriceText(const TypedNumber& total, const TypedNumber& quantity);
// "Цена за ед.": the price of the whole lot, unit price × quantity, as number text.
QString totalPriceText(const TypedNumber& unitPrice, const TypedNumber& quantity);

// A bid from the texts of a bid preview: the quantity, a whole number (a zero fraction allowed, any
// other fraction refused), then the price converted.
// Both conversions come before anything is posted, so a bid that fails leaves no trace on its board.
zayavka bidFromTexts(const QString& time, const QString& state, const QString& resource, const TypedNumber& quantity,
                     const TypedNumber& price);

// The board's title: "Продажа", "Покупка".
QString boardTitle(Board board);

// Why the board takes no more bids (its 200 numbers of this run are used up); empty while it does.
QString noRoomProblem(const Exchange& exchange, Board board);

// Why a bid cannot name the resource, in the operator's words, field being the caption where it is
// shown; empty for a name of the catalogue (exactly, letter case included).
QString resourceProblem(const QString& resource, const QString& field);

// The bid number typed into a lookup field: the floor of the number, which must name a slot of a
// board (1 to 200).
std::int32_t bidNumberFromText(const TypedNumber& typed);

// Takes bid lookedUpBid off its board. lookedUpBid is 0 until a number has been looked up; an empty
// slot stays empty.
void takeBidOff(Exchange& exchange, Board board, std::int32_t lookedUpBid);

// The operator's actions on a board, each recorded in the operations journal once it is done:
// posting a bid into the board's next slot (returns its number), withdrawing the bid looked up last,
// and another state (taker, as picked) taking it up.
std::int32_t postBid(Exchange& exchange, Board board, const zayavka& bid);
void withdrawBid(Exchange& exchange, Board board, std::int32_t lookedUpBid);
void takeUpBid(Exchange& exchange, Board board, std::int32_t lookedUpBid, const QString& taker);

} // namespace birzha
