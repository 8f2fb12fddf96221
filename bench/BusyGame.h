#pragma once

#include "core/Exchange.h"

#include <QStringList>

// Order i of a busy game's order book: every kind of order, with realistic texts and prices. The
// benchmarks fill their order files with these.
inline birzha::zak busyGameOrder(int i)
{
    using namespace birzha;
    static const QStringList states{QStringLiteral("Россия"), QStringLiteral("Франция"), QStringLiteral("Германия"),
                                    QStringLiteral("Япония"), QStringLiteral("Бразилия")};
    const int resource = i % ResourceCount + 1;
    const bool sale = i % 3 == 0;
    zak order;
    order.time = QStringLiteral("%1:%2:%3")
                     .arg(9 + i % 10)
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i * 7 % 60, 2, 10, QLatin1Char('0'));
    order.state = states[i % states.size()];
    order.operation = sale ? saleOperation(resource) : purchaseOperation(resource);
    order.quantity = sale ? -(1 + i % 97) : 1 + i % 97;
    order.price = (1 + i % 97) * (10.0 + resource * 1.25) * 1.0001;
    order.paymentOrder = QStringLiteral("П-%1").arg(1000 + i);
    return order;
}

// Both boards full: 200 bids each, of every resource, from seven states.
inline void fillBusyBoards(birzha::Exchange& book)
{
    using namespace birzha;
    for (const Board board : {Board::Sell, Board::Buy}) {
        for (int i = 0; i < BidSlots; ++i) {
            zayavka bid;
            bid.time = QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
            bid.state = QStringLiteral("Государство %1").arg(i % 7);
            bid.resource = resourceName(i % ResourceCount + 1);
            bid.quantity = 1 + i;
            bid.price = 12.5 * (1 + i);
            book.appendBid(board, bid);
        }
    }
}
