#pragma once

// What a state's phone sends: one flat JSON object of a fixed shape, at most MaxRequestBytes.
//
//   {"kind":"bid","board":"sale","resource":"Жилье","quantity":10,"price":500,"priceOf":"lot"}
//   {"kind":"withdraw","board":"purchase","number":3}
//   {"kind":"take","board":"sale","number":5}
//
// "board" is "sale" or "purchase"; "priceOf" says whether "price" is the price of the whole lot
// ("lot") or of one unit ("unit"), as the entry windows take it. No state is named: the state is
// the one whose code came with the request. Every key of the kind and no other, each once; texts are
// strings, numbers are JSON numbers, nothing nested.

#include "core/exchange/Exchange.h"

#include <QByteArrayView>
#include <QString>

namespace birzha {

constexpr qsizetype MaxRequestBytes = 2048;

enum class ProposalKind { Bid, Withdrawal, TakeUp };
enum class PriceOf { Lot, Unit };

struct ProposalRequest
{
    ProposalKind kind = ProposalKind::Bid;
    Board board = Board::Sell;
    // A bid:
    QString resource;
    double quantity = 0;
    double price = 0;
    PriceOf priceOf = PriceOf::Lot;
    // A withdrawal or a take-up: the bid's number on its board.
    double number = 0;
};

// The request in the body, read strictly: a body over MaxRequestBytes (refused before it is read), not
// UTF-8, not one JSON object, with a key twice, a key of no kind or of another kind, a key missing, a
// value of the wrong type or nested, a text with a control character or a number out of range is
// refused (Error, naming the field in Russian). Values are taken as they are: the console's check
// judges them.
ProposalRequest parseProposalRequest(QByteArrayView body);

} // namespace birzha
