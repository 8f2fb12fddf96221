/*
 * Exercises the order book from the typed texts to the files: making an order, checking its
 * quantity, booking, completing and deleting it. The book lives in an Exchange in memory and in
 * the file "zakaz", while completion also reads the coefficient in "koef" and rewrites the prices
 * in "cena". The functions under test receive no path, so a DataDir has to exist before they are
 * called. Refusal tests take a snapshot() of the memory and the bytes of the files, provoke an
 * error and expect both unchanged. Most of them start from a Desk, which writes the files first
 * and then loads the book from them.
 */
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/exchange/OrderDesk.h"
#include "core/files/DataFiles.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <climits>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// Everything a failed action must leave alone: the used part of the book, the next slot, the
// counter and the world prices.
QString snapshot(const Exchange& ex)
{
    QStringList parts{QString::number(ex.nextOrder)};
    // The slot at nextOrder is included although it is free, so a refused booking that had already
    // filled it would show. The second bound matters for a full book, where nextOrder is 1001 and
    // has no slot.
    for (int n = 1; n <= ex.nextOrder && n <= OrderSlots; ++n) {
        const zak& o = ex.orders[n];
        parts << QStringList{QString::number(o.number),
                             o.time,
                             o.state,
                             o.operation,
                             QString::number(o.quantity),
                             QString::number(o.price, 'g', 17),
                             o.paymentOrder}
                     .join(u'|');
    }
    // Seventeen significant digits tell any two different doubles apart, so even the smallest
    // change of a price alters the text.
    for (int k = 1; k <= ResourceCount; ++k)
        parts << QString::number(ex.worldPrices[k], 'g', 17);
    return parts.join(u'\n');
}

// The quantity is stored as given, so a caller passes a negative one for an ordinary sale. The
// number is left unset; bookOrder() assigns it, or the test does.
zak order(int resource, bool sale, int quantity, double price, const QString& payment = QStringLiteral("77"))
{
    zak o;
    o.time = QStringLiteral("09:00:00");
    o.state = QStringLiteral("Борея");
    o.operation = sale ? saleOperation(resource) : purchaseOperation(resource);
    o.quantity = quantity;
    o.price = price;
    o.paymentOrder = payment;
    return o;
}

// Prices as an operator might have typed them into the file: valid, but not in number text, so a
// rewrite shows in every line.
QStringList looseCena()
{
    // Line k stands at index k - 1. Resource 1 gives "010,0", which reads as 10 but is rewritten
    // as "10".
    QStringList lines;
    for (int k = 1; k <= ResourceCount; ++k)
        lines << QStringLiteral("0%1,0").arg(10 * k);
    // Resource 5 costs 20 instead of 50, so the completion tests get round results from it: 21
    // after buying five, 19 after selling five.
    lines[4] = QStringLiteral("20,00");
    return lines;
}

// The expected "cena" after a rewrite: the values of looseCena() in number text. The resource in
// moved counts from 1 and its line is replaced by movedText; 0 means that no price moved.
QStringList tidyCena(int moved = 0, const QString& movedText = {})
{
    QStringList lines;
    for (int k = 1; k <= ResourceCount; ++k)
        lines << QString::number(10 * k);
    lines[4] = QStringLiteral("20");
    if (moved)
        lines[moved - 1] = movedText;
    return lines;
}

// A working exchange: three orders booked (a purchase and a sale of technologies, one housing
// purchase), order 2 of them already completed, and world prices in memory that differ from the file.
struct Desk
{
    DataDir dir;
    Exchange ex;
    // The bytes of the book as first written, against which a refused action is compared.
    QByteArray zakaz;

    explicit Desk(const QString& koef = QStringLiteral("0,01"))
    {
        // Must come before the files are written and loaded: floatToText() writes the sums with
        // this separator, and the default coefficient "0,01" can be read only under the comma.
        setDecimalSeparator(u',');
        dir.writeLines(u"cena"_s, looseCena());
        dir.writeLines(u"koef"_s, {koef});
        const QList<zak> booked{order(5, false, 5, 100), order(5, true, -5, 100), order(9, false, 3, 270)};
        QStringList lines;
        // An order's slot follows from its position in the file, so the second one remains order 2
        // although its number line holds 0, the mark of a finished order.
        for (int i = 0; i < booked.size(); ++i)
            lines << orderLines(i == 1 ? 0 : i + 1, booked[i].operation, booked[i].quantity,
                                floatToText(booked[i].price), booked[i].state, booked[i].paymentOrder, booked[i].time);
        dir.writeLines(u"zakaz"_s, lines);
        zakaz = dir.read(u"zakaz"_s);
        ex.nextOrder = 1;
        loadOrders(ex);
        // With 1 everywhere, a price that came from memory is easy to tell from one read from
        // "cena", where the lowest is 10.
        for (int k = 1; k <= ResourceCount; ++k)
            ex.worldPrices[k] = 1;
    }
};

// Replaces a data file by a folder of the same name: it can still be looked for, but no file can
// be renamed over it, not even by root.
void makeFolder(const DataDir& dir, const QString& name)
{
    // A failing QVERIFY leaves only this helper. The test that called it is marked as failed but
    // runs on.
    QVERIFY(dir.putFolderInPlaceOf(name));
}

