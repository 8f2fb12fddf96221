/*
 * Checks the in-memory exchange: the two bid boards, the order book, and the naming of resources
 * and operations. The board and order tests fill an exchange through its append calls, then
 * compare the returned numbers with the public slot arrays and the next-number counters, so that
 * number, slot index and counter must agree. Refusals are compared by their full message, which
 * makes the wording part of the contract. The catalogue tests at the end need no exchange; they
 * turn resource numbers into operation texts and back.
 */
#include "core/exchange/Exchange.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace birzha;
using testsupport::bid;
using testsupport::messageOf;
using testsupport::startedExchange;

namespace {

// Builds an order numbered 0, leaving the number to the book. The price is the total at 7 a unit,
// so quantity 2 gives 14.0, the figure ordersKeepTheirSlots expects.
zak order(const QString& state, int quantity)
{
    return zak{0, u"12:00:00"_s, state, purchaseOperation(5), quantity, quantity * 7.0, u"п/п 1"_s};
}

// Keeps the order in which forEachBid visits, so comparing the list checks the sequence as well as
// which slots are passed over.
QList<int> listedBids(const Exchange& exchange, Board board)
{
    QList<int> numbers;
    exchange.forEachBid(board, [&](const zayavka& b) { numbers << b.number; });
    return numbers;
}

} // namespace

