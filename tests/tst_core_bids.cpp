/*
 * Checks what happens to the texts of a bid on their way to the board: price arithmetic,
 * conversion into a bid, reading of a bid number, and finally taking a bid off. The first three
 * tests run tables of texts and expect either a result or the message of the error thrown. The
 * last one is a single scenario on one Exchange, where each check relies on the calls made before
 * it. The expected texts assume the decimal comma that init() sets before each row.
 */
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;
using namespace birzha;
using testsupport::bid;
using testsupport::messageOf;

namespace {

} // namespace

class TestBids : public QObject
{
    Q_OBJECT
private slots:
    // The row with "2.5" is refused just because the comma is in force here.
    void init() { setDecimalSeparator(u','); }
    void pricing_data();
    void pricing();
    void bidFromPreviewTexts_data();
    void bidFromPreviewTexts();
    void bidNumber_data();
    void bidNumber();
    void takingOffActsOnTheLookedUpSlotOnly();
};

void TestBids::pricing_data()
{
    QTest::addColumn<bool>("wholeLot"); // the price typed is the total ("Цена за все"), else the unit price
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("result"); // the computed text, or the message
    QTest::newRow("1000 over 4") << true << "1000"
                                 << "4"
                                 << "250";
    // The result is cut to 15 significant digits: three before the comma and twelve after it.
    QTest::newRow("1000 over 3") << true << "1000"
                                 << "3"
                                 << "333,333333333333";
    QTest::newRow("2,5 times 3") << false << "2,5"
                                 << "3"
                                 << "7,5";
    // Fractional quantities are accepted in the price arithmetic; a whole number is demanded
    // later, by bidFromTexts.
    QTest::newRow("10 times 3,6") << false << "10"
                                  << "3,6"
                                  << "36";
    QTest::newRow("negative quantity") << true << "10"
                                       << "-4"
                                       << "-2,5";
    // Division by zero is reported as an error and not shown as an infinity.
    QTest::newRow("over 0") << true << "5"
                            << "0"
                            << "Floating point division by zero";
    // Zero over zero has a message of its own, so the numerator matters as well as the divisor.
    QTest::newRow("0 over 0") << true << "0"
                              << "0"
                              << "Invalid floating point operation";
    // Both texts are bad, and the message shows which one is converted first.
    QTest::newRow("price is read first") << true << "abc"
                                         << "x"
                                         << "'abc' is not a valid floating point value";
    QTest::newRow("empty quantity") << false << "2"
                                    << ""
                                    << "'' is not a valid floating point value";
    QTest::newRow("'.' is no separator here") << false << "2.5"
                                              << "3"
                                              << "'2.5' is not a valid floating point value";
    // 1E300 * 1E10 is 1E310, beyond the largest double of about 1.8E308. Both typed texts are
    // valid, so the message names the computed value and not a typed field.
    QTest::newRow("total overflows") << false << "1E300"
                                     << "1E10"
                                     << "Цена за все: значение вне допустимого диапазона";
    // Dividing by 1E-10 gives the same 1E310, this time as a unit price.
    QTest::newRow("unit price overflows") << true << "1E300"
                                          << "1E-10"
                                          << "Цена за ед.: значение вне допустимого диапазона";
}

void TestBids::pricing()
{
    QFETCH(bool, wholeLot);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, result);
    QString text;
    const QString message = messageOf([&] {
        // Each text travels with the label of its field. The label of the price follows the mode:
        // the total is typed when the unit price is wanted, and the other way round.
        text = wholeLot ? unitPriceText({price, u"Цена за все"_s}, {quantity, u"Количество"_s})
                        : totalPriceText({price, u"Цена за ед."_s}, {quantity, u"Количество"_s});
    });
    // One column serves both outcomes: without a message the computed text is compared, otherwise
    // the message.
    QCOMPARE(message.isEmpty() ? text : message, result);
}

void TestBids::bidFromPreviewTexts_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("expectedQuantity");
    QTest::addColumn<double>("expectedPrice");
    QTest::addColumn<QString>("message");
    QTest::newRow("whole quantity") << "36"
                                    << "36" << 36 << 36.0 << "";
    // The quantity is judged by its value and not by its spelling, so "-3,00" counts as the whole
    // number -3.
    QTest::newRow("a zero fraction is the whole number") << "-3,00"
                                                         << "-1E20" << -3 << -1e20 << "";
    // The zeros in the two expected number columns are fillers in rows with a message; they are
    // not compared there.
    QTest::newRow("a fraction is refused") << "3,6"
                                           << "36" << 0 << 0.0 << "Количество: «3,6» — не целое число";
    QTest::newRow("empty preview") << ""
                                   << "" << 0 << 0.0 << "'' is not a valid floating point value";
    QTest::newRow("bad price") << "3"
                               << "x" << 0 << 0.0 << "'x' is not a valid floating point value";
    // 3E10 is a whole number but exceeds 2147483647, so it passes the fraction test and fails the
    // range test.
    QTest::newRow("beyond 32 bits") << "3E10"
                                    << "1" << 0 << 0.0 << "Количество: «3E10» — вне допустимого диапазона";
    // One below the lowest 32-bit number. Together with the last row, which is accepted, it fixes
    // the exact lower bound.
    QTest::newRow("below 32 bits") << "-2147483649"
                                   << "1" << 0 << 0.0 << "Количество: «-2147483649» — вне допустимого диапазона";
    QTest::newRow("the lowest 32-bit number") << "-2147483648"
                                              << "1" << std::numeric_limits<std::int32_t>::min() << 1.0 << "";
}