// A data file that reads normally but cannot be replaced: a link to a file whose name is so long
// that no temporary file can be made beside it.
void makeUnwritable(const DataDir& dir, const QString& name)
{
    // The content is taken before the file is removed and stored under the long name, so reading
    // through the link gives the same bytes as before.
    const QByteArray bytes = dir.read(name);
    const QString target(240, u'c');
    dir.write(target, bytes);
    dir.remove(name);
    // The link holds the bare file name, which the system resolves from the folder of the link, so
    // it finds the copy beside it.
    QVERIFY(QFile::link(target, QDir(dir.path()).filePath(name)));
}

} // namespace

// Tests that touch files make their own folder, so no slot depends on what another left behind.
// There is no cleanup() here; a test whose result depends on the decimal separator sets it itself,
// directly or through Desk.
class TestOrderDesk : public QObject
{
    Q_OBJECT
private slots:
    void operationTexts_data();
    void operationTexts();
    void otherTextsNameNoResource_data();
    void otherTextsNameNoResource();

    void bookingNumbersOrdersAndWritesTheFile();
    void theThousandthOrderIsTheLast();
    void refusedBookingChangesNothing_data();
    void refusedBookingChangesNothing();
    void orderFromTheBookingTexts_data();
    void orderFromTheBookingTexts();
    void quantityAgainstPriceAndQuota_data();
    void quantityAgainstPriceAndQuota();
    void figuresOfAResourceAsTheFilesHoldThem();
    void orderNumberNamesASlot_data();
    void orderNumberNamesASlot();

    void completionMovesThePrice_data();
    void completionMovesThePrice();
    void refusedCompletionChangesNothing_data();
    void refusedCompletionChangesNothing();
    void aPriceMovesOnceForAnOrder();

    void deletionMarksTheOrderAndLeavesPricesAlone();
    void everyActionWritesTheWholeBook_data();
    void everyActionWritesTheWholeBook();
    void theListRereadsAFileChangedSince();
    void refusedDeletionChangesNothing_data();
    void refusedDeletionChangesNothing();
};

void TestOrderDesk::operationTexts_data()
{
    QTest::addColumn<int>("resource");
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("text");
    // The position in the list is the resource number, counted from 1: "Технологии" stands fifth
    // and is resource 5. The same numbers index the world prices and the lines of "cena", so the
    // order must not change.
    const QStringList names{u"Трудовые ресурсы"_s, u"Пригодная территория"_s, u"Здания и оборудование"_s,
                            u"Сырье и энергия"_s,  u"Технологии"_s,           u"Транспорт"_s,
                            u"Образование"_s,      u"Вооружение"_s,           u"Жилье"_s,
                            u"Продовольствие"_s,   u"Бытовые услуги"_s};
    for (int k = 1; k <= names.size(); ++k) {
        QTest::addRow("buy %d", k) << k << false << u"Покупка "_s + names[k - 1] + u" у биржи"_s;
        QTest::addRow("sell %d", k) << k << true << u"Продажа "_s + names[k - 1] + u" бирже"_s;
    }
}

// Goes both ways: the number and the direction give the text, and the text gives the number back
// whether it is a purchase or a sale.
void TestOrderDesk::operationTexts()
{
    QFETCH(int, resource);
    QFETCH(bool, sale);
    QFETCH(QString, text);
    QCOMPARE(sale ? saleOperation(resource) : purchaseOperation(resource), text);
    QCOMPARE(resourceOfOperation(text), resource);
}

// Near misses of valid texts. The match is exact, so a doubled or trailing blank, a small first
// letter, ё in place of е, or a sale's beginning with a purchase's ending is enough to name no
// resource.
void TestOrderDesk::otherTextsNameNoResource_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("two blanks") << "Покупка  Жилье у биржи";
    QTest::newRow("lower case") << "покупка Жилье у биржи";
    QTest::newRow("trailing blank") << "Продажа Жилье бирже ";
    QTest::newRow("mixed forms") << "Продажа Жилье у биржи";
    QTest::newRow("other letter") << "Покупка Жильё у биржи";
    QTest::newRow("no name") << "Покупка  у биржи";
    QTest::newRow("empty") << "";
}

void TestOrderDesk::otherTextsNameNoResource()
{
    QFETCH(QString, text);
    // Zero is the answer for an unknown text; it cannot be mistaken for a resource, since those
    // start at 1.
    QCOMPARE(resourceOfOperation(text), 0);
}

void TestOrderDesk::bookingNumbersOrdersAndWritesTheFile()
{
    DataDir dir;
    setDecimalSeparator(u',');
    // An empty file is a valid book without orders, so the first booking gets number 1.
    dir.write(u"zakaz"_s, {});
    Exchange ex;
    ex.nextOrder = 1;
    const zak buy = order(9, false, 5, 100, u""_s);
    const zak sell = order(9, true, -5, 12.5, u"П-12"_s);
    QCOMPARE(bookOrder(ex, buy), 1);
    QCOMPARE(bookOrder(ex, sell), 2);
    QCOMPARE(ex.nextOrder, 3);
    QCOMPARE(ex.orders[2].number, 2);
    // The minus of a sale is kept in memory and goes into the file as "-5".
    QCOMPARE(ex.orders[2].quantity, -5);
    // An order takes seven lines: number, time, state, operation, quantity, sum and payment order.
    // The first order's empty payment still takes a line of its own, otherwise the next number
    // would be read as a payment.
    QCOMPARE(dir.read(u"zakaz"_s),
             fileLines({u"1"_s, u"09:00:00"_s, u"Борея"_s, u"Покупка Жилье у биржи"_s, u"5"_s, u"100"_s, u""_s, u"2"_s,
                        u"09:00:00"_s, u"Борея"_s, u"Продажа Жилье бирже"_s, u"-5"_s, u"12,5"_s, u"П-12"_s}));
}

