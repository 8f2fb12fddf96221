/*
 * Builds plain starting values for tests, an exchange and lists of text lines, without touching a
 * file or keeping anything between calls.
 */
#include "tests/support/Builders.h"

using namespace Qt::StringLiterals;

namespace testsupport {

std::unique_ptr<birzha::Exchange> startedExchange()
{
    auto exchange = std::make_unique<birzha::Exchange>();
    exchange->nextBuyBid = exchange->nextSellBid = exchange->nextOrder = 1;
    return exchange;
}

QStringList orderLines(int number, const QString& operation, int quantity, const QString& price, const QString& state,
                       const QString& payment, const QString& time)
{
    // The order differs from the parameters': time and state come right after the number, and
    // payment comes last.
    return {QString::number(number), time, state, operation, QString::number(quantity), price, payment};
}

QStringList numbered(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i);
    return names;
}

} // namespace testsupport
