#include "core/exchange/OrderDesk.h"

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"

#include <limits>
#include <optional>

namespace birzha {

namespace {

// The order book as "zakaz" holds it right now, on a copy of the exchange. Every action that rewrites
// the file starts from it, never from the book in memory, which may be a partial or an old reading:
// orders added to the file since are kept and numbering goes on after its last order. A file that
// cannot be read whole refuses the action with the file untouched. A missing file is an empty book
// when `missingIsEmpty` (the first booking creates it).
// `fileBytes` gets the bytes the book was read from (none for a missing file).
Exchange currentBook(const Exchange& exchange, const QString& refused, bool missingIsEmpty, QByteArray& fileBytes)
{
    Exchange book = exchange;
    if (missingIsEmpty && !dataFileExists(ZakazFile)) {
        book.nextOrder = 1;
        return book;
    }
    try {
        loadOrders(book, &fileBytes);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Файл «zakaz» не прочитан, %1: %2").arg(refused, e.message()), e.detail());
    }
    return book;
}

// The new content of "zakaz" once order n of the book changed or was booked, with where its orders begin.
// When the file held exactly what this console last wrote, only order n is encoded and put in place of
// its old lines (or after the last order); otherwise every order is, as from any other file.
OrdersFileCopy ordersAfter(const Exchange& book, const QByteArray& fileBytes, std::int32_t n)
{
    const OrdersFileCopy& known = book.ordersFile;
    const auto count = static_cast<std::size_t>(book.nextOrder - 1);
    const auto index = static_cast<std::size_t>(n - 1);
    const bool booked = index == known.starts.size();
    if (n >= 1 && !known.bytes.isEmpty() && fileBytes == known.bytes &&
        count == known.starts.size() + (booked ? 1 : 0)) {
        const qsizetype begin = booked ? known.bytes.size() : known.starts[index];
        const qsizetype end = booked || index + 1 == known.starts.size() ? known.bytes.size() : known.starts[index + 1];
        const QByteArray order = orderBytes(book.orders.at(n), n);
        OrdersFileCopy next;
        next.bytes.reserve(known.bytes.size() - (end - begin) + order.size());
        next.bytes.append(QByteArrayView(known.bytes).first(begin))
            .append(order)
            .append(QByteArrayView(known.bytes).sliced(end));
        next.starts = known.starts;
        if (booked)
            next.starts.push_back(begin);
        const qsizetype shift = order.size() - (end - begin);
        for (std::size_t i = index + 1; i < next.starts.size(); ++i)
            next.starts[i] += shift;
        return next;
    }
    OrdersFileCopy next;
    next.bytes = ordersBytes(book, &next.starts);
    return next;
}

// The book of the exchange becomes the one just written to "zakaz".
void takeBook(Exchange& exchange, const Exchange& book, OrdersFileCopy written)
{
    exchange.orders = book.orders;
    exchange.nextOrder = book.nextOrder;
    written.inMemory = true;
    exchange.ordersFile = std::move(written);
}

bool sameOrder(const zak& a, const zak& b)
{
    return a.number == b.number && a.time == b.time && a.state == b.state && a.operation == b.operation &&
           a.quantity == b.quantity && a.price == b.price && a.paymentOrder == b.paymentOrder;
}

// The order is acted on as the file holds it now, and only if it is still the one the operator
// looked up: open, and unchanged since the book in memory was read.
void requireSameOpenOrder(const Exchange& book, const Exchange& shown, std::int64_t n)
{
    requireOpenOrder(book, n);
    if (!sameOrder(book.orders.at(n), shown.orders.at(n)))
        throw Error(
            QStringLiteral("Заказ %1 в файле «zakaz» изменился после того, как его нашли: найдите его снова").arg(n));
}

void requireOrderSlot(std::int64_t n)
{
    if (!OrderBook::inRange(n))
        throw Error(QStringLiteral("Номер заказа %1 вне диапазона 1–%2").arg(n).arg(OrderSlots));
}

// A figure of the booking window as a number, or nothing with the reason said in the operator's words.
std::optional<double> figure(const QString& text, QString& message)
{
    try {
        return textToFloat(text);
    } catch (const Error&) {
        message = QStringLiteral("«%1» — не число").arg(text);
        return std::nullopt;
    }
}

} // namespace

std::int32_t bookOrder(Exchange& exchange, const zak& order, const BookingFields& fields)
{
    requireStorable(order.time, QStringLiteral("Время"));
    requireStorable(order.state, fields.state);
    requireStorable(order.operation, QStringLiteral("Тип ресурса"));
    requireStorable(order.paymentOrder, fields.paymentOrder);

    // The order goes into the book as the file holds it; the exchange takes that book only once
    // "zakaz" holds the order.
    QByteArray fileBytes;
    Exchange next = currentBook(exchange, QStringLiteral("заказ не забронирован"), true, fileBytes);
    const std::int32_t n = next.appendOrder(order);
    OrdersFileCopy written = ordersAfter(next, fileBytes, n);
    replaceFile(ZakazFile, written.bytes);
    takeBook(exchange, next, std::move(written));
    journal(orderEvent(EventKind::OrderBooked, exchange.orders.at(n)));
    return n;
}

namespace {

// A settled order keeps its number in the journal, though the book marks it 0.
JournalEvent numbered(JournalEvent event, std::int64_t n)
{
    event.number = static_cast<std::int32_t>(n);
    return event;
}

JournalEvent completionEvent(const zak& order, std::int64_t n, const Completion& completion)
{
    JournalEvent event = numbered(orderEvent(EventKind::OrderCompleted, order), n);
    if (completion.resource != 0) {
        event.oldValue = completion.oldPrice;
        event.newValue = completion.newPrice;
    }
    return event;
}

} // namespace

double movedPrice(double price, std::int32_t quantity, double coefficient)
{
    const double traded = static_cast<double>(quantity) * price;
    const double change = traded * coefficient;
    return change + price;
}

void requireOpenOrder(const Exchange& exchange, std::int64_t n)
{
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
    QByteArray fileBytes;
    Exchange next = currentBook(exchange, QStringLiteral("заказ не завершен"), false, fileBytes);
    requireSameOpenOrder(next, exchange, n);
    loadWorldPrices(next);
    const double k = readCoefficient();
    next.markOrderRemoved(n);

    const zak& order = next.orders.at(n);
    Completion result;
    result.resource = resourceOfOperation(order.operation);
    if (result.resource != 0) {
        result.oldPrice = next.worldPrices[result.resource];
        result.newPrice = movedPrice(result.oldPrice, order.quantity, k);
        next.worldPrices[result.resource] = result.newPrice;
    }

    OrdersFileCopy written = ordersAfter(next, fileBytes, static_cast<std::int32_t>(n));
    replaceFiles({{ZakazFile, written.bytes}, {CenaFile, tableBytes(next.worldPrices)}});

    takeBook(exchange, next, std::move(written));
    exchange.worldPrices = next.worldPrices;
    journal(completionEvent(exchange.orders.at(n), n, result));
    return result;
}

void deleteOrder(Exchange& exchange, std::int64_t n)
{
    requireOpenOrder(exchange, n);
    QByteArray fileBytes;
    Exchange next = currentBook(exchange, QStringLiteral("заказ не удален"), false, fileBytes);
    requireSameOpenOrder(next, exchange, n);
    next.markOrderRemoved(n);
    OrdersFileCopy written = ordersAfter(next, fileBytes, static_cast<std::int32_t>(n));
    replaceFile(ZakazFile, written.bytes);
    takeBook(exchange, next, std::move(written));
    journal(numbered(orderEvent(EventKind::OrderDeleted, exchange.orders.at(n)), n));
}

zak orderFromTexts(const BookingTexts& texts)
{
    if (texts.resource == 0)
        throw Error(QStringLiteral("Тип ресурса не выбран: выберите его из списка"));
    if (texts.state.isEmpty())
        throw Error(QStringLiteral("%1 не выбрано: выберите его из списка").arg(texts.stateField));

    zak order;
    order.time = texts.time;
    order.state = texts.state;
    order.operation = texts.sale ? saleOperation(texts.resource) : purchaseOperation(texts.resource);
    order.quantity = typedInt({texts.quantity, texts.quantityField});
    if (texts.sale) {
        // The sale is held negated; the one quantity without a negative counterpart cannot be.
        if (order.quantity == std::numeric_limits<std::int32_t>::min())
            throw Error(QStringLiteral("Кол-во %1 слишком велико для продажи").arg(texts.quantity));
        order.quantity = -order.quantity;
    }
    order.price = typedFloat({texts.sum, texts.sumField});
    order.paymentOrder = texts.paymentOrder;
    return order;
}

QuantityCheck checkQuantity(const QString& quantity, const QString& worldPrice, const QString& quota,
                            const QString& quantityField)
{
    QuantityCheck check;
    if (quantity.isEmpty())
        return check;
    // An order holds a whole quantity: a fraction is refused as the operator types it, not at booking.
    check.message = integerProblem(quantity, quantityField);
    if (!check.message.isEmpty()) {
        check.fault = QuantityCheck::Quantity;
        return check;
    }
    const std::optional<double> q = textToInt(quantity);
    const std::optional<double> price = figure(worldPrice, check.message);
    if (!price) {
        check.fault = QuantityCheck::WorldPrice;
        return check;
    }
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
    return {quotas.at(k - 1), prices.at(k - 1)};
}

std::int32_t orderNumberFromText(const TypedNumber& number)
{
    const std::int32_t n = typedInt(number);
    requireOrderSlot(n);
    return n;
}

} // namespace birzha
