/*
 * Fixes the exact behaviour of the data files: where lines end, which spelling of a name is used,
 * how orders and numbers are converted, and what remains on disk and in memory after a failure.
 * The usual path is to put known bytes into a DataDir, load or save through an Exchange, and
 * compare bytes, slot fields and the folder listing. Counters and slots are often filled with
 * marker values first, so that a check can tell what was replaced from what was left alone. The
 * decimal separator is shared by the whole process, and init() restores the comma after tests that
 * change it.
 */
#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace birzha;
using testsupport::cp1251;
using testsupport::DataDir;
using testsupport::fileLines;
using testsupport::folderEntries;
using testsupport::messageOf;
using testsupport::orderLines;
using testsupport::startedExchange;

namespace {

// One order as the file holds it, its time and payment order telling its number: no field can pass
// for another order's.
QStringList numberedOrder(int number, const QString& state, int resource, int quantity, const QString& price)
{
    // The sign of the quantity picks the operation: below zero it is a sale, otherwise a purchase.
    // Number 3 gives the time "10:03:00". Two digits are a minimum width, so number 1000 gives
    // "10:1000:00", which is harmless because the time is plain text to the file.
    return orderLines(number, quantity < 0 ? saleOperation(resource) : purchaseOperation(resource), quantity, price,
                      state, u"п/п %1"_s.arg(number), u"10:%1:00"_s.arg(number, 2, 10, QChar(u'0')));
}

// The fields of an order slot as texts, in file order, for compact comparison.
QStringList slotFields(const zak& order)
{
    // Seven texts, matching the seven lines of an order, so that a slot can be compared directly
    // with a slice of the file's lines. The price is formatted with the separator currently set.
    return {intToText(order.number),  order.time,        order.state, order.operation, intToText(order.quantity),
            floatToText(order.price), order.paymentOrder};
}

// A limit on the size of the files this process writes; root cannot write past it either.
// SIGXFSZ is ignored meanwhile, so an oversized write fails with EFBIG instead of ending the test.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, including test output redirected to a file, so an
    // object of this class should live no longer than the one write it is meant for.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // The signal has to be ignored before the limit drops; its default action would end the
        // process at the first oversized write.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from a copy keeps the hard limit as it was. Lowering the soft limit alone lets
        // the destructor raise it again without special rights.
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit is lifted while the signal is still ignored, and then
        // the old handler returns.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // Tells whether the limit was really set. Without that a save would succeed and the failure
    // test would prove nothing.
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

// Patterns for the expected messages; arg() puts in the offending text, so arg(u""_s) gives a
// message that starts with ''.
const QString IntError = QStringLiteral("'%1' is not a valid integer value");
const QString FloatError = QStringLiteral("'%1' is not a valid floating point value");

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(u','); }

    void readingRule_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("no end after last line") << QByteArray("a\r\nb") << QStringList{u"a"_s, u"b"_s};
        // Three line feeds make three lines, the last one empty. The end of the last line does not
        // by itself open another line.
        QTest::newRow("empty line at the end") << QByteArray("a\r\nb\r\n\r\n") << QStringList{u"a"_s, u"b"_s, u""_s};
        QTest::newRow("empty lines between")
            << QByteArray("\r\na\n\nb\r\n") << QStringList{u""_s, u"a"_s, u""_s, u"b"_s};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("one line end only") << QByteArray("\r\n") << QStringList{u""_s};
        // A carriage return is dropped wherever it stands, and only a line feed ends a line, so
        // the three letters join into one line.
        QTest::newRow("CR alone does not end a line") << QByteArray("a\rb\rc\r") << QStringList{u"abc"_s};
        QTest::newRow("CR inside and doubled") << QByteArray("a\r\r\nb\rc\r\n") << QStringList{u"a"_s, u"bc"_s};
        // Byte 26 ends the data even in mid-line. The "b" before it still counts, as an
        // unterminated last line.
        QTest::newRow("byte 26 ends the data") << QByteArray("a\r\nb\x1a\r\nc\r\n") << QStringList{u"a"_s, u"b"_s};
        // Nothing stands between the line end and byte 26, so no empty line is added.
        QTest::newRow("byte 26 after a line end") << QByteArray("a\r\n\x1a\r\nc\r\n") << QStringList{u"a"_s};
        // The literal is split because a hex escape takes in as many hex digits as follow: "\x1aa"
        // would be one escape and not byte 26 followed by "a".
        QTest::newRow("byte 26 first") << QByteArray("\x1a"
                                                     "a\r\n")
                                       << QStringList{};
        QTest::newRow("Windows-1251 text") << cp1251(QStringLiteral("Альбия\r\nБорея ёЁ №\r\n"))
                                           << QStringList{QStringLiteral("Альбия"), QStringLiteral("Борея ёЁ №")};
    }
    void readingRule()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        DataDir dir;
        dir.write(u"spisok"_s, bytes);
        // The state list is used to test the rule because it returns the lines as they are,
        // without converting them.
        QCOMPARE(readStateList(), lines);
    }

    void readingPastTheEnd()
    {
        DataDir dir;
        dir.write(u"koef"_s, "7\r\n");
        LineReader reader(u"koef"_s);
        QVERIFY(!reader.atEnd());
        QCOMPARE(reader.readLine(), QByteArray("7"));
        QVERIFY(reader.atEnd());
        // Reading past the end gives an empty line and no error. This fits the messages about ''
        // that the tests below expect for files which are too short.
        QCOMPARE(reader.readLine(), QByteArray());
        QCOMPARE(reader.readText(), QString());
        QVERIFY(reader.atEnd());
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("directory"); // a folder made under the file's name, or none
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QString() << "File not found";
        // 21 is EISDIR on Linux: the name exists but cannot be read as a file.
        QTest::newRow("a folder, not a file") << "zakaz"
                                              << "I/O error 21";
    }
    void openFailures()
    {
        QFETCH(QString, directory);
        QFETCH(QString, message);
        DataDir dir;
        if (!directory.isEmpty())
            QVERIFY(QDir(dir.path()).mkdir(directory));
        auto exchange = startedExchange();
        // A marker that a failed loading must leave alone.
        exchange->nextOrder = 5;
        // The qualification is needed because a test slot of this class has the same name and
        // hides the library function.
        QCOMPARE(messageOf([&] { birzha::loadOrders(*exchange); }), message);
        QCOMPARE(exchange->nextOrder, 5);
        // The other files are absent in both rows; the folder takes the name "zakaz" alone.
        QCOMPARE(messageOf([&] { readStateList(); }), QStringLiteral("File not found"));
        QCOMPARE(messageOf([&] { readCoefficient(); }), QStringLiteral("File not found"));
        QCOMPARE(messageOf([&] { readValueTexts(u"Cena"_s); }), QStringLiteral("File not found"));
    }

    // One file per name, whatever the spelling asked for: the lower-case name when it is there, else
    // the first spelling in name order, else the lower-case name is created.
    void namesIgnoreCase_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("used");
        QTest::newRow("none") << QStringList{} << "cena";
        QTest::newRow("lower case only") << QStringList{u"cena"_s} << "cena";
        QTest::newRow("other spelling only") << QStringList{u"Cena"_s} << "Cena";
        QTest::newRow("both: lower case wins") << QStringList{u"Cena"_s, u"cena"_s} << "cena";
        // Name order compares character codes, where capitals come before small letters: "CENA",
        // then "Cena", then "cEna". These rows need a file system that tells letter case apart.
        QTest::newRow("two others: first in name order") << QStringList{u"cEna"_s, u"CENA"_s, u"Cena"_s} << "CENA";
    }
    void namesIgnoreCase()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, used);
        DataDir dir;
        // Each file holds its own name, so its content shows later whether it was overwritten.
        for (const QString& name : present)
            dir.write(name, name.toUtf8());
        // Any spelling asked for must lead to the same path.
        for (const QString& asked : QStringList{u"cena"_s, u"Cena"_s, u"CENA"_s})
            QCOMPARE(dataFilePath(asked), used);
        QCOMPARE(dataFileExists(u"Cena"_s), !present.isEmpty());

        // Writing under one spelling and reading under another meet in the same file.
        auto exchange = startedExchange();
        // Entry k becomes k + 0.5, so the first line of the file is expected to be "1,5".
        for (int k = 1; k <= ResourceCount; ++k)
            exchange->worldPrices[k] = k + 0.5;
        saveWorldPrices(*exchange);
        QCOMPARE(readValueTexts(u"Cena"_s).first(), QStringLiteral("1,5"));
        QCOMPARE(dir.read(used), tableBytes(exchange->worldPrices));
        QStringList all = present;
        if (!all.contains(used))
            all << used;
        std::sort(all.begin(), all.end());
        QCOMPARE(folderEntries(dir.path()), all); // no second spelling made
        // The spellings that were passed over must still hold their own names.
        for (const QString& name : present)
            if (name != used)
                QCOMPARE(dir.read(name), name.toUtf8());
    }

    void loadOrders_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("nextOrder");
        // The loader fills a slot field by field, so after an error the slot is a mixture: the
        // fields read so far are new and the rest are old. The counter changes only when the whole
        // file has been read.
        QTest::addColumn<QStringList>("slot3"); // the third slot afterwards, field by field

        // Slot 3 holds this before each case, and the counter 77, to show what the reading replaced.
        const QStringList before{u"99"_s, u"old"_s, u"old"_s, u"old"_s, u"99"_s, u"99,5"_s, u"old"_s};
        const QStringList first = numberedOrder(1, QStringLiteral("Альбия"), 1, 5, u"250"_s);
        // Number 0 belongs to a removed order. It still occupies its place, and that is why three
        // orders give a next number of 4.
        const QStringList second = numberedOrder(0, QStringLiteral("Борея"), 11, -3, u"37,5"_s);
        const QStringList third = numberedOrder(3, QStringLiteral("Вельтания"), 4, 12, u"1,25E-5"_s);
        const QStringList two = first + second;

        // No orders at all is a valid book: the counter becomes 1 and the old content of slot 3
        // stays.
        QTest::newRow("empty file") << QStringList{} << QString() << 1 << before;
        QTest::newRow("three orders") << two + third << QString() << 4 << third;
        // The extra empty line is taken as the start of a fourth order and fails as a number. Slot
        // 3 is complete by then, yet the counter stays at 77.
        QTest::newRow("empty line after the last order")
            << two + third + QStringList{u""_s} << IntError.arg(u""_s) << 77 << third;
        // The missing seventh line is the payment order, a text, so it reads as empty and the file
        // is accepted.
        QTest::newRow("last order of six lines")
            << two + third.mid(0, 6) << QString() << 4 << third.mid(0, 6) + QStringList{u""_s};
        // The price is the sixth line, and empty text is no number. The five fields before it are
        // new, while price and payment order keep their old values.
        QTest::newRow("last order of five lines")
            << two + third.mid(0, 5) << FloatError.arg(u""_s) << 77 << third.mid(0, 5) + before.mid(5);
        QTest::newRow("last order of four lines")
            << two + third.mid(0, 4) << IntError.arg(u""_s) << 77 << third.mid(0, 4) + before.mid(4);
        // Time, state and operation read as empty texts and are stored. The quantity is the first
        // missing field that needs a number, so the error comes there.
        QTest::newRow("last order of one line") << two + third.mid(0, 1) << IntError.arg(u""_s) << 77
                                                << third.mid(0, 1) + QStringList{u""_s, u""_s, u""_s} + before.mid(4);
        QStringList badNumber = third;
        // The second character is a Cyrillic letter that looks like the digit 3. The number is the
        // first field, so nothing in the slot changes.
        badNumber[0] = QStringLiteral("3з");
        QTest::newRow("bad number") << two + badNumber << IntError.arg(QStringLiteral("3з")) << 77 << before;
        QStringList badPrice = third;
        badPrice[5] = u"1.25"_s;
        QTest::newRow("price with the other separator")
            << two + badPrice << FloatError.arg(u"1.25"_s) << 77 << third.mid(0, 5) + before.mid(5);
    }
    void loadOrders()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(int, nextOrder);
        QFETCH(QStringList, slot3);
        DataDir dir;
        dir.writeLines(u"zakaz"_s, lines);
        auto exchange = startedExchange();
        exchange->nextOrder = 77;
        exchange->orders[3] = zak{99, u"old"_s, u"old"_s, u"old"_s, 99, 99.5, u"old"_s};
        QCOMPARE(messageOf([&] { birzha::loadOrders(*exchange); }), message);
        QCOMPARE(exchange->nextOrder, nextOrder);
        QCOMPARE(slotFields(exchange->orders[3]), slot3);
        if (lines.size() >= 14) // the orders before the failing one are in the book
            QCOMPARE(slotFields(exchange->orders[2]), lines.mid(7, 7));
    }

    void orderBookLimit()
    {
        DataDir dir;
        QStringList lines;
        // 1 + n % 11 runs through the resource numbers 1 to 11, so all operations appear in a full
        // book.
        for (int n = 1; n <= OrderSlots; ++n)
            lines += numberedOrder(n, QStringLiteral("Альбия"), 1 + n % 11, n, QString::number(n * 10));
        dir.writeLines(u"zakaz"_s, lines);
        auto exchange = startedExchange();
        birzha::loadOrders(*exchange);
        QCOMPARE(exchange->nextOrder, OrderSlots + 1);
        QCOMPARE(slotFields(exchange->orders[OrderSlots]), lines.mid(7 * (OrderSlots - 1)));

        // One order more is refused; the counter and everything outside the book stay as they were.
        dir.writeLines(u"zakaz"_s, lines + numberedOrder(1001, QStringLiteral("Борея"), 2, 1, u"1"_s));
        // Markers again: the counter must not move, and the price stands for data outside the book
        // that an extra order could spoil.
        exchange->nextOrder = 12;
        exchange->worldPrices[1] = 42;
        QCOMPARE(messageOf([&] { birzha::loadOrders(*exchange); }),
                 QStringLiteral("В файле «zakaz» больше 1000 заказов: книга заказов вмещает не более 1000"));
        QCOMPARE(exchange->nextOrder, 12);
        QCOMPARE(exchange->worldPrices[1], 42.0);
    }

    // Loading the order book costs little more than reading its lines: numbers are converted without
    // the locale machinery and texts decoded through a table.
    void loadOrdersIsFast()
    {
        DataDir dir;
        QStringList lines;
        for (int n = 1; n <= OrderSlots; ++n)
            lines += numberedOrder(n, QStringLiteral("Государство номер %1").arg(n), 1 + n % 11, n, u"12345,678"_s);
        dir.writeLines(u"zakaz"_s, lines);
        auto exchange = startedExchange();
        // The best of 15 rounds is kept for each measurement, since a disturbance from the system
        // can only make a round slower.
        qint64 reading = std::numeric_limits<qint64>::max();
        qint64 loading = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer timer;
            timer.start();
            // The baseline reads the same file line by line without converting anything.
            LineReader reader(u"zakaz"_s);
            qsizetype total = 0;
            while (!reader.atEnd())
                total += reader.readLine().size();
            reading = std::min(reading, timer.nsecsElapsed());
            // Using the total keeps the reading loop from being optimised away and shows that the
            // file had content.
            QVERIFY(total > 0);
            timer.start();
            birzha::loadOrders(*exchange);
            loading = std::min(loading, timer.nsecsElapsed());
        }
        QCOMPARE(exchange->nextOrder, OrderSlots + 1);
        // The limit is a ratio and not a time, so the speed of the machine largely cancels out. It
        // leaves wide room for noise and still catches a conversion that is slower by an order of
        // magnitude.
        QVERIFY2(loading < 10 * reading,
                 qPrintable(QStringLiteral("reading %1 us, loading %2 us").arg(reading / 1000).arg(loading / 1000)));
    }

    void loadWorldPrices_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored"); // entries 1..stored replaced, the rest keep -1

        QStringList eleven;
        for (int k = 1; k <= ResourceCount; ++k)
            eleven << QStringLiteral("%1,5").arg(k);
        QStringList badFifth = eleven;
        badFifth[4] = u"abc"_s;
        QTest::newRow("eleven lines") << QChar(u',') << eleven << QString() << 11;
        // The eleventh value is missing and reads as empty text, which is no number.
        QTest::newRow("ten lines") << QChar(u',') << eleven.mid(0, 10) << FloatError.arg(u""_s) << 10;
        QTest::newRow("twelve lines, the last ignored")
            << QChar(u',') << eleven + QStringList{u"junk"_s} << QString() << 11;
        QTest::newRow("bad fifth line") << QChar(u',') << badFifth << FloatError.arg(u"abc"_s) << 4;
        QTest::newRow("empty file") << QChar(u',') << QStringList{} << FloatError.arg(u""_s) << 0;
        // The file uses commas while the point is in force, so the very first line fails and
        // nothing is stored.
        QTest::newRow("written under the other separator") << QChar(u'.') << eleven << FloatError.arg(u"1,5"_s) << 0;
    }
    void loadWorldPrices()
    {
        QFETCH(QChar, separator);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(int, stored);
        // Overrides the comma from init() for this row; the next row gets the comma back.
        setDecimalSeparator(separator);
        DataDir dir;
        dir.writeLines(u"cena"_s, lines);
        auto exchange = startedExchange();
        // -1 does not occur in the files of this test, so an entry that still holds it was not
        // replaced.
        for (int k = 1; k <= ResourceCount; ++k)
            exchange->worldPrices[k] = -1;
        QCOMPARE(messageOf([&] { birzha::loadWorldPrices(*exchange); }), message);
        for (int k = 1; k <= ResourceCount; ++k)
            QCOMPARE(exchange->worldPrices[k], k <= stored ? k + 0.5 : -1.0);
    }

    void valueTextsAndCoefficient()
    {
        DataDir dir;
        // Texts are taken as they stand and a short file is no error.
        dir.writeLines(u"Cena"_s, {u"12,5"_s, u" x "_s, u""_s, u"7"_s});
        const QStringList texts = readValueTexts(u"cena"_s);
        // The list always has one text per resource; entries beyond the end of a short file are
        // empty.
        QCOMPARE(texts.size(), ResourceCount);
        QCOMPARE(texts.mid(0, 5), (QStringList{u"12,5"_s, u" x "_s, u""_s, u"7"_s, u""_s}));

        // The coefficient is the first line alone: the junk below it causes no error.
        dir.write(u"koef"_s, "0,002\r\nnot a number\r\n");
        QCOMPARE(readCoefficient(), 0.002);
        dir.write(u"koef"_s, "");
        QCOMPARE(messageOf([] { readCoefficient(); }), FloatError.arg(u""_s));
    }

    void writersEndEveryLine()
    {
        DataDir dir;
        auto exchange = startedExchange();
        // The 0 is a filler. appendOrder gives the number, so these two orders become 1 and 2.
        exchange->appendOrder(zak{0, u"10:01:00"_s, QStringLiteral("Альбия"), purchaseOperation(1), 5, 12.5, u"17"_s});
        exchange->appendOrder(zak{0, u"10:02:00"_s, QStringLiteral("Борея"), saleOperation(11), -3, 0.001, u""_s});
        // Removal sets the number to 0 and keeps the other fields, so the order is still written
        // with its seven lines.
        exchange->markOrderRemoved(1);
        saveOrders(*exchange);
        QCOMPARE(dir.read(u"zakaz"_s),
                 fileLines({u"0"_s, u"10:01:00"_s, QStringLiteral("Альбия"), purchaseOperation(1), u"5"_s, u"12,5"_s,
                            u"17"_s, u"2"_s, u"10:02:00"_s, QStringLiteral("Борея"), saleOperation(11), u"-3"_s,
                            u"0,001"_s, u""_s}));

        // The counter decides how many orders are saved. At 1 the book counts as empty although
        // the slots are still filled, and the file is written empty instead of being deleted.
        exchange->nextOrder = 1;
        saveOrders(*exchange);
        QVERIFY(dir.exists(u"zakaz"_s));
        QCOMPARE(dir.read(u"zakaz"_s), QByteArray());

        for (int k = 1; k <= ResourceCount; ++k)
            exchange->worldPrices[k] = k == 1 ? 12.5 : k == 2 ? 1e-5 : k;
        const QStringList rest{u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s};
        saveWorldPrices(*exchange);
        QCOMPARE(dir.read(u"cena"_s), fileLines(QStringList{u"12,5"_s, u"1E-5"_s} + rest));
        // The separator is looked up at each save. "1E-5" contains none and stays the same, while
        // "12,5" turns into "12.5".
        setDecimalSeparator(u'.');
        saveWorldPrices(*exchange);
        QCOMPARE(dir.read(u"cena"_s), fileLines(QStringList{u"12.5"_s, u"1E-5"_s} + rest));

        // An empty name is written as an empty line and not skipped, so the positions of the names
        // after it are preserved.
        writeStateList({QStringLiteral("Альбия"), u""_s, QStringLiteral("Борея")});
        QCOMPARE(dir.read(u"spisok"_s), fileLines({QStringLiteral("Альбия"), u""_s, QStringLiteral("Борея")}));
        writeStateList({});
        QCOMPARE(dir.read(u"spisok"_s), QByteArray());
    }

    void roundTripIsByteIdentical()
    {
        DataDir dir;
        // Every byte but the three the reading rule takes for itself, in one name.
        QByteArray everyByte;
        // That leaves 253 bytes. Among them is 0x98, to which Windows-1251 assigns no character;
        // it has to survive decoding and encoding too.
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n' && b != 26)
                everyByte += char(b);
        const QByteArray spisok = everyByte + "\r\n\r\n" + cp1251(QStringLiteral("Борея")) + "\r\n";
        dir.write(u"spisok"_s, spisok);
        writeStateList(readStateList());
        QCOMPARE(dir.read(u"spisok"_s), spisok);

        // An order file in the form the writer gives reads and writes back unchanged.
        QStringList lines = numberedOrder(1, QString::fromLatin1(everyByte.mid(32, 40)), 3, 7, u"1234,5"_s) +
                            numberedOrder(0, QStringLiteral("Вельтания"), 9, -2, u"1,5E20"_s) +
                            numberedOrder(3, QStringLiteral("Альбия «Ю»"), 5, 1, u"0,0001"_s);
        dir.writeLines(u"zakaz"_s, lines);
        // Taken before the save, which overwrites the file.
        const QByteArray zakaz = dir.read(u"zakaz"_s);
        auto exchange = startedExchange();
        birzha::loadOrders(*exchange);
        saveOrders(*exchange);
        QCOMPARE(dir.read(u"zakaz"_s), zakaz);
    }

    void unstorableTextIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lineBreak"); // else a character outside Windows-1251
        QTest::newRow("LF") << "Альбия\nБорея" << true;
        QTest::newRow("CR") << "Альбия\r" << true;
        // Grouped with the line breaks because it would also change how the file is divided when
        // read back.
        QTest::newRow("character 26") << QStringLiteral("a\x1a") << true;
        QTest::newRow("check mark") << QStringLiteral("Альбия ✓") << false;
        QTest::newRow("Greek") << QStringLiteral("Ωмега") << false;
        // Such a character takes two UTF-16 units, so the check has to cope with surrogates as
        // well.
        QTest::newRow("outside the BMP") << QStringLiteral("Борея 😀") << false;
    }
    void unstorableTextIsRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, lineBreak);
        DataDir dir;
        QVERIFY(!isStorable(text));
        const QByteArray oldList = fileLines({QStringLiteral("Альбия")});
        dir.write(u"spisok"_s, oldList);

        // The state list: the old file stays, nothing else appears.
        const QString listMessage = messageOf([&] { writeStateList({QStringLiteral("Борея"), text}); });
        QVERIFY2(listMessage.startsWith(QStringLiteral("Текст «")), qPrintable(listMessage));
        QCOMPARE(dir.read(u"spisok"_s), oldList);
        QCOMPARE(folderEntries(dir.path()), QStringList{u"spisok"_s});

        // The order file: the message names the field; a missing file is not created.
        auto exchange = startedExchange();
        exchange->appendOrder(zak{0, u"10:00:00"_s, QStringLiteral("Альбия"), purchaseOperation(1), 1, 1, u"1"_s});
        // The bad text is in the second order, and the message has to give that number so that the
        // user can find it.
        exchange->appendOrder(zak{0, u"10:00:00"_s, QStringLiteral("Альбия"), purchaseOperation(1), 1, 1, text});
        const QString orderMessage = messageOf([&] { saveOrders(*exchange); });
        QCOMPARE(orderMessage, lineBreak ? QStringLiteral("Поле «Номер платежки (заказ 2)» содержит перевод строки "
                                                          "или управляющий символ, который нельзя сохранить в файле")
                                         : QStringLiteral("Поле «Номер платежки (заказ 2)» содержит символ, "
                                                          "которого нет в кодировке Windows-1251"));
        // No "zakaz" has appeared, so the texts were refused before a file was created.
        QCOMPARE(folderEntries(dir.path()), QStringList{u"spisok"_s});
        // The direct check uses the same wording, with the label it was given in place of the
        // field name.
        QCOMPARE(
            messageOf([&] { requireStorable(text, QStringLiteral("Государство")); }),
            QString(orderMessage).replace(QStringLiteral("Номер платежки (заказ 2)"), QStringLiteral("Государство")));
    }

    void unreadableNumberIsRefused()
    {
        DataDir dir;
        dir.write(u"cena"_s, "old");
        auto exchange = startedExchange();
        // Entry 4 is the resource that the message names; the user sees its title and not its
        // index.
        exchange->worldPrices[4] = std::numeric_limits<double>::infinity();
        QCOMPARE(messageOf([&] { saveWorldPrices(*exchange); }),
                 QStringLiteral("Значение для «Сырье и энергия» нельзя сохранить в файле: число INF вне допустимого "
                                "диапазона"));
        QCOMPARE(dir.read(u"cena"_s), QByteArray("old"));
        // The largest double is written rounded down to 15 digits, so that it reads back.
        exchange->worldPrices[4] = std::numeric_limits<double>::max();
        QCOMPARE(messageOf([&] { saveWorldPrices(*exchange); }), QString());
        QVERIFY(dir.read(u"cena"_s).contains("\r\n1,79769313486231E308\r\n"));
    }

    void failedWriteKeepsOldFile()
    {
        DataDir dir;
        const QByteArray old = "old content\r\n";
        dir.write(u"zakaz"_s, old);
        auto exchange = startedExchange();
        // Twenty orders are far longer than the 64 bytes allowed below, so the write is bound to
        // hit the limit.
        for (int n = 0; n < 20; ++n)
            exchange->appendOrder(
                zak{0, u"10:00:00"_s, QStringLiteral("Альбия"), purchaseOperation(2), 3, 4.5, u"9"_s});
        QString message;
        {
            // The inner block ends the limit before the checks below and before the second save,
            // which must be free to write.
            const FileSizeLimit limit(64);
            QVERIFY(limit.active());
            message = messageOf([&] { saveOrders(*exchange); });
        }
        QCOMPARE(message, QStringLiteral("I/O error %1").arg(EFBIG));
        QCOMPARE(dir.read(u"zakaz"_s), old);
        // A single entry in the folder means that no temporary file was left behind.
        QCOMPARE(folderEntries(dir.path()), QStringList{u"zakaz"_s});
        // Nothing is left half-done: the same save succeeds once the disk takes it.
        saveOrders(*exchange);
        QCOMPARE(dir.read(u"zakaz"_s), ordersBytes(*exchange));

        // A folder standing under the file's name cannot be replaced.
        QVERIFY(QDir(dir.path()).mkdir(u"cena"_s));
        // The target itself refuses this time, and not the writing of the data.
        QCOMPARE(messageOf([&] { saveWorldPrices(*exchange); }), QStringLiteral("I/O error %1").arg(EISDIR));
        QVERIFY(QFileInfo(dir.path() + u"/cena"_s).isDir());
        QCOMPARE(folderEntries(dir.path()), (QStringList{u"cena"_s, u"zakaz"_s}));
    }

    void severalFilesAllOrNothing()
    {
        DataDir dir;
        dir.write(u"cena"_s, "old prices");
        // The folder makes the last of the three replacements fail, after the first two have gone
        // through.
        QVERIFY(QDir(dir.path()).mkdir(u"zakaz"_s));
        // "cena" is replaced and "kvota" created before "zakaz" fails: both are undone.
        const QString message = messageOf([] {
            // The order of the list matters: with "zakaz" first there would be nothing to undo.
            // "Cena" leads to the existing "cena", as in namesIgnoreCase.
            replaceFiles({{u"Cena"_s, "new prices"}, {u"kvota"_s, "new quotas"}, {u"zakaz"_s, "new orders"}});
        });
        QCOMPARE(message, QStringLiteral("I/O error %1").arg(EISDIR));
        QCOMPARE(dir.read(u"cena"_s), QByteArray("old prices"));
        // "kvota" did not exist before, so undoing its replacement means deleting it and not
        // leaving it empty.
        QCOMPARE(folderEntries(dir.path()), (QStringList{u"cena"_s, u"zakaz"_s}));

        QVERIFY(QDir(dir.path()).rmdir(u"zakaz"_s));
        // With the obstacle gone the same kind of call succeeds, for a file that exists and for
        // one that has to be created.
        replaceFiles({{u"Cena"_s, "new prices"}, {u"zakaz"_s, "new orders"}});
        QCOMPARE(dir.read(u"cena"_s), QByteArray("new prices"));
        QCOMPARE(dir.read(u"zakaz"_s), QByteArray("new orders"));
        QCOMPARE(folderEntries(dir.path()), (QStringList{u"cena"_s, u"zakaz"_s}));
    }
};

// No application object is created, so the file functions have to work without one.
QTEST_APPLESS_MAIN(TestDataFiles)
#include "tst_core_datafiles.moc"
