#pragma once

// The console's check of a proposal, by the rules the entry windows apply to what the operator types:
// the same conversions, the same limits and the same messages, so that a proposal the console takes
// is one a window would have posted, and a refusal reads as the window's would.

#include "core/exchange/Exchange.h"
#include "core/proposals/ProposalRequest.h"

#include <QString>
#include <QStringList>

namespace birzha {

struct CheckedProposal
{
    ProposalKind kind = ProposalKind::Bid;
    Board board = Board::Sell;
    // A bid: exactly what posting will put on the board (its number and time are given at posting).
    // A withdrawal or a take-up: the bid on the board that it takes off, number included.
    zayavka bid;
    // The state whose code came with the proposal: the bid's state, the one withdrawing, the taker.
    QString state;
};

// Checks the request of `state` (the state its code belongs to, never a name from the request)
// against the list of states and the exchange as they are now; refuses (Error) with the reason, in
// Russian, naming the field or value at fault:
// - the state must be one of the list;
// - a bid: a resource of the catalogue, a whole quantity, a price that is a number (the price of one
//   unit is multiplied out as the window does), and room left on its board for this run;
// - a withdrawal: a whole bid number of the board, a bid on the board, and the state's own;
// - a take-up: a whole bid number of the board, a bid on the board, and not the state's own.
// Accepting a proposal later checks it again, since the board and the list may have changed.
CheckedProposal checkProposal(const Exchange& exchange, const QStringList& states, const QString& state,
                              const ProposalRequest& request);

// One line that says what carrying the proposal out does, as the inbox shows it:
// "Продажа: Борея — Жилье, 10 шт., цена 500", "Снять заявку № 3 (Покупка): …", "Принять заявку № 5 (Продажа): …".
QString proposalText(const CheckedProposal& proposal);

} // namespace birzha
