/*
 * Turns a request, plus the state its code belongs to, into a CheckedProposal, or throws Error
 * with the reason. checkProposal first settles that the state is on the list, then branches by
 * kind: a bid is built afresh from the request, while a withdrawal or take-up fetches a bid
 * already on the board and tests whose it is. The request's numbers are rendered back to text,
 * because the shared conversions take text with a caption. The exchange is only read here, so a
 * result holds just for the moment it was made. proposalText works from the checked result alone.
 */
#include "core/proposals/ProposalCheck.h"

#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "core/exchange/StateList.h"

namespace birzha {

namespace {

// The captions of the entry windows' fields, which their messages name.
const QString StateCaption = QStringLiteral("Государство");
const QString ResourceCaption = QStringLiteral("Тип ресурса");
const QString QuantityCaption = QStringLiteral("Количество");
const QString PriceCaption = QStringLiteral("Цена");
const QString UnitPriceCaption = QStringLiteral("Цена за ед.");

QString numberCaption(Board board)
{
    return board == Board::Sell ? QStringLiteral("Номер заявки на продажу") : QStringLiteral("Номер заявки на покупку");
}

// A number of the request as the window would have shown it typed: its number text.
TypedNumber typed(double value, const QString& caption)
{
    return {floatToText(value), caption};
}

zayavka proposedBid(const Exchange& exchange, const QString& state, const ProposalRequest& request)
{
    if (const QString why = resourceProblem(request.resource, ResourceCaption); !why.isEmpty())
        throw Error(why);
    // The preview's price is the lot's: typed as such, or the price of one unit times the quantity.
    const QString priceText =
        request.priceOf == PriceOf::Lot
            ? floatToText(request.price)
            : totalPriceText(typed(request.price, UnitPriceCaption), typed(request.quantity, QuantityCaption));
    // The bid's price is the lot's, whichever way the request put it: 50 per Unit with quantity 10
    // arrives here as the text of 500.
    zayavka bid =
        bidFromTexts({}, state, request.resource, typed(request.quantity, QuantityCaption), {priceText, PriceCaption});
    // This looks for room without reserving any, so a bid that passes now can still find the board
    // full when it is posted.
    if (const QString why = noRoomProblem(exchange, request.board); !why.isEmpty())
        throw Error(why);
    return bid;
}

// Finds the bid a withdrawal or take-up names. checkProposal copies the result into its own
// struct, so a kept proposal still describes the bid after the board has changed.
const zayavka& bidOnBoard(const Exchange& exchange, const ProposalRequest& request)
{
    const TypedNumber number = typed(request.number, numberCaption(request.board));
    // The result is dropped on purpose: the call is made for the refusal it throws.
    typedWhole(number); // no fraction: a bid is named by its number exactly
    const std::int32_t n = bidNumberFromText(number);
    const zayavka& bid = exchange.bids(request.board).at(n);
    // Number 0 marks a slot without a bid, so a number can be valid for the board and still name
    // nothing.
    if (bid.number == 0)
        throw Error(QStringLiteral("Заявки № %1 нет на доске «%2»: она снята или принята")
                        .arg(n)
                        .arg(boardTitle(request.board)));
    return bid;
}

} // namespace

CheckedProposal checkProposal(const Exchange& exchange, const QStringList& states, const QString& state,
                              const ProposalRequest& request)
{
    if (const QString why = stateProblem(states, state, StateCaption); !why.isEmpty())
        throw Error(why);
    CheckedProposal checked;
    checked.kind = request.kind;
    checked.board = request.board;
    checked.state = state;
    switch (request.kind) {
    case ProposalKind::Bid:
        checked.bid = proposedBid(exchange, state, request);
        break;
    case ProposalKind::Withdrawal:
        checked.bid = bidOnBoard(exchange, request);
        // The mirror of the take-up test below: a bid of state A can be withdrawn by A alone and
        // taken up by anyone but A.
        if (checked.bid.state != state)
            throw Error(QStringLiteral("Заявка № %1 на доске «%2» — не заявка государства «%3»: снять её нельзя")
                            .arg(checked.bid.number)
                            .arg(boardTitle(request.board), state));
        break;
    case ProposalKind::TakeUp:
        checked.bid = bidOnBoard(exchange, request);
        if (checked.bid.state == state)
            throw Error(QStringLiteral("Заявка № %1 на доске «%2» — своя заявка государства «%3»: принять её нельзя")
                            .arg(checked.bid.number)
                            .arg(boardTitle(request.board), state));
        break;
    }
    return checked;
}

QString proposalText(const CheckedProposal& proposal)
{
    const zayavka& bid = proposal.bid;
    // For a take-up this opens with the bid's owner, and the taker follows after the arrow at the
    // end of the line.
    const QString what = QStringLiteral("%1 — %2, %3 шт., цена %4")
                             .arg(bid.state, bid.resource, intToText(bid.quantity), floatToText(bid.price));
    switch (proposal.kind) {
    case ProposalKind::Bid:
        break;
    case ProposalKind::Withdrawal:
        // The title and description go in through one arg call with two values, which substitutes
        // them in a single pass, so a "%1" inside a name is not taken for a placeholder.
        return QStringLiteral("Снять заявку № %1 (%2): %3").arg(bid.number).arg(boardTitle(proposal.board), what);
    case ProposalKind::TakeUp:
        return QStringLiteral("Принять заявку № %1 (%2): %3 ← %4")
            .arg(bid.number)
            .arg(boardTitle(proposal.board), what, proposal.state);
    }
    return QStringLiteral("%1: %2").arg(boardTitle(proposal.board), what);
}

} // namespace birzha
