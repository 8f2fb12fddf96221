#pragma once

#include "core/base/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace birzha {

constexpr int BidSlots = 200;
constexpr int OrderSlots = 1000;
constexpr int ResourceCount = 11;
constexpr int MaxStates = 101;

// One bid on a public board.
struct zayavka
{
    std::int32_t number = 0; // slot index while in use, 0 for an empty slot
    QString time;
    QString state;
    QString resource;
    std::int32_t quantity = 0;
    double price = 0; // price of the whole lot
};

// One order booked with the exchange.
struct zak
{
    std::int32_t number = 0; // slot index while open, 0 once completed or deleted
    QString time;
    QString state;
    QString operation;
    std::int32_t quantity = 0; // negative for a sale to the exchange
    double price = 0;          // sum for the whole quantity
    QString paymentOrder;

    bool operator==(const zak&) const = default;
};

// A fixed array of slots numbered 1..N. at() refuses a number outside the book with a message, so
// nothing outside the book is ever read or written.
template <class T, int N> class Book
{
public:
    static constexpr int size = N;
    static constexpr bool inRange(std::int64_t n) { return n >= 1 && n <= N; }

    T& at(std::int64_t n)
    {
        check(n);
        return m_slots[static_cast<std::size_t>(n - 1)];
    }
    const T& at(std::int64_t n) const
    {
        check(n);
        return m_slots[static_cast<std::size_t>(n - 1)];
    }
    T& operator[](int n) { return at(n); }
    const T& operator[](int n) const { return at(n); }

private:
    static void check(std::int64_t n)
    {
        if (!inRange(n))
            throw Error(QStringLiteral("Номер %1 вне диапазона 1–%2").arg(n).arg(N));
    }
    std::array<T, N> m_slots{};
};

using BidBook = Book<zayavka, BidSlots>;
using OrderBook = Book<zak, OrderSlots>;
using ResourceTable = Book<double, ResourceCount>;

// The eleven resources, in catalogue order (index 1..11).
const QStringList& resourceNames();
QString resourceName(int index);                   // 1..11
QString purchaseOperation(int index);              // "Покупка " + name + " у биржи"
QString saleOperation(int index);                  // "Продажа " + name + " бирже"
int resourceOfOperation(const QString& operation); // 1..11 for one of the 22 texts (exact, case-sensitive), else 0

enum class Board { Sell = 0, Buy = 1 };

// The last withdrawal side and order action chosen (Exchange::withdrawSide, orderAction). The windows
// are told their mode when they are opened (TForm2::openFor, TForm16::openFor); these only record it.
enum WithdrawSide : std::int32_t { WithdrawFromSale = 0, WithdrawFromPurchase = 1 };
enum OrderAction : std::int32_t { CompleteOrder = 1, DeleteOrder = 2 };

// "zakaz" as this console last wrote it: the bytes, and where each order's seven lines begin in them
// (order n at starts[n - 1]). Empty until the console writes the file.
struct OrdersFileCopy
{
    QByteArray bytes;
    std::vector<qsizetype> starts;
    // The book in memory is the one these bytes hold: set by the write, cleared by any reading since.
    bool inMemory = false;
};

// The one in-memory model of the exchange.
struct Exchange
{
    BidBook buyBids;
    BidBook sellBids;
    OrderBook orders;
    std::int32_t nextBuyBid = 0;
    std::int32_t nextSellBid = 0;
    std::int32_t nextOrder = 0;
    ResourceTable worldPrices;
    ResourceTable quotas;
    std::int32_t withdrawSide = 0; // WithdrawFromSale or WithdrawFromPurchase
    std::int32_t orderAction = 0;  // CompleteOrder or DeleteOrder; 0 until the first choice
    OrdersFileCopy ordersFile;     // what this console last wrote to "zakaz"

    BidBook& bids(Board board) { return board == Board::Buy ? buyBids : sellBids; }
    const BidBook& bids(Board board) const { return board == Board::Buy ? buyBids : sellBids; }
    std::int32_t& nextBid(Board board) { return board == Board::Buy ? nextBuyBid : nextSellBid; }

    // Posts a bid into the next slot of the board and advances its counter. The whole record is
    // written at once; a board whose 200 slots of this run are used up refuses with a message.
    std::int32_t appendBid(Board board, const zayavka& bid);
    // Empties slot n; the counter is not touched.
    void clearBid(Board board, std::int64_t n);

    // Books an order into slot nextOrder and advances nextOrder; refuses a 1001st order.
    std::int32_t appendOrder(const zak& order);
    // Marks order n done: number := 0, every other field stays.
    void markOrderRemoved(std::int64_t n);

    // Slots in use, ascending.
    template <class F> void forEachBid(Board board, F&& f) const
    {
        const BidBook& book = bids(board);
        for (int n = 1; n <= BidSlots; ++n)
            if (book[n].number != 0)
                f(book[n]);
    }
    // Open orders among slots 1..nextOrder-1, ascending.
    template <class F> void forEachOpenOrder(F&& f) const
    {
        for (int n = 1; n < nextOrder && n <= OrderSlots; ++n)
            if (orders[n].number != 0)
                f(orders[n]);
    }
};

} // namespace birzha