void TestOrderDesk::theThousandthOrderIsTheLast()
{
    DataDir dir;
    setDecimalSeparator(u',');
    Exchange ex;
    // Memory says the book is empty while the file written below holds 999 orders. The booking
    // returns 1000, so it must take the book from the file and not from the counter set here.
    ex.nextOrder = 1;
    QStringList lines;
    for (int n = 1; n < OrderSlots; ++n)
        lines << orderLines(n, purchaseOperation(1), 1, u"10"_s);
    dir.writeLines(u"zakaz"_s, lines);
    QCOMPARE(bookOrder(ex, order(1, false, 1, 10)), 1000);
    const QByteArray full = dir.read(u"zakaz"_s);
    // A thousand orders of seven lines, with CR LF after each line, the last one included.
    QCOMPARE(full.count("\r\n"), 7000);
    QCOMPARE(messageOf([&] { bookOrder(ex, order(1, false, 1, 10)); }),
             u"Книга заказов заполнена: не более 1000 заказов"_s);
    // A full book keeps its counter one past the last slot. Code that uses nextOrder as an index
    // has to check it against OrderSlots first.
    QCOMPARE(ex.nextOrder, 1001);
    QCOMPARE(dir.read(u"zakaz"_s), full);
}

void TestOrderDesk::refusedBookingChangesNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<int>("nextOrder");
    QTest::addColumn<bool>("zakazIsFolder");
    QTest::addColumn<QString>("message");
    const QString ok = u"Борея"_s;
    // A line break inside a field would become an extra line in the file and shift each field read
    // after it, so it is refused before anything is written.
    QTest::newRow("line break in state") << "Бор\nея"
                                         << "1" << 3 << false
                                         << "Поле «Государство-продавец» содержит перевод строки или управляющий "
                                            "символ, который нельзя сохранить в файле";
    QTest::newRow("end of data in payment")
        << ok << u"12"_s + QChar(26) << 3 << false
        << "Поле «Номер платежного поручения» содержит перевод строки или управляющий символ, который нельзя сохранить "
           "в файле";
    // The sign № exists in Windows-1251 and would pass; it is the check mark that has no code
    // there.
    QTest::newRow("character outside the code page")
        << ok << "№ 5 ✓" << 3 << false
        << "Поле «Номер платежного поручения» содержит символ, которого нет в кодировке Windows-1251";
    QTest::newRow("zakaz cannot be read")
        << ok << "1" << 3 << true << "Файл «zakaz» не прочитан, заказ не забронирован: I/O error 21";
}

