// The order-file reader: the input is the whole "zakaz" file.
//
// Checked against an independent split of the file into lines: how many orders are read, every
// field of every order, where a failure stops and with which message, that a failure leaves
// nextOrder alone and the slots after the failing field untouched, and that a file read
// successfully is written back and read again to the same book, byte for byte on the second write.

#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "fuzz/FuzzSupport.h"

#include <optional>

using namespace birzha;

namespace {

// Marks put into the watched slots before a reading. A field that still holds its mark afterwards
// was not reached, which is how a partly filled order is told from a complete one.
constexpr std::int32_t Untouched = -777;
const QString UntouchedText = QStringLiteral("untouched");
constexpr double UntouchedPrice = -7.5;

zak untouchedOrder()
{
    return zak{Untouched, UntouchedText, UntouchedText, UntouchedText, Untouched, UntouchedPrice, UntouchedText};
}

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Turns a thrown Error into its message, and no throw into nullopt. Exceptions of other types pass
// through and end the run. Results of the callable come back through its captures.
template <class F> std::optional<QString> errorOf(F&& convert)
{
    try {
        convert();
    } catch (const Error& e) {
        return e.message();
    }
    return std::nullopt;
}

// Where the reference expects the first failure: order k (1-based) and line j (0..6) of it.
struct Failure
{
    int order = 0;
    int line = 0;
    QString message;
};

// Repeats the number conversions in file order and stops at the first that throws, keeping its
// message for comparison with the reader's. Orders past OrderSlots are left out, so a bad number
// there gives no failure here and the file falls under the check for too many orders.
std::optional<Failure> expectedFailure(const std::vector<QByteArray>& lines, int orders)
{
    for (int k = 1; k <= std::min(orders, OrderSlots); ++k) {
        // Number, quantity and price are the lines that need converting; the other four are texts,
        // which are not expected to fail.
        for (int j : {0, 4, 5}) {
            const std::size_t index = static_cast<std::size_t>(k - 1) * 7 + static_cast<std::size_t>(j);
            const QByteArray line = index < lines.size() ? lines[index] : QByteArray();
            const auto message =
                j == 5 ? errorOf([&] { bytesToFloat(view(line)); }) : errorOf([&] { bytesToInt(view(line)); });
            if (message)
                return Failure{k, j, *message};
        }
    }
    return std::nullopt;
}

// Checks lines [0, upTo) of order k against the slot; lines from upTo on must be untouched.
void checkSlot(const zak& slot, const std::vector<QByteArray>& lines, int k, int upTo)
{
    auto line = [&](int j) {
        const std::size_t index = static_cast<std::size_t>(k - 1) * 7 + static_cast<std::size_t>(j);
        return index < lines.size() ? lines[index] : QByteArray();
    };
    const QString where = QStringLiteral("order %1").arg(k);
    fuzz::check(upTo > 0 ? slot.number == bytesToInt(view(line(0))) : slot.number == Untouched, "number", where);
    fuzz::check(slot.time == (upTo > 1 ? fromCp1251(line(1)) : UntouchedText), "time", where);
    fuzz::check(slot.state == (upTo > 2 ? fromCp1251(line(2)) : UntouchedText), "state", where);
    fuzz::check(slot.operation == (upTo > 3 ? fromCp1251(line(3)) : UntouchedText), "operation", where);
    // The condition also keeps a bad line from being converted here, where the exception would
    // escape. With upTo = 4 the quantity must still hold its mark, and so must the price and
    // paymentOrder below.
    fuzz::check(upTo > 4 ? slot.quantity == bytesToInt(view(line(4))) : slot.quantity == Untouched, "quantity", where);
    fuzz::check(fuzz::sameBits(slot.price, upTo > 5 ? bytesToFloat(view(line(5))) : UntouchedPrice), "price", where);
    fuzz::check(slot.paymentOrder == (upTo > 6 ? fromCp1251(line(6)) : UntouchedText), "paymentOrder", where);
}

bool storable(const zak& order)
{
    return isStorable(order.time) && isStorable(order.state) && isStorable(order.operation) &&
           isStorable(order.paymentOrder);
}

// Needs a book that was read successfully, since it trusts nextOrder as the end of the filled
// slots. It overwrites "zakaz" with its own output.
void checkRoundTrip(const Exchange& book)
{
    bool allStorable = true;
    for (int n = 1; n < book.nextOrder; ++n)
        allStorable = allStorable && storable(book.orders[n]);
    QByteArray bytes;
    const auto refused = errorOf([&] { bytes = ordersBytes(book); });
    // Holds in both directions: one unstorable text must cause a refusal, and without one there
    // must be none.
    fuzz::check(refused.has_value() == !allStorable, "ordersBytes refuses exactly the unstorable texts",
                refused.value_or(QString()));
    if (refused)
        return;

    fuzz::writeFile("zakaz", bytes);
    // Kept from one input to the next, so slots from nextOrder on may hold orders of an earlier
    // input; the loop below stops before them.
    static Exchange* again = new Exchange;
    const auto failed = errorOf([&] { loadOrders(*again); });
    fuzz::check(!failed, "a written order file reads back", failed.value_or(QString()));
    fuzz::check(again->nextOrder == book.nextOrder, "same number of orders after the round trip");
    for (int n = 1; n < book.nextOrder; ++n) {
        const zak& a = book.orders[n];
        const zak& b = again->orders[n];
        fuzz::check(a.number == b.number && a.time == b.time && a.state == b.state && a.operation == b.operation &&
                        a.quantity == b.quantity && a.paymentOrder == b.paymentOrder,
                    "fields survive the round trip", QStringLiteral("order %1").arg(n));
        // The text keeps 15 significant digits, so a price of 0.12345678901234567 is expected back
        // as 0.123456789012346, not as its original bits.
        fuzz::check(fuzz::sameReadBack(b.price, fuzz::round15(a.price)), "price reads back rounded to 15 digits",
                    QStringLiteral("order %1: %2 -> %3").arg(n).arg(a.price, 0, 'g', 17).arg(b.price, 0, 'g', 17));
    }
    // The prices in this second book are already rounded, so writing them again has nothing more
    // to lose.
    fuzz::check(ordersBytes(*again) == bytes, "a second write gives the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::enterScratchFolder();
    // Prices are number text under the locale's separator; odd sizes read with '.', even with ','.
    setDecimalSeparator(size % 2 ? u'.' : u',');
    fuzz::writeFile("zakaz", data, size);

    const std::vector<QByteArray> lines = fuzz::referenceLines(fuzz::dataPart(data, size));
    // Rounds up, so a cut-off order counts: 7 lines make 1 order, 8 make 2.
    const int orders = static_cast<int>((lines.size() + 6) / 7);
    const auto failure = expectedFailure(lines, orders);

    static Exchange* book = new Exchange;
    book->nextOrder = Untouched;
    // Marks one slot more than the file should fill, when there is one, to catch a reading that
    // runs past the last order.
    const int watched = std::min(orders + 1, OrderSlots);
    for (int n = 1; n <= watched; ++n)
        book->orders[n] = untouchedOrder();

    const auto error = errorOf([&] { loadOrders(*book); });

    // Comes before the test for too many orders: with a bad field inside the slots, the field's
    // message is expected even if the file is also too long.
    if (failure) {
        fuzz::check(error.has_value(), "a bad field fails the reading");
        fuzz::check(*error == failure->message, "the message of the first bad field", *error);
        fuzz::check(book->nextOrder == Untouched, "a failed reading leaves nextOrder");
        for (int k = 1; k < failure->order; ++k)
            checkSlot(book->orders[k], lines, k, 7);
        checkSlot(book->orders[failure->order], lines, failure->order, failure->line);
        return 0;
    }
    if (orders > OrderSlots) {
        fuzz::check(error.has_value(), "more than 1000 orders are refused");
        fuzz::check(book->nextOrder == Untouched, "a refused file leaves nextOrder");
        return 0;
    }
    fuzz::check(!error, "a sound file reads", error.value_or(QString()));
    fuzz::check(book->nextOrder == orders + 1, "nextOrder follows the order count",
                QStringLiteral("%1 orders, nextOrder %2").arg(orders).arg(book->nextOrder));
    for (int k = 1; k <= orders; ++k)
        checkSlot(book->orders[k], lines, k, 7);
    // With upTo = 0 every field of the slot after the last order must still hold its mark.
    if (orders + 1 <= OrderSlots)
        checkSlot(book->orders[orders + 1], lines, orders + 1, 0);
    checkRoundTrip(*book);
    return 0;
}
