/*
 * Holds the resource catalogue with its operation texts, and fills and frees the numbered slots of
 * the bid boards and the order book. An append writes the record at the counter's slot, stamps the
 * slot number into it and moves the counter on. Freeing a slot sets its number to 0 but leaves the
 * counter alone, so slots are not reused. Counters start at 0 and must be set to 1 before the
 * first append.
 */
#include "core/exchange/Exchange.h"

#include "core/exchange/Bids.h"

namespace birzha {

namespace {

// The counters are set to 1 when the main window is created; a smaller value means a caller
// forgot that step, and a slot numbered 0 would read as empty.
void requireStarted(std::int32_t counter, const QString& what)
{
    if (counter < 1)
        throw Error(QStringLiteral("Внутренняя ошибка: счетчик %1 равен %2").arg(what).arg(counter));
}

} // namespace

const QStringList& resourceNames()
{
    static const QStringList names{
        QStringLiteral("Трудовые ресурсы"),
        QStringLiteral("Пригодная территория"),
        QStringLiteral("Здания и оборудование"),
        QStringLiteral("Сырье и энергия"),
        QStringLiteral("Технологии"),
        QStringLiteral("Транспорт"),
        QStringLiteral("Образование"),
        QStringLiteral("Вооружение"),
        QStringLiteral("Жилье"),
        QStringLiteral("Продовольствие"),
        QStringLiteral("Бытовые услуги"),
    };
    return names;
}

QString resourceName(int index)
{
    if (index < 1 || index > ResourceCount)
        throw Error(QStringLiteral("Номер ресурса %1 вне диапазона 1–%2").arg(index).arg(ResourceCount));
    return resourceNames().at(index - 1);
}

QString purchaseOperation(int index)
{
    return QStringLiteral("Покупка ") + resourceName(index) + QStringLiteral(" у биржи");
}

QString saleOperation(int index)
{
    return QStringLiteral("Продажа ") + resourceName(index) + QStringLiteral(" бирже");
}

int resourceOfOperation(const QString& operation)
{
    // Compares with the texts the two builders produce, so both directions stay in step: "Покупка
    // Транспорт у биржи" gives 6.
    for (int k = 1; k <= ResourceCount; ++k)
        if (operation == purchaseOperation(k) || operation == saleOperation(k))
            return k;
    return 0;
}

std::int32_t Exchange::appendBid(Board board, const zayavka& bid)
{
    // A reference, so the assignment below advances the board's own counter.
    std::int32_t& counter = nextBid(board);
    requireStarted(counter, QStringLiteral("заявок"));
    if (const QString why = noRoomProblem(*this, board); !why.isEmpty())
        throw Error(why);
    const std::int32_t n = counter;
    zayavka& slot = bids(board).at(n);
    slot = bid;
    // Set after the copy, which would otherwise overwrite it with the caller's number.
    slot.number = n;
    counter = n + 1;
    return n;
}

void Exchange::clearBid(Board board, std::int64_t n)
{
    bids(board).at(n) = zayavka{};
}

std::int32_t Exchange::appendOrder(const zak& order)
{
    requireStarted(nextOrder, QStringLiteral("заказов"));
    if (nextOrder > OrderSlots)
        throw Error(QStringLiteral("Книга заказов заполнена: не более %1 заказов").arg(OrderSlots));
    const std::int32_t n = nextOrder;
    zak& slot = orders.at(n);
    slot = order;
    slot.number = n;
    nextOrder = n + 1;
    return n;
}

void Exchange::markOrderRemoved(std::int64_t n)
{
    // Unlike clearBid(), the rest of the record stays readable; number 0 is enough for
    // forEachOpenOrder() to skip it.
    orders.at(n).number = 0;
}

} // namespace birzha