void TestOrderDesk::refusedBookingChangesNothing()
{
    QFETCH(QString, state);
    QFETCH(QString, payment);
    QFETCH(int, nextOrder);
    QFETCH(bool, zakazIsFolder);
    QFETCH(QString, message);

    Desk desk;
    // The file holds three orders, so loading set the counter to 4. Putting it back to 3, with a
    // changed payment in slot 3, makes memory differ from the file, and the snapshot then shows
    // whether a refused booking replaced the book in memory by the one in the file.
    desk.ex.nextOrder = nextOrder;
    desk.ex.orders[3].paymentOrder = u"leftover"_s;
    if (zakazIsFolder)
        makeFolder(desk.dir, u"zakaz"_s);
    const QString before = snapshot(desk.ex);
    zak o = order(2, true, -4, 40, payment);
    o.state = state;

    // These captions reappear in the messages, so the operator sees the name of the field that was
    // refused.
    const BookingFields fields{u"Государство-продавец"_s, u"Номер платежного поручения"_s};
    QCOMPARE(messageOf([&] { bookOrder(desk.ex, o, fields); }), message);
    QCOMPARE(snapshot(desk.ex), before);
    if (zakazIsFolder) {
        QVERIFY(QFileInfo(QDir(desk.dir.path()).filePath(u"zakaz"_s)).isDir());
        // The two files are "cena" and "koef". Hidden files are listed too, so a temporary file
        // whose name starts with a dot would be counted.
        QCOMPARE(QDir(desk.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left
    } else {
        QCOMPARE(desk.dir.read(u"zakaz"_s), desk.zakaz);
    }
}

void TestOrderDesk::orderFromTheBookingTexts_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<int>("resource");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<int>("held");        // the order's quantity
    QTest::addColumn<QString>("message"); // empty: the order is made
    QTest::addColumn<QString>("state");
    QTest::newRow("purchase") << false << 9 << "5"
                              << "100" << 5 << ""
                              << "Борея";
    // A sale is held with the opposite sign of what was typed: 5 becomes -5, and the typed -5 of
    // the next row becomes 5.
    QTest::newRow("sale held negated") << true << 9 << "5"
                                       << "100" << -5 << ""
                                       << "Борея";
    QTest::newRow("negative sale held positive") << true << 2 << "-5"
                                                 << "-100" << 5 << ""
                                                 << "Борея";
    QTest::newRow("hexadecimal quantity") << false << 1 << "$10"
                                          << "16" << 16 << ""
                                          << "Борея";
    QTest::newRow("purchase of the most negative") << false << 1 << "-2147483648"
                                                   << "1" << INT_MIN << ""
                                                   << "Борея";
    // Negating -2147483648 would need 2147483648, one more than 32 bits hold, so the sale is
    // refused. The purchase above keeps the number as typed and passes.
    QTest::newRow("sale of the most negative") << true << 1 << "-2147483648"
                                               << "1" << 0 << "Кол-во -2147483648 слишком велико для продажи"
                                               << "Борея";
    QTest::newRow("no resource") << false << 0 << "5"
                                 << "100" << 0 << "Тип ресурса не выбран: выберите его из списка"
                                 << "Борея";
    // Both the resource and the quantity are wrong, and the message is about the resource, so that
    // is checked first. The last row shows that it also comes before a missing state.
    QTest::newRow("no resource before a bad quantity") << true << 0 << "x"
                                                       << "" << 0 << "Тип ресурса не выбран: выберите его из списка"
                                                       << "Борея";
    QTest::newRow("fraction") << false << 1 << "2,5"
                              << "25" << 0 << "'2,5' is not a valid integer value"
                              << "Борея";
    QTest::newRow("empty quantity") << false << 1 << ""
                                    << "7" << 0 << "'' is not a valid integer value"
                                    << "Борея";
    QTest::newRow("sum never shown") << true << 1 << "5"
                                     << "" << 0 << "'' is not a valid floating point value"
                                     << "Борея";
    // Any text that is no number is refused with the conversion's message, even one that a label
    // might show before a sum was worked out.
    QTest::newRow("sum a placeholder") << true << 1 << "5"
                                       << "RzLabel2" << 0 << "'RzLabel2' is not a valid floating point value"
                                       << "Борея";
    QTest::newRow("no state") << false << 1 << "5"
                              << "100" << 0 << "Государство-покупатель не выбрано: выберите его из списка"
                              << "";
    QTest::newRow("no resource named before no state") << false << 0 << "5"
                                                       << "100" << 0 << "Тип ресурса не выбран: выберите его из списка"
                                                       << "";
}

// The booking window's texts become one order; any text that cannot be converted refuses it whole.
void TestOrderDesk::orderFromTheBookingTexts()
{
    QFETCH(bool, sale);
    QFETCH(int, resource);
    QFETCH(QString, quantity);
    QFETCH(QString, sum);
    QFETCH(int, held);
    QFETCH(QString, message);
    QFETCH(QString, state);
    setDecimalSeparator(u',');
    // Designated initialisers have to follow the order in which the fields are declared, so a
    // field added to BookingTexts may have to be placed between these.
    const BookingTexts texts{.sale = sale,
                             .time = QStringLiteral("09:15:00"),
                             .state = state,
                             .stateField = QStringLiteral("Государство-покупатель"),
                             .resource = resource,
                             .quantity = quantity,
                             .sum = sum,
                             .paymentOrder = QStringLiteral(" П/п 7 ")};
    zak made;
    QCOMPARE(messageOf([&] { made = orderFromTexts(texts); }), message);
    if (!message.isEmpty())
        return;
    // An order made from texts is not booked yet and has no number; it gets one from bookOrder().
    QCOMPARE(made.number, 0);
    QCOMPARE(made.time, QStringLiteral("09:15:00"));
    QCOMPARE(made.state, state);
    QCOMPARE(made.operation, sale ? saleOperation(resource) : purchaseOperation(resource));
    QCOMPARE(made.quantity, held);
    // The price field of an order holds the sum for the whole quantity, not the price of one unit.
    QCOMPARE(made.price, textToFloat(sum));
    // The payment order is free text and keeps its outer blanks, whereas numbers are converted.
    QCOMPARE(made.paymentOrder, QStringLiteral(" П/п 7 "));
}

void TestOrderDesk::quantityAgainstPriceAndQuota_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quota");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("within") << "5"
                            << "20"
                            << "100"
                            << "100" << int(QuantityCheck::None) << "";
    // The quota itself may still be used up: 100 of 100 passes, 101 in the next row does not.
    QTest::newRow("at the quota") << "100"
                                  << "10"
                                  << "100"
                                  << "1000" << int(QuantityCheck::None) << "";
    // Being above the quota does not blank the sum. 101 × 10 is still shown as 1010 next to the
    // complaint.
    QTest::newRow("above the quota") << "101"
                                     << "10"
                                     << "100"
                                     << "1010" << int(QuantityCheck::AboveQuota) << "Кол-во 101 больше квоты 100";
    QTest::newRow("fraction") << "100,5"
                              << "10"
                              << "100"
                              << "" << int(QuantityCheck::Quantity) << "Кол-во: «100,5» — не целое число";
    // A negative quantity is below any positive quota and is let through, with a negative sum.
    QTest::newRow("negative passes") << "-5"
                                     << "10"
                                     << "100"
                                     << "-50" << int(QuantityCheck::None) << "";
    // In binary 3 × 0.1 is slightly more than 0.3; number text rounds to fifteen digits and shows
    // 0,3.
    QTest::newRow("sum in number text") << "3"
                                        << "0,1"
                                        << "100"
                                        << "0,3" << int(QuantityCheck::None) << "";
    QTest::newRow("quota as written") << "300"
                                      << "1"
                                      << "300,0"
                                      << "300" << int(QuantityCheck::None) << "";
    QTest::newRow("empty") << ""
                           << "10"
                           << "100"
                           << "" << int(QuantityCheck::None) << "";
    // An empty quantity ends the check without a fault before price and quota are read, so their
    // being empty does not matter either.
    QTest::newRow("empty with no price") << ""
                                         << ""
                                         << ""
                                         << "" << int(QuantityCheck::None) << "";
    QTest::newRow("not a number") << "45x"
                                  << "10"
                                  << "100"
                                  << "" << int(QuantityCheck::Quantity) << "Кол-во: «45x» — не число";
    QTest::newRow("lone minus") << "-"
                                << "10"
                                << "100"
                                << "" << int(QuantityCheck::Quantity) << "Кол-во: «-» — не число";
    // The message has no field name in front and quotes the empty price text, unlike the messages
    // about the quantity.
    QTest::newRow("no world price") << "5"
                                    << ""
                                    << "100"
                                    << "" << int(QuantityCheck::WorldPrice) << "«» — не число";
    // The sum needs only quantity and price, so 200 × 10 is already there when the quota turns out
    // to be unreadable.
    QTest::newRow("quota not a number") << "200"
                                        << "10"
                                        << "много"
                                        << "2000" << int(QuantityCheck::Quota) << "«много» — не число";
    // The value is whole but the spelling is refused, with a different message from the one for
    // 100,5.
    QTest::newRow("a whole number written with a fraction")
        << "12,0"
        << "10"
        << "100"
        << "" << int(QuantityCheck::Quantity) << "Кол-во: «12,0» — целое число пишется без дробной части";
}