class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    // Numbers come from a counter that only moves on: with 1 to 5 given out and 3 cleared, the
    // next bid is 6 and slot 3 stays empty.
    void bidNumbersAreNeverReused()
    {
        auto exchange = startedExchange();
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(exchange->appendBid(Board::Sell, bid(u"A"_s, resourceName(3), i, i * 2.5)), i);
        exchange->clearBid(Board::Sell, 3);
        zayavka sixth = bid(QStringLiteral("Борея"), resourceName(3), 6, 15);
        sixth.number = 42; // the slot decides the number, not the caller
        QCOMPARE(exchange->appendBid(Board::Sell, sixth), 6);
        QCOMPARE(listedBids(*exchange, Board::Sell), (QList<int>{1, 2, 4, 5, 6}));
        const zayavka& stored = exchange->sellBids[6];
        QCOMPARE(stored.number, 6);
        QCOMPARE(stored.state, QStringLiteral("Борея"));
        QCOMPARE(stored.resource, resourceName(3));
        QCOMPARE(stored.quantity, 6);
        QCOMPARE(stored.price, 15.0);
        QCOMPARE(exchange->nextSellBid, 7);
        // The other board has its own numbering.
        QCOMPARE(exchange->nextBuyBid, 1);
        QCOMPARE(exchange->appendBid(Board::Buy, bid(u"B"_s, resourceName(3), 1, 2.5)), 1);
        QCOMPARE(listedBids(*exchange, Board::Buy), QList<int>{1});
    }

    // Clearing resets every field of its slot but leaves the neighbouring bid and the counter
    // alone: after two bids nextBuyBid is still 3.
    void clearBidEmptiesOneSlot()
    {
        auto exchange = startedExchange();
        exchange->appendBid(Board::Buy, bid(u"A"_s, resourceName(3), 1, 2.5));
        exchange->appendBid(Board::Buy, bid(u"B"_s, resourceName(3), 2, 5));
        exchange->clearBid(Board::Buy, 1);
        const zayavka& cleared = exchange->buyBids[1];
        QCOMPARE(cleared.number, 0);
        QVERIFY(cleared.time.isEmpty() && cleared.state.isEmpty() && cleared.resource.isEmpty());
        QCOMPARE(cleared.quantity, 0);
        QCOMPARE(cleared.price, 0.0);
        QCOMPARE(exchange->buyBids[2].state, QStringLiteral("B"));
        QCOMPARE(exchange->nextBuyBid, 3);

        // 0 and 201 lie just outside the range on either side. 1 << 40 has all its low 32 bits
        // zero, so a number narrowed to 32 bits on the way would show up in the message as 0.
        for (const std::int64_t outside : {std::int64_t(0), std::int64_t(201), std::int64_t(1) << 40})
            QCOMPARE(messageOf([&] { exchange->clearBid(Board::Buy, outside); }),
                     QStringLiteral("Номер %1 вне диапазона 1–200").arg(outside));
    }

    // Room is judged by the counter, not by how many slots are occupied: with bid 10 cleared the
    // board holds one bid fewer than its limit and still refuses another.
    void boardHoldsTwoHundredBids()
    {
        auto exchange = startedExchange();
        for (int i = 1; i <= BidSlots; ++i)
            exchange->appendBid(Board::Buy, bid(u"A"_s, resourceName(3), i, i * 2.5));
        exchange->clearBid(Board::Buy, 10); // a freed slot is not given out again
        QCOMPARE(messageOf([&] { exchange->appendBid(Board::Buy, bid(u"X"_s, resourceName(3), 999, 2497.5)); }),
                 QStringLiteral("На доске «Покупка» нет свободного места: не более 200 заявок за сеанс"));
        // The refused bid must leave no trace: the counter stays one past the last slot, and that
        // slot keeps its own quantity, not 999.
        QCOMPARE(exchange->nextBuyBid, BidSlots + 1);
        QCOMPARE(exchange->buyBids[BidSlots].quantity, BidSlots);
        QCOMPARE(exchange->buyBids[10].number, 0);
        QCOMPARE(exchange->appendBid(Board::Sell, bid(u"B"_s, resourceName(3), 1, 2.5)), 1);
    }

    // Removing an order zeroes its number and nothing else, unlike clearBid, which empties the
    // whole slot. The number alone therefore tells an open order from a removed one.
    void ordersKeepTheirSlots()
    {
        auto exchange = startedExchange();
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(exchange->appendOrder(order(QStringLiteral("Альбия"), i)), i);
        exchange->markOrderRemoved(2);
        const zak& removed = exchange->orders[2];
        QCOMPARE(removed.number, 0);
        QCOMPARE(removed.time, QStringLiteral("12:00:00"));
        QCOMPARE(removed.state, QStringLiteral("Альбия"));
        QCOMPARE(removed.operation, purchaseOperation(5));
        QCOMPARE(removed.quantity, 2);
        QCOMPARE(removed.price, 14.0);
        QCOMPARE(removed.paymentOrder, QStringLiteral("п/п 1"));
        // A negative quantity is accepted, and the new order takes 4, not the removed order's 2.
        QCOMPARE(exchange->appendOrder(order(u"B"_s, -5)), 4);

        QList<int> open;
        exchange->forEachOpenOrder([&](const zak& o) { open << o.number; });
        QCOMPARE(open, (QList<int>{1, 3, 4}));
        QCOMPARE(messageOf([&] { exchange->markOrderRemoved(1001); }),
                 QStringLiteral("Номер 1001 вне диапазона 1–1000"));
    }

    void orderBookHoldsAThousand()
    {
        auto exchange = startedExchange();
        for (int i = 1; i <= OrderSlots; ++i)
            exchange->appendOrder(order(u"A"_s, i));
        QCOMPARE(messageOf([&] { exchange->appendOrder(order(u"X"_s, 1)); }),
                 QStringLiteral("Книга заказов заполнена: не более 1000 заказов"));
        // The refused order had quantity 1, so finding OrderSlots in the last slot shows that it
        // was not overwritten.
        QCOMPARE(exchange->nextOrder, OrderSlots + 1);
        QCOMPARE(exchange->orders[OrderSlots].quantity, OrderSlots);
    }

    // A counter of 0 means not started, and appending is then refused with an internal error
    // instead of using slot 0.
    void countersMustBeStarted()
    {
        Exchange exchange; // as at program start, before the main window sets the counters
        QCOMPARE(messageOf([&] { exchange.appendBid(Board::Sell, bid(u"A"_s, resourceName(3), 1, 2.5)); }),
                 QStringLiteral("Внутренняя ошибка: счетчик заявок равен 0"));
        QCOMPARE(messageOf([&] { exchange.appendOrder(order(u"A"_s, 1)); }),
                 QStringLiteral("Внутренняя ошибка: счетчик заказов равен 0"));
        // The failed attempts must not advance the counters; at 1 they would pass for started, and
        // the next append would go through.
        QCOMPARE(exchange.nextSellBid, 0);
        QCOMPARE(exchange.nextOrder, 0);
        QVERIFY(listedBids(exchange, Board::Sell).isEmpty());
        QCOMPARE(exchange.orders[1].state, QString());
    }

    void catalogue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // Listed in catalogue order: names[0] is resource 1. The loop below runs to ResourceCount,
        // so a resource added to the catalogue needs its name here too.
        const char* names[] = {"Трудовые ресурсы", "Пригодная территория", "Здания и оборудование",
                               "Сырье и энергия",  "Технологии",           "Транспорт",
                               "Образование",      "Вооружение",           "Жилье",
                               "Продовольствие",   "Бытовые услуги"};
        for (int k = 1; k <= ResourceCount; ++k)
            QTest::addRow("%d", k) << k << QString::fromUtf8(names[k - 1]);
    }
    // Goes both ways for each resource: 5 gives «Покупка Технологии у биржи», which must lead back
    // to 5, and so must the sale text. resourceNames() counts from 0, hence index - 1.
    void catalogue()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(resourceName(index), name);
        QCOMPARE(resourceNames().at(index - 1), name);
        const QString purchase = QStringLiteral("Покупка ") + name + QStringLiteral(" у биржи");
        const QString sale = QStringLiteral("Продажа ") + name + QStringLiteral(" бирже");
        QCOMPARE(purchaseOperation(index), purchase);
        QCOMPARE(saleOperation(index), sale);
        QCOMPARE(resourceOfOperation(purchase), index);
        QCOMPARE(resourceOfOperation(sale), index);
    }

    // Operation texts are matched exactly, so near misses in case, blanks or ё for е find nothing.
    // The mixed row joins the sale's opening to the purchase's ending. The answer 0 cannot be
    // mistaken for a resource, as their numbers start at 1.
    void unknownOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("empty") << QString();
        QTest::newRow("lower case") << QStringLiteral("покупка Технологии у биржи");
        QTest::newRow("trailing blank") << QStringLiteral("Покупка Технологии у биржи ");
        QTest::newRow("double blank") << QStringLiteral("Покупка  Технологии у биржи");
        QTest::newRow("patterns mixed") << QStringLiteral("Продажа Технологии у биржи");
        QTest::newRow("yo for ye") << QStringLiteral("Покупка Сырьё и энергия у биржи");
        QTest::newRow("name alone") << QStringLiteral("Технологии");
    }
    void unknownOperation()
    {
        QFETCH(QString, operation);
        QCOMPARE(resourceOfOperation(operation), 0);
    }
};

QTEST_APPLESS_MAIN(TestExchange)
#include "tst_core_exchange.moc"
