#pragma once

#include "core/exchange/Exchange.h"
#include "core/journal/Journal.h"
#include "tests/support/Builders.h"

#include <QStringList>
#include <vector>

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
        for (int i = 0; i < BidSlots; ++i)
            book.appendBid(board, testsupport::bid(QStringLiteral("Государство %1").arg(i % 7),
                                                   resourceName(i % ResourceCount + 1), 1 + i, 12.5 * (1 + i), 0,
                                                   QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))));
    }
}

// The journal of a busy game: `history` events in runs of 1000, each started and ended normally, then,
// when `crashed` > 0, a last run of that many events that did not end (bids posted, some taken up,
// numbers within the boards). Event i of every kind a game records: bids, orders, price moves.
inline std::vector<birzha::JournalEvent> busyJournal(int history, int crashed = 0)
{
    using namespace birzha;
    static const QStringList states{QStringLiteral("Россия"), QStringLiteral("Франция, Юг"), QStringLiteral("Германия"),
                                    QStringLiteral("Союз \"Север\"")};
    std::vector<JournalEvent> events;
    events.reserve(static_cast<std::size_t>(history + crashed + 2));
    auto bidOf = [](int i) {
        return testsupport::bid(states[i % states.size()], resourceName(i % ResourceCount + 1), 1 + i % 97,
                                12.5 * (1 + i % 97) * 1.0001, i % BidSlots + 1,
                                QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
    };
    for (int i = 0; i < history; ++i) {
        const int step = i % 1000;
        if (step == 0) {
            events.push_back(consoleEvent(EventKind::Started));
            continue;
        }
        if (step == 999 || i == history - 1) {
            events.push_back(consoleEvent(EventKind::Ended));
            continue;
        }
        const int resource = i % ResourceCount + 1;
        switch (i % 5) {
        case 0:
            events.push_back(valueEvent(EventKind::PriceChanged, resource, 10.0 + i * 0.01, 10.01 + i * 0.01));
            break;
        case 1: {
            JournalEvent completed = orderEvent(EventKind::OrderCompleted, busyGameOrder(i));
            completed.oldValue = 20.0 + i % 13;
            completed.newValue = 20.5 + i % 13;
            events.push_back(completed);
            break;
        }
        case 2:
            events.push_back(orderEvent(EventKind::OrderBooked, busyGameOrder(i)));
            break;
        case 3:
            events.push_back(bidEvent(EventKind::BidPosted, i % 2 ? Board::Sell : Board::Buy, bidOf(i)));
            break;
        default:
            events.push_back(bidEvent(EventKind::BidTaken, i % 2 ? Board::Sell : Board::Buy, bidOf(i - 1),
                                      states[(i + 1) % states.size()]));
            break;
        }
    }
    if (crashed > 0) {
        events.push_back(consoleEvent(EventKind::Started));
        for (int i = 0; i < crashed; ++i) {
            const Board board = i % 2 ? Board::Sell : Board::Buy;
            // Every third posting is taken up again, so the boards keep bids of every age.
            if (i % 3 == 2)
                events.push_back(bidEvent(EventKind::BidTaken, board, bidOf(i - 2), states[0]));
            else
                events.push_back(bidEvent(EventKind::BidPosted, board, bidOf(i)));
        }
    }
    return events;
}