// The sum is quantity × world price in number text; only a quantity strictly above the quota fails the
// quota test, and a text that is no number is named with its own conversion message.
void TestOrderDesk::quantityAgainstPriceAndQuota()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, quota);
    QFETCH(QString, sum);
    QFETCH(int, fault);
    QFETCH(QString, message);
    setDecimalSeparator(u',');
    const QuantityCheck check = checkQuantity(quantity, price, quota);
    QCOMPARE(check.sum, sum);
    // Compared as int, because the column is declared as int and the rows store the enumerator's
    // number.
    QCOMPARE(int(check.fault), fault);
    QCOMPARE(check.message, message);
}

// Line k of each file, raw; both files must be there, and a short file gives empty texts.
void TestOrderDesk::figuresOfAResourceAsTheFilesHoldThem()
{
    DataDir dir;
    // Two prices against three quotas: resource 3 has a quota but no price line, which gives an
    // empty price and no error.
    dir.writeLines(u"cena"_s, {u"10"_s, u"020,50"_s});
    dir.writeLines(u"kvota"_s, {u"100"_s, u" 200 "_s, u"300"_s});
    ResourceFigures figures = resourceFigures(2);
    QCOMPARE(figures.worldPrice, QStringLiteral("020,50"));
    QCOMPARE(figures.quota, QStringLiteral(" 200 "));
    figures = resourceFigures(3);
    QCOMPARE(figures.worldPrice, QString());
    QCOMPARE(figures.quota, QStringLiteral("300"));
    QCOMPARE(messageOf([] { resourceFigures(0); }), QStringLiteral("Тип ресурса не выбран: выберите его из списка"));

    dir.remove(u"kvota"_s);
    QCOMPARE(messageOf([] { resourceFigures(1); }), QStringLiteral("File not found"));
    // The quotas are put back before "cena" is removed, so the second error can come only from the
    // missing price file.
    dir.writeLines(u"kvota"_s, {u"1"_s});
    dir.remove(u"cena"_s);
    QCOMPARE(messageOf([] { resourceFigures(1); }), QStringLiteral("File not found"));
}

void TestOrderDesk::orderNumberNamesASlot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("first") << "1" << 1 << "";
    QTest::newRow("last") << "1000" << 1000 << "";
    // An order number follows the rules of textToInt(): a leading blank and a hexadecimal form are
    // accepted, and $A is order 10.
    QTest::newRow("blanks and hexadecimal") << " $A" << 10 << "";
    // The text converts, but slots run from 1 to 1000. The range message carries the caption
    // passed in with the text, while the conversion messages below do not.
    QTest::newRow("zero") << "0" << 0 << "Номер заказа 0 вне диапазона 1–1000";
    QTest::newRow("negative") << "-3" << 0 << "Номер заказа -3 вне диапазона 1–1000";
    QTest::newRow("past the book") << "1001" << 0 << "Номер заказа 1001 вне диапазона 1–1000";
    QTest::newRow("not a number") << "1a" << 0 << "'1a' is not a valid integer value";
    QTest::newRow("empty") << "" << 0 << "'' is not a valid integer value";
}

void TestOrderDesk::orderNumberNamesASlot()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, message);
    // Stays 0 when the call throws, which is the number the refused rows expect.
    std::int32_t n = 0;
    QCOMPARE(messageOf([&] { n = orderNumberFromText({text, u"Номер заказа"_s}); }), message);
    QCOMPARE(n, number);
}

