#pragma once

#include "core/Journal.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace birzha {

// The counterparty of every deal made with the exchange itself.
inline const QString ExchangeParty = QStringLiteral("Биржа");

// One deal of the game: a bid taken up or an exchange order completed.
struct Deal
{
    QDateTime when;            // the event's date and time
    QString seller;            // a bid of the sale board taken up: its state sells, the counterparty buys;
    QString buyer;             // purchase board: the counterparty sells, the state buys; an order: "Биржа" on
                               // the other side, by the sign of its quantity (a sale to the exchange is negative)
    QString resource;          // the resource name (an order whose operation names none keeps its operation text)
    std::int32_t quantity = 0; // without sign
    double price = 0;          // what the record holds: a bid's price of the lot, an order's sum
    bool withExchange = false;

    friend bool operator==(const Deal&, const Deal&) = default;
};

// The deal an event records, if it records one.
std::optional<Deal> dealOf(const JournalEvent& event);

} // namespace birzha
