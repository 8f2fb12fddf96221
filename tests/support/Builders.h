#pragma once

#include "core/exchange/Exchange.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

// An exchange as a start leaves it: empty boards and book, every counter at 1.
std::unique_ptr<birzha::Exchange> startedExchange();

// A bid as the boards hold it. Its time is 10:MM:00, MM its number (modulo 60), unless one is given;
// number 0 is a bid not yet posted (posting numbers it). Inline, so that the benchmarks, which link no
// test library, build their bids with it too.
inline birzha::zayavka bid(const QString& state, const QString& resource, int quantity, double price, int number = 0,
                           const QString& time = {})
{
    birzha::zayavka b;
    b.number = number;
    b.time = time.isEmpty() ? QStringLiteral("10:%1:00").arg(number % 60, 2, 10, QLatin1Char('0')) : time;
    b.state = state;
    b.resource = resource;
    b.quantity = quantity;
    b.price = price;
    return b;
}

// The seven lines of one order as the order file holds them; the price as it is to stand in the file.
QStringList orderLines(int number, const QString& operation, int quantity, const QString& price,
                       const QString& state = QStringLiteral("Борея"), const QString& payment = QStringLiteral("77"),
                       const QString& time = QStringLiteral("09:00:00"));

// prefix1, prefix2, … prefixN.
QStringList numbered(const QString& prefix, int count);

} // namespace testsupport