void TestOrderDesk::completionMovesThePrice_data()
{
    QTest::addColumn<QString>("koef");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("resource");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("priceText");
    // The new price is price × (1 + k × quantity). Here 20 × (1 + 0.01 × 5) = 21, and the -5 of a
    // sale gives 19.
    QTest::newRow("purchase raises") << "0,01" << 1 << purchaseOperation(5) << 5 << 5 << 21.0 << "21";
    QTest::newRow("sale lowers") << "0,01" << 1 << saleOperation(5) << -5 << 5 << 19.0 << "19";
    // An empty operation keeps the order that Desk booked: three units of resource 9 at price 90,
    // so 90 × 1.03 = 92.7.
    QTest::newRow("other resource") << "0,01" << 3 << QString() << 0 << 9 << 92.7 << "92,7";
    QTest::newRow("k 0 rewrites in number text") << "0" << 1 << purchaseOperation(5) << 5 << 5 << 20.0 << "20";
    // The price has no lower limit: 20 × (1 - 0.01 × 300) = -40.
    QTest::newRow("below zero") << "0,01" << 1 << saleOperation(5) << -300 << 5 << -40.0 << "-40";
    // The text names no resource, yet the completion goes through: the order is marked done,
    // "cena" is rewritten and no price moves.
    QTest::newRow("unknown operation") << "0,01" << 1 << "Покупка технологии у биржи" << 5 << 0 << 0.0 << "";
}

// World price 20 of "Технологии", k 0,01: a purchase of 5 makes it 21, a sale of 5 makes it 19. The
// order stays in "zakaz" marked done, and every line of "cena" is rewritten in number text.
void TestOrderDesk::completionMovesThePrice()
{
    QFETCH(QString, koef);
    QFETCH(int, slot);
    QFETCH(QString, operation);
    QFETCH(int, quantity);
    QFETCH(int, resource);
    QFETCH(double, price);
    QFETCH(QString, priceText);

    Desk desk(koef);
    if (!operation.isEmpty()) {
        desk.ex.orders[slot].operation = operation;
        desk.ex.orders[slot].quantity = quantity;
        // Completion reads the book from "zakaz", so a change made only in memory would not be the
        // order it completes.
        saveOrders(desk.ex);
    }
    const zak before = desk.ex.orders[slot];

    const Completion done = completeOrder(desk.ex, slot);
    QCOMPARE(done.resource, resource);
    // Number 0 marks the order as finished. The other fields stay, so the order can still be shown
    // in its slot.
    QCOMPARE(desk.ex.orders[slot].number, 0);
    QCOMPARE(desk.ex.orders[slot].operation, before.operation);
    QCOMPARE(desk.ex.orders[1 + 3 - slot].number, 4 - slot); // the other open order stays open
    QCOMPARE(desk.ex.nextOrder, 4);
    QCOMPARE(desk.dir.read(u"cena"_s), fileLines(tidyCena(resource, priceText)));
    // Memory held 1 for each resource, so matching values prove that the whole price table was
    // taken from the file and not just the one price that moved.
    for (int k = 1; k <= ResourceCount; ++k)
        QCOMPARE(desk.ex.worldPrices[k], k == resource ? price : (k == 5 ? 20.0 : 10.0 * k));

    // A separate Exchange loaded from the file shows that the result was saved. Finished orders
    // still occupy their places, so the next free slot remains 4.
    Exchange reread;
    loadOrders(reread);
    QCOMPARE(reread.nextOrder, 4);
    QCOMPARE(reread.orders[slot].number, 0);
    QCOMPARE(reread.orders[slot].operation, before.operation);
    QCOMPARE(reread.orders[slot].quantity, before.quantity);
    QCOMPARE(reread.orders[2].number, 0);
    QCOMPARE(reread.orders[4 - slot].number, 4 - slot);
}

void TestOrderDesk::refusedCompletionChangesNothing_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing looked up") << 0 << ""
                                       << "Номер заказа 0 вне диапазона 1–1000";
    QTest::newRow("past the book") << 1001 << ""
                                   << "Номер заказа 1001 вне диапазона 1–1000";
    QTest::newRow("never booked") << 4 << ""
                                  << "Заказ 4 не забронирован";
    // Slot 5 is filled in memory, but the file ends after order 3. The file decides what is
    // booked.
    QTest::newRow("stale slot past the file") << 5 << "stale"
                                              << "Заказ 5 не забронирован";
    QTest::newRow("already done") << 2 << ""
                                  << "Заказ 2 уже завершен или удален";
    QTest::newRow("cena missing") << 1 << "no cena"
                                  << "File not found";
    // The bad line belongs to resource 7 while order 1 concerns resource 5. The whole file is
    // rewritten, so each of its lines has to be a number.
    QTest::newRow("cena line not a number") << 1 << "bad cena"
                                            << "'x7' is not a valid floating point value";
    // Ten lines for eleven resources: the missing last line reads as an empty text, and that is no
    // number.
    QTest::newRow("cena too short") << 1 << "short cena"
                                    << "'' is not a valid floating point value";
    QTest::newRow("koef missing") << 1 << "no koef"
                                  << "File not found";
    // Written with a point while the comma is in force.
    QTest::newRow("koef not a number") << 1 << "bad koef"
                                       << "'0.01' is not a valid floating point value";
    // Five times 1E308 exceeds the largest double, so the new price becomes infinite. It must be
    // refused before a file is changed.
    QTest::newRow("price beyond a number")
        << 1 << "huge koef"
        << "Значение для «Технологии» нельзя сохранить в файле: число INF вне допустимого диапазона";
    QTest::newRow("zakaz cannot be read") << 1 << "zakaz folder"
                                          << "Файл «zakaz» не прочитан, заказ не завершен: I/O error 21";
    // The folder's path is known only at run time, so the test puts it and the long file name in
    // place of the two marks.
    QTest::newRow("cena cannot be written")
        << 1 << "cena unwritable"
        << "В папке «%DIR» нельзя создать временный файл для «%LONG»: Invalid filename";
}