void TestBids::bidFromPreviewTexts()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(int, expectedQuantity);
    QFETCH(double, expectedPrice);
    QFETCH(QString, message);
    // This local variable hides the bid() builder imported at the top, which therefore cannot be
    // called by its short name in this function.
    zayavka bid;
    QCOMPARE(
        messageOf([&] {
            bid = bidFromTexts(u"12:00:00"_s, u"Борея"_s, u"Жилье"_s, {quantity, u"Количество"_s}, {price, u"Цена"_s});
        }),
        message);
    // After an error the bid was not assigned, so its fields say nothing and are left out.
    if (message.isEmpty()) {
        QCOMPARE(bid.number, 0); // the board gives the number when the bid is posted
        QCOMPARE(bid.time, u"12:00:00"_s);
        QCOMPARE(bid.state, u"Борея"_s);
        QCOMPARE(bid.resource, u"Жилье"_s);
        QCOMPARE(bid.quantity, expectedQuantity);
        QCOMPARE(bid.price, expectedPrice);
    }
}

void TestBids::bidNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    // The fraction is dropped, so "3,9" means bid 3, and "200,9" still falls within the range.
    QTest::newRow("3,9") << "3,9" << 3 << "";
    QTest::newRow("first") << "1" << 1 << "";
    QTest::newRow("200,9") << "200,9" << 200 << "";
    QTest::newRow("0") << "0" << 0 << "Номер заявки 0 вне диапазона 1–200";
    QTest::newRow("0,9") << "0,9" << 0 << "Номер заявки 0 вне диапазона 1–200";
    // Rounding goes down and not towards zero: -0,5 becomes -1, as the message shows, where
    // truncation would have given 0.
    QTest::newRow("-0,5") << "-0,5" << 0 << "Номер заявки -1 вне диапазона 1–200";
    QTest::newRow("201") << "201" << 0 << "Номер заявки 201 вне диапазона 1–200";
    QTest::newRow("not a number") << "abc" << 0 << "'abc' is not a valid floating point value";
    // A number too large for 32 bits is caught before the 1–200 check and gets a different
    // message.
    QTest::newRow("beyond 32 bits") << "1E10" << 0 << "Число '1E10' вне допустимого диапазона";
}

void TestBids::bidNumber()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, message);
    // Refused rows expect 0 because the assignment is skipped when the call throws.
    std::int32_t got = 0;
    QCOMPARE(messageOf([&] { got = bidNumberFromText({text, u"Номер заявки"_s}); }), message);
    QCOMPARE(got, number);
}

void TestBids::takingOffActsOnTheLookedUpSlotOnly()
{
    Exchange exchange;
    // Numbers are given out from 1, so the three bids below take numbers 1 to 3 on each board, and
    // a bid's number is also its slot.
    exchange.nextBuyBid = exchange.nextSellBid = 1;
    for (const QString& state : {u"Альбия"_s, u"Борея"_s, u"Вельтания"_s}) {
        exchange.appendBid(Board::Buy, bid(state, resourceName(1), 5, 50));
        exchange.appendBid(Board::Sell, bid(state, resourceName(1), 5, 50));
    }

    // 0 means that no number has been accepted yet. It is refused with a hint instead of being
    // used as an index.
    QCOMPARE(messageOf([&] { takeBidOff(exchange, Board::Buy, 0); }),
             u"Номер заявки не принят: введите его и нажмите «Принять номер заявки»"_s);
    takeBidOff(exchange, Board::Buy, 2);
    takeBidOff(exchange, Board::Buy, 2); // an empty slot stays empty
    // Slot 150 has not been filled in this test; taking off from it is a quiet no-op too.
    takeBidOff(exchange, Board::Buy, 150);

    QCOMPARE(exchange.buyBids[1].state, u"Альбия"_s);
    // An emptied slot is recognised by number 0, and its other fields are cleared with it.
    QCOMPARE(exchange.buyBids[2].number, 0);
    QCOMPARE(exchange.buyBids[2].state, QString());
    QCOMPARE(exchange.buyBids[2].quantity, 0);
    QCOMPARE(exchange.buyBids[2].price, 0.0);
    // The bids behind the gap do not move up: slot 3 still holds number 3.
    QCOMPARE(exchange.buyBids[3].number, 3);
    QCOMPARE(exchange.sellBids[2].state, u"Борея"_s); // the other board is untouched
    QCOMPARE(exchange.nextBuyBid, 4);                 // a number taken off is never given out again
    QCOMPARE(exchange.appendBid(Board::Buy, bid(u"Альбия"_s, resourceName(1), 5, 50)), 4);
}

// No application object is created; these tests need neither an event loop nor a GUI.
QTEST_APPLESS_MAIN(TestBids)
#include "tst_core_bids.moc"
