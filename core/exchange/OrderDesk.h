#pragma once

#include "core/base/NumberText.h"
#include "core/exchange/Exchange.h"

#include <QString>
#include <cstdint>

namespace birzha {

// The names under which the booking window shows the texts it stores, so that a refusal names the
// field the operator has to change.
struct BookingFields
{
    QString state = QStringLiteral("Государство");
    QString paymentOrder = QStringLiteral("Номер платежки");
};

// Books an order with the exchange: the texts are checked first, then "zakaz" is read afresh (a file
// that cannot be read whole refuses the booking; a missing one is an empty book) and rewritten with
// the order after its last one, and only then does the book in memory become the file's book. When
// the file cannot be written the book, nextOrder and the file stay as they were and the I/O message
// is raised, so that pressing the button again cannot book the order twice. A 1001st order in one
// order file is refused. Returns the order's number.
std::int32_t bookOrder(Exchange& exchange, const zak& order, const BookingFields& fields = {});

// The world price after an order of q units completes: ((q × p) × k) + p, in this order.
double movedPrice(double price, std::int32_t quantity, double coefficient);

// Refuses, with a message naming the order, a number outside the order book, an order that was
// never booked and one already completed or deleted.
void requireOpenOrder(const Exchange& exchange, std::int64_t n);

struct Completion
{
    int resource = 0; // catalogue index whose price moved, 0 when the operation names none
    double oldPrice = 0;
    double newPrice = 0;
};

// Completes open order n: rereads "zakaz" (the order must still be open there and unchanged since it
// was looked up), rereads "cena", reads "koef", marks the order done and moves the world price of its
// resource. Both files are prepared first and replaced together, so that a crash at any moment leaves
// both changed or neither, and only then does the state in memory change; any failure leaves the order
// open and the prices as they were, in memory and on disk.
Completion completeOrder(Exchange& exchange, std::int64_t n);

// Deletes open order n: rereads "zakaz" as for completion, marks the order done and rewrites the
// file; no price moves and "cena" and "koef" are not read. A failed write changes nothing.
void deleteOrder(Exchange& exchange, std::int64_t n);

// The texts of the booking window when its button is pressed.
struct BookingTexts
{
    bool sale = false; // the order carries the negated quantity and the sale operation text
    QString time;
    QString state;                                      // the picked state, empty when none is picked
    QString stateField = QStringLiteral("Государство"); // the caption of the state picker, for a refusal
    int resource = 0;                                   // catalogue index of the picked resource, 0 when none is picked
    QString quantity;                                   // as typed
    QString quantityField = QStringLiteral("Кол-во");   // the caption of the quantity field, for a refusal
    QString sum;                                        // as shown
    QString sumField = QStringLiteral("Цена");          // the caption of the sum, for a refusal
    QString paymentOrder;
};

// The order the booking window books, converted from its texts: the quantity must be an integer
// (a sale holds it negated), the sum a number. Refuses a missing resource, a missing state (an order
// that names no state is owed by nobody) and the one quantity whose negation does not exist, with
// messages naming them.
zak orderFromTexts(const BookingTexts& texts);

// What the booking window shows for a typed quantity against the world price and the quota of the
// picked resource: the sum, and whether and why the quantity cannot be booked.
struct QuantityCheck
{
    enum Fault {
        None,
        Quantity,   // the typed quantity is not a whole number
        WorldPrice, // the world price shown is not a number
        Quota,      // the quota shown is not a number
        AboveQuota  // the quantity is strictly greater than the quota
    };
    QString sum; // quantity × world price as number text; empty when there is none to show
    Fault fault = None;
    QString message; // why, in the operator's words: the quantity's field named, or what exceeds what
};

// An empty quantity shows no sum and has no fault. A quantity equal to the quota is accepted; the
// quota test applies to the quantity as typed, for sales as for purchases. A quantity that is no
// integer is named by its field's caption.
QuantityCheck checkQuantity(const QString& quantity, const QString& worldPrice, const QString& quota,
                            const QString& quantityField = QStringLiteral("Кол-во"));

// The quota and the world price of resource k (1..11) as "Kvota" and "Cena" hold them, raw text;
// both files are read in full before either text is returned.
struct ResourceFigures
{
    QString quota;
    QString worldPrice;
};
ResourceFigures resourceFigures(int k);

// The order number typed into the order window: an integer naming a slot of the order book.
std::int32_t orderNumberFromText(const TypedNumber& number);

} // namespace birzha