// A completion that fails leaves the order open and the prices unchanged, in memory and in both files.
void TestOrderDesk::refusedCompletionChangesNothing()
{
    QFETCH(int, slot);
    QFETCH(QString, setup);
    QFETCH(QString, message);

    Desk desk;
    if (setup == u"stale"_s)
        desk.ex.orders[5] = order(5, false, 5, 100), desk.ex.orders[5].number = 5;
    else if (setup == u"no cena"_s)
        desk.dir.remove(u"cena"_s);
    else if (setup == u"bad cena"_s)
        desk.dir.writeLines(u"cena"_s, QStringList(6, u"1"_s) + QStringList{u"x7"_s} + QStringList(4, u"1"_s));
    else if (setup == u"short cena"_s)
        desk.dir.writeLines(u"cena"_s, QStringList(10, u"1"_s));
    else if (setup == u"no koef"_s)
        desk.dir.remove(u"koef"_s);
    else if (setup == u"bad koef"_s)
        desk.dir.writeLines(u"koef"_s, {u"0.01"_s});
    else if (setup == u"huge koef"_s)
        desk.dir.writeLines(u"koef"_s, {u"1E308"_s});
    else if (setup == u"zakaz folder"_s)
        makeFolder(desk.dir, u"zakaz"_s);
    else if (setup == u"cena unwritable"_s)
        makeUnwritable(desk.dir, u"cena"_s);
    // Taken after the setup, so the damage done on purpose is part of the state that has to stay
    // the same.
    const QString before = snapshot(desk.ex);
    const QByteArray cena = desk.dir.read(u"cena"_s);

    message.replace(u"%DIR"_s, desk.dir.path()).replace(u"%LONG"_s, QString(240, u'c'));
    QCOMPARE(messageOf([&] { completeOrder(desk.ex, slot); }), message);
    QCOMPARE(snapshot(desk.ex), before);
    QCOMPARE(desk.dir.read(u"cena"_s), cena);
    if (setup == u"zakaz folder"_s)
        QVERIFY(QFileInfo(QDir(desk.dir.path()).filePath(u"zakaz"_s)).isDir());
    else
        QCOMPARE(desk.dir.read(u"zakaz"_s), desk.zakaz);
    // A write that fails half way must clear up after itself; hidden files are included because a
    // temporary name may start with a dot.
    const QStringList temporaries = QDir(desk.dir.path()).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden);
    QVERIFY2(temporaries.isEmpty(), qPrintable(temporaries.join(u' ')));
}

void TestOrderDesk::aPriceMovesOnceForAnOrder()
{
    Desk desk;
    completeOrder(desk.ex, 1);
    const QByteArray cena = desk.dir.read(u"cena"_s);
    const QByteArray zakaz = desk.dir.read(u"zakaz"_s);
    QCOMPARE(messageOf([&] { completeOrder(desk.ex, 1); }), u"Заказ 1 уже завершен или удален"_s);
    QCOMPARE(messageOf([&] { deleteOrder(desk.ex, 1); }), u"Заказ 1 уже завершен или удален"_s);
    // The price went from 20 to 21 once; a second completion would have made it 22.05.
    QCOMPARE(desk.ex.worldPrices[5], 21.0);
    QCOMPARE(desk.dir.read(u"cena"_s), cena);
    QCOMPARE(desk.dir.read(u"zakaz"_s), zakaz);
}

// Deletion reads neither "cena" nor "koef": it works with both missing and leaves "cena" byte for byte.
void TestOrderDesk::deletionMarksTheOrderAndLeavesPricesAlone()
{
    Desk desk;
    const QByteArray cena = desk.dir.read(u"cena"_s);
    desk.dir.remove(u"koef"_s);
    deleteOrder(desk.ex, 3);
    QCOMPARE(desk.ex.orders[3].number, 0);
    QCOMPARE(desk.ex.orders[1].number, 1);
    QCOMPARE(desk.dir.read(u"cena"_s), cena);
    // The prices in memory keep the 1 set by Desk, so deletion does not load "cena" as a side
    // effect.
    for (int k = 1; k <= ResourceCount; ++k)
        QCOMPARE(desk.ex.worldPrices[k], 1.0);

    QByteArray expected = desk.zakaz;
    // The digit is found together with the time on the next line, which singles out the number
    // line of order 3. Its quantity is also 3, but a sum follows there.
    const qsizetype third = expected.indexOf("3\r\n09:00:00");
    QVERIFY(third > 0);
    // One digit is the whole difference: the order's other lines and the orders before it keep
    // their bytes.
    expected.replace(third, 1, "0");
    QCOMPARE(desk.dir.read(u"zakaz"_s), expected);

    desk.dir.remove(u"cena"_s);
    deleteOrder(desk.ex, 1);
    // The deletion must not bring the missing price file back either.
    QVERIFY(!desk.dir.exists(u"cena"_s));
}

// Whether an action changes the file's lines of one order only or encodes them all, the file it leaves is
// the whole book as the writer writes it: after a run of bookings, completions and deletions whose
// numbers and texts change length, and after the file was written by hand in another form.
void TestOrderDesk::everyActionWritesTheWholeBook_data()
{
    QTest::addColumn<bool>("byHand");
    QTest::newRow("the console's own file") << false;
    QTest::newRow("a file written by hand between actions") << true;
}

