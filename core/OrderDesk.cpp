/*
 * Turns the operator's texts into orders and takes orders through booking, completion and
 * deletion, keeping the data files and the in-memory exchange in step. orderFromTexts builds an
 * order and bookOrder stores it; requireOpenOrder later gates completeOrder and deleteOrder. The
 * three changing operations share one sequence: check, edit a copy of the exchange, replace the
 * files, then repeat the edit on the caller's exchange. An exception from a check or a write
 * therefore leaves the exchange in memory as it was.
 */
#include "core/OrderDesk.h"

#include "core/DataFiles.h"
#include "core/Encoding.h"
#include "core/NumberText.h"

#include <limits>
#include <optional>

namespace birzha {

namespace {

void requireOrderSlot(std::int64_t n)
{
    if (!OrderBook::inRange(n))
        throw Error(QStringLiteral("Номер заказа %1 вне диапазона 1–%2").arg(n).arg(OrderSlots));
}

// A figure of the booking window as a number, or nothing with the conversion's message kept.
std::optional<double> figure(const QString& text, QString& message)
{
    try {
        return textToFloat(text);
    } catch (const Error& e) {
        message = e.message();
        return std::nullopt;
    }
}

} // namespace

std::int32_t bookOrder(Exchange& exchange, const zak& order, const BookingFields& fields)
{
    // Checked before anything is written: a line break inside a value would shift the lines after
    // it, and a character outside Windows-1251 has no byte in the file.
    requireStorable(order.time, QStringLiteral("Время"));
    requireStorable(order.state, fields.state);
    requireStorable(order.operation, QStringLiteral("Тип ресурса"));
    requireStorable(order.paymentOrder, fields.paymentOrder);

    // The order goes into a copy of the book first; the exchange takes it only once "zakaz" holds it.
    Exchange next = exchange;
    const std::int32_t n = next.appendOrder(order);
    replaceFile(ZakazFile, ordersBytes(next));
    exchange.appendOrder(order);
    return n;
}

// The sign of quantity sets the direction, since orderFromTexts holds sales negated. With price
// 100 and coefficient 0.01, buying 5 gives 500 * 0.01 + 100 = 105, while selling 5 gives 95.
double movedPrice(double price, std::int32_t quantity, double coefficient)
{
    const double traded = static_cast<double>(quantity) * price;
    const double change = traded * coefficient;
    return change + price;
}

void requireOpenOrder(const Exchange& exchange, std::int64_t n)
{
    // The range goes first because the slot is read with at(n) below; a number that was never
    // booked is then told apart from one already closed, whose slot holds number 0.
    requireOrderSlot(n);
    if (n >= exchange.nextOrder)
        throw Error(QStringLiteral("Заказ %1 не забронирован").arg(n));
    if (exchange.orders.at(n).number == 0)
        throw Error(QStringLiteral("Заказ %1 уже завершен или удален").arg(n));
}

Completion completeOrder(Exchange& exchange, std::int64_t n)
{
    requireOpenOrder(exchange, n);

    // Everything is worked out on a copy; the exchange changes only once both files are replaced.
    Exchange next = exchange;
    loadWorldPrices(next);
    const double k = readCoefficient();
    next.markOrderRemoved(n);

    // Read after the removal mark, so completion relies on markOrderRemoved leaving the operation
    // and quantity in the slot.
    const zak& order = next.orders.at(n);
    Completion result;
    result.resource = resourceOfOperation(order.operation);
    // Resource 0 moves no price: the result then carries no new price, and the price table is
    // written back as it was loaded.
    if (result.resource != 0) {
        result.oldPrice = next.worldPrices[result.resource];
        result.newPrice = movedPrice(result.oldPrice, order.quantity, k);
        next.worldPrices[result.resource] = result.newPrice;
    }

    replaceFiles({{ZakazFile, ordersBytes(next)}, {CenaFile, tableBytes(next.worldPrices)}});

    exchange.markOrderRemoved(n);
    exchange.worldPrices = next.worldPrices;
    return result;
}

void deleteOrder(Exchange& exchange, std::int64_t n)
{
    requireOpenOrder(exchange, n);
    Exchange next = exchange;
    next.markOrderRemoved(n);
    replaceFile(ZakazFile, ordersBytes(next));
    exchange.markOrderRemoved(n);
}

zak orderFromTexts(const BookingTexts& texts)
{
    if (texts.resource == 0)
        throw Error(QStringLiteral("Тип ресурса не выбран: выберите его из списка"));

    zak order;
    order.time = texts.time;
    order.state = texts.state;
    order.operation = texts.sale ? saleOperation(texts.resource) : purchaseOperation(texts.resource);
    order.quantity = textToInt(texts.quantity);
    if (texts.sale) {
        // The sale is held negated; the one quantity without a negative counterpart cannot be.
        if (order.quantity == std::numeric_limits<std::int32_t>::min())
            throw Error(QStringLiteral("Кол-во %1 слишком велико для продажи").arg(texts.quantity));
        order.quantity = -order.quantity;
    }
    order.price = textToFloat(texts.sum);
    order.paymentOrder = texts.paymentOrder;
    return order;
}

// Stops at the first text that fails to convert and names it in fault. An empty quantity is no
// fault and gives an empty check.
QuantityCheck checkQuantity(const QString& quantity, const QString& worldPrice, const QString& quota)
{
    QuantityCheck check;
    if (quantity.isEmpty())
        return check;
    const std::optional<double> q = figure(quantity, check.message);
    if (!q) {
        check.fault = QuantityCheck::Quantity;
        return check;
    }
    const std::optional<double> price = figure(worldPrice, check.message);
    if (!price) {
        check.fault = QuantityCheck::WorldPrice;
        return check;
    }
    // Set before the quota is looked at, so the sum is still there when the quota is unreadable or
    // exceeded. A quantity equal to the quota passes.
    check.sum = floatToText(*q * *price);
    const std::optional<double> limit = figure(quota, check.message);
    if (!limit) {
        check.fault = QuantityCheck::Quota;
    } else if (*q > *limit) {
        check.fault = QuantityCheck::AboveQuota;
        check.message = QStringLiteral("Кол-во %1 больше квоты %2").arg(quantity, quota);
    }
    return check;
}

ResourceFigures resourceFigures(int k)
{
    if (k < 1 || k > ResourceCount)
        throw Error(QStringLiteral("Тип ресурса не выбран: выберите его из списка"));
    // The booking windows have always opened the two files under these names; a name matches the
    // file whatever its letter case.
    const QStringList prices = readValueTexts(QStringLiteral("Cena"));
    const QStringList quotas = readValueTexts(QStringLiteral("Kvota"));
    // Resources count from 1 and the lists from 0, so resource 1 is at(0). The quota comes first
    // in the result.
    return {quotas.at(k - 1), prices.at(k - 1)};
}

std::int32_t orderNumberFromText(const QString& text)
{
    // Follows the integer rule of textToInt, so "$10" is order 16 and a trailing space is refused.
    const std::int32_t n = textToInt(text);
    requireOrderSlot(n);
    return n;
}

} // namespace birzha