void TestOrderDesk::everyActionWritesTheWholeBook()
{
    QFETCH(bool, byHand);
    DataDir dir;
    setDecimalSeparator(u',');
    dir.writeLines(u"cena"_s, looseCena());
    dir.writeLines(u"koef"_s, {u"0,01"_s});
    dir.write(u"zakaz"_s, {});
    Exchange ex;
    ex.nextOrder = 1;
    // Loads the file into a fresh book and encodes that book again; equal bytes mean that the file
    // is exactly in the writer's form. A failure leaves only the lambda, so the loop goes on, and
    // the step's name tells which action went wrong.
    auto check = [&dir](const char* step) {
        Exchange fresh;
        loadOrders(fresh);
        QVERIFY2(dir.read(u"zakaz"_s) == ordersBytes(fresh), step);
    };
    for (int i = 1; i <= 24; ++i) {
        // Sizes vary on purpose: numbers and quantities grow from one digit to two, each third
        // order is a sale with a minus, odd rounds have a sum ending in ,5, and the payment runs
        // from zero to six letters. A line patched at a wrong offset would show.
        bookOrder(ex, order(1 + i % ResourceCount, i % 3 == 0, i % 3 == 0 ? -i : i, 12.5 * i, QString(i % 7, u'П')));
        check("booking");
        if (i % 4 == 0) {
            // In round 4 order 2 is completed and order 3 deleted, in round 8 orders 6 and 7, and
            // so on. No order is picked twice, so none of these calls is refused as already
            // finished.
            completeOrder(ex, i - 2);
            check("completion");
            deleteOrder(ex, i - 1);
            check("deletion");
        }
        if (byHand && i % 5 == 0) {
            // The same orders, each line ended by LF alone and every sum with a needless zero.
            QByteArray lf = dir.read(u"zakaz"_s).replace("\r\n", "\n");
            // Odd rounds have such sums, for example 62,5 in round 5, which becomes 62,50. The
            // booking of the next round has to bring the whole file back to CR LF and the short
            // form.
            lf.replace(",5\n", ",50\n");
            dir.write(u"zakaz"_s, lf);
        }
    }
    QCOMPARE(ex.nextOrder, 25);
    Exchange fresh;
    loadOrders(fresh);
    QCOMPARE(fresh.orders[2].number, 0);
    QCOMPARE(fresh.orders[3].number, 0);
    QCOMPARE(fresh.orders[4].number, 4);
    // The last booking has 24 % 7 = 3 letters.
    QCOMPARE(fresh.orders[24].paymentOrder, QString(3, u'П'));
}

// The order list's activation takes the file as it is: its own write is not read again, any change
// since is.
void TestOrderDesk::theListRereadsAFileChangedSince()
{
    Desk desk;
    completeOrder(desk.ex, 3);
    const QByteArray written = desk.dir.read(u"zakaz"_s);
    Exchange shown = desk.ex;
    refreshOrders(shown);
    QCOMPARE(snapshot(shown), snapshot(desk.ex));

    // The same length, one order's state changed in place.
    QByteArray edited = written;
    // Both names have five letters of one byte each, so the file keeps its length and a comparison
    // of sizes alone would miss the edit.
    edited.replace(cp1251(u"Борея"_s), cp1251(u"Гелия"_s));
    QCOMPARE(edited.size(), written.size());
    desk.dir.write(u"zakaz"_s, edited);
    refreshOrders(shown);
    QCOMPARE(shown.orders[1].state, u"Гелия"_s);

    // Written back to the console's bytes: the book in memory is the edited one, so the file is read again.
    desk.dir.write(u"zakaz"_s, written);
    refreshOrders(shown);
    QCOMPARE(shown.orders[1].state, u"Борея"_s);
}

void TestOrderDesk::refusedDeletionChangesNothing_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("zakazIsFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("outside the book") << -1 << false << "Номер заказа -1 вне диапазона 1–1000";
    QTest::newRow("never booked") << 4 << false << "Заказ 4 не забронирован";
    QTest::newRow("already done") << 2 << false << "Заказ 2 уже завершен или удален";
    // The order itself could be deleted; the failure comes from the book being unreadable, and the
    // message says that the order was not deleted.
    QTest::newRow("zakaz cannot be read") << 3 << true << "Файл «zakaz» не прочитан, заказ не удален: I/O error 21";
}

void TestOrderDesk::refusedDeletionChangesNothing()
{
    QFETCH(int, slot);
    QFETCH(bool, zakazIsFolder);
    QFETCH(QString, message);
    Desk desk;
    if (zakazIsFolder)
        makeFolder(desk.dir, u"zakaz"_s);
    // Taken after the folder is in place and before the call, so it covers the slots, the counter
    // and the prices that a refused deletion must keep.
    const QString before = snapshot(desk.ex);
    QCOMPARE(messageOf([&] { deleteOrder(desk.ex, slot); }), message);
    QCOMPARE(snapshot(desk.ex), before);
    if (!zakazIsFolder)
        QCOMPARE(desk.dir.read(u"zakaz"_s), desk.zakaz);
}

// Creates a core application object but no graphical one, so the tests run without a display.
QTEST_GUILESS_MAIN(TestOrderDesk)
#include "tst_core_orderdesk.moc"
