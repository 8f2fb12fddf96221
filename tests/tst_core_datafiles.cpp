#include "core/DataFiles.h"
#include "core/Encoding.h"
#include "core/NumberText.h"
#include "tests/support/DataDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace birzha;
using testsupport::cp1251;
using testsupport::DataDir;
using testsupport::fileLines;
using testsupport::folderEntries;
using testsupport::messageOf;

namespace {

std::unique_ptr<Exchange> startedExchange()
{
    auto exchange = std::make_unique<Exchange>();
    exchange->nextBuyBid = exchange->nextSellBid = exchange->nextOrder = 1;
    return exchange;
}

// The seven lines of one order as the file holds them.
QStringList orderLines(int number, const QString& state, int resource, int quantity, const QString& price)
{
    const QString operation = quantity < 0 ? saleOperation(resource) : purchaseOperation(resource);
    return {QString::number(number),
            QStringLiteral("10:%1:00").arg(number, 2, 10, QLatin1Char('0')),
            state,
            operation,
            QString::number(quantity),
            price,
            QStringLiteral("п/п %1").arg(number)};
}

// The fields of an order slot as texts, in file order, for compact comparison.
QStringList slotFields(const zak& order)
{
    return {intToText(order.number),  order.time,        order.state, order.operation, intToText(order.quantity),
            floatToText(order.price), order.paymentOrder};
}

// A limit on the size of the files this process writes; root cannot write past it either.
// SIGXFSZ is ignored meanwhile, so an oversized write fails with EFBIG instead of ending the test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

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
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("no end after last line") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("empty line at the end") << QByteArray("a\r\nb\r\n\r\n") << QStringList{"a", "b", ""};
        QTest::newRow("empty lines between") << QByteArray("\r\na\n\nb\r\n") << QStringList{"", "a", "", "b"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("one line end only") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("CR alone does not end a line") << QByteArray("a\rb\rc\r") << QStringList{"abc"};
        QTest::newRow("CR inside and doubled") << QByteArray("a\r\r\nb\rc\r\n") << QStringList{"a", "bc"};
        QTest::newRow("byte 26 ends the data") << QByteArray("a\r\nb\x1a\r\nc\r\n") << QStringList{"a", "b"};
        QTest::newRow("byte 26 after a line end") << QByteArray("a\r\n\x1a\r\nc\r\n") << QStringList{"a"};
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
        dir.write("spisok", bytes);
        QCOMPARE(readStateList(), lines);
    }

    void readingPastTheEnd()
    {
        DataDir dir;
        dir.write("koef", "7\r\n");
        LineReader reader("koef");
        QVERIFY(!reader.atEnd());
        QCOMPARE(reader.readLine(), QByteArray("7"));
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.readLine(), QByteArray());
        QCOMPARE(reader.readText(), QString());
        QVERIFY(reader.atEnd());
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("directory"); // a folder made under the file's name, or none
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QString() << "File not found";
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
        exchange->nextOrder = 5;
        QCOMPARE(messageOf([&] { birzha::loadOrders(*exchange); }), message);
        QCOMPARE(exchange->nextOrder, 5);
        QCOMPARE(messageOf([&] { readStateList(); }), QStringLiteral("File not found"));
        QCOMPARE(messageOf([&] { readCoefficient(); }), QStringLiteral("File not found"));
        QCOMPARE(messageOf([&] { readValueTexts("Cena"); }), QStringLiteral("File not found"));
    }

    // One file per name, whatever the spelling asked for: the lower-case name when it is there, else
    // the first spelling in name order, else the lower-case name is created.
    void namesIgnoreCase_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("used");
        QTest::newRow("none") << QStringList{} << "cena";
        QTest::newRow("lower case only") << QStringList{"cena"} << "cena";
        QTest::newRow("other spelling only") << QStringList{"Cena"} << "Cena";
        QTest::newRow("both: lower case wins") << QStringList{"Cena", "cena"} << "cena";
        QTest::newRow("two others: first in name order") << QStringList{"cEna", "CENA", "Cena"} << "CENA";
    }
    void namesIgnoreCase()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, used);
        DataDir dir;
        for (const QString& name : present)
            dir.write(name, name.toUtf8());
        for (const QString& asked : QStringList{"cena", "Cena", "CENA"})
            QCOMPARE(dataFilePath(asked), used);
        QCOMPARE(dataFileExists("Cena"), !present.isEmpty());

        // Writing under one spelling and reading under another meet in the same file.
        auto exchange = startedExchange();
        for (int k = 1; k <= ResourceCount; ++k)
            exchange->worldPrices[k] = k + 0.5;
        saveWorldPrices(*exchange);
        QCOMPARE(readValueTexts("Cena").first(), QStringLiteral("1,5"));
        QCOMPARE(dir.read(used), tableBytes(exchange->worldPrices));
        QStringList all = present;
        if (!all.contains(used))
            all << used;
        std::sort(all.begin(), all.end());
        QCOMPARE(folderEntries(dir.path()), all); // no second spelling made
        for (const QString& name : present)
            if (name != used)
                QCOMPARE(dir.read(name), name.toUtf8());
    }

    void loadOrders_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("nextOrder");
        QTest::addColumn<QStringList>("slot3"); // the third slot afterwards, field by field

        // Slot 3 holds this before each case, and the counter 77, to show what the reading replaced.
        const QStringList before{"99", "old", "old", "old", "99", "99,5", "old"};
        const QStringList first = orderLines(1, QStringLiteral("Альбия"), 1, 5, "250");
        const QStringList second = orderLines(0, QStringLiteral("Борея"), 11, -3, "37,5");
        const QStringList third = orderLines(3, QStringLiteral("Вельтания"), 4, 12, "1,25E-5");
        const QStringList two = first + second;

        QTest::newRow("empty file") << QStringList{} << QString() << 1 << before;
        QTest::newRow("three orders") << two + third << QString() << 4 << third;
        QTest::newRow("empty line after the last order")
            << two + third + QStringList{""} << IntError.arg("") << 77 << third;
        QTest::newRow("last order of six lines")
            << two + third.mid(0, 6) << QString() << 4 << third.mid(0, 6) + QStringList{""};
        QTest::newRow("last order of five lines")
            << two + third.mid(0, 5) << FloatError.arg("") << 77 << third.mid(0, 5) + before.mid(5);
        QTest::newRow("last order of four lines")
            << two + third.mid(0, 4) << IntError.arg("") << 77 << third.mid(0, 4) + before.mid(4);
        QTest::newRow("last order of one line") << two + third.mid(0, 1) << IntError.arg("") << 77
                                                << third.mid(0, 1) + QStringList{"", "", ""} + before.mid(4);
        QStringList badNumber = third;
        badNumber[0] = QStringLiteral("3з");
        QTest::newRow("bad number") << two + badNumber << IntError.arg(QStringLiteral("3з")) << 77 << before;
        QStringList badPrice = third;
        badPrice[5] = "1.25";
        QTest::newRow("price with the other separator")
            << two + badPrice << FloatError.arg("1.25") << 77 << third.mid(0, 5) + before.mid(5);
    }
    void loadOrders()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(int, nextOrder);
        QFETCH(QStringList, slot3);
        DataDir dir;
        dir.writeLines("zakaz", lines);
        auto exchange = startedExchange();
        exchange->nextOrder = 77;
        exchange->orders[3] = zak{99, "old", "old", "old", 99, 99.5, "old"};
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
        for (int n = 1; n <= OrderSlots; ++n)
            lines += orderLines(n, QStringLiteral("Альбия"), 1 + n % 11, n, QString::number(n * 10));
        dir.writeLines("zakaz", lines);
        auto exchange = startedExchange();
        birzha::loadOrders(*exchange);
        QCOMPARE(exchange->nextOrder, OrderSlots + 1);
        QCOMPARE(slotFields(exchange->orders[OrderSlots]), lines.mid(7 * (OrderSlots - 1)));

        // One order more is refused; the counter and everything outside the book stay as they were.
        dir.writeLines("zakaz", lines + orderLines(1001, QStringLiteral("Борея"), 2, 1, "1"));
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
            lines += orderLines(n, QStringLiteral("Государство номер %1").arg(n), 1 + n % 11, n, "12345,678");
        dir.writeLines("zakaz", lines);
        auto exchange = startedExchange();
        qint64 reading = std::numeric_limits<qint64>::max();
        qint64 loading = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer timer;
            timer.start();
            LineReader reader("zakaz");
            qsizetype total = 0;
            while (!reader.atEnd())
                total += reader.readLine().size();
            reading = std::min(reading, timer.nsecsElapsed());
            QVERIFY(total > 0);
            timer.start();
            birzha::loadOrders(*exchange);
            loading = std::min(loading, timer.nsecsElapsed());
        }
        QCOMPARE(exchange->nextOrder, OrderSlots + 1);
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
        badFifth[4] = "abc";
        QTest::newRow("eleven lines") << QChar(u',') << eleven << QString() << 11;
        QTest::newRow("ten lines") << QChar(u',') << eleven.mid(0, 10) << FloatError.arg("") << 10;
        QTest::newRow("twelve lines, the last ignored")
            << QChar(u',') << eleven + QStringList{"junk"} << QString() << 11;
        QTest::newRow("bad fifth line") << QChar(u',') << badFifth << FloatError.arg("abc") << 4;
        QTest::newRow("empty file") << QChar(u',') << QStringList{} << FloatError.arg("") << 0;
        QTest::newRow("written under the other separator") << QChar(u'.') << eleven << FloatError.arg("1,5") << 0;
    }
    void loadWorldPrices()
    {
        QFETCH(QChar, separator);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(int, stored);
        setDecimalSeparator(separator);
        DataDir dir;
        dir.writeLines("cena", lines);
        auto exchange = startedExchange();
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
        dir.writeLines("Cena", {"12,5", " x ", "", "7"});
        const QStringList texts = readValueTexts("cena");
        QCOMPARE(texts.size(), ResourceCount);
        QCOMPARE(texts.mid(0, 5), (QStringList{"12,5", " x ", "", "7", ""}));

        dir.write("koef", "0,002\r\nnot a number\r\n");
        QCOMPARE(readCoefficient(), 0.002);
        dir.write("koef", "");
        QCOMPARE(messageOf([] { readCoefficient(); }), FloatError.arg(""));
    }

    void writersEndEveryLine()
    {
        DataDir dir;
        auto exchange = startedExchange();
        exchange->appendOrder(zak{0, "10:01:00", QStringLiteral("Альбия"), purchaseOperation(1), 5, 12.5, "17"});
        exchange->appendOrder(zak{0, "10:02:00", QStringLiteral("Борея"), saleOperation(11), -3, 0.001, ""});
        exchange->markOrderRemoved(1);
        saveOrders(*exchange);
        QCOMPARE(dir.read("zakaz"),
                 fileLines({"0", "10:01:00", QStringLiteral("Альбия"), purchaseOperation(1), "5", "12,5", "17", "2",
                            "10:02:00", QStringLiteral("Борея"), saleOperation(11), "-3", "0,001", ""}));

        exchange->nextOrder = 1;
        saveOrders(*exchange);
        QVERIFY(dir.exists("zakaz"));
        QCOMPARE(dir.read("zakaz"), QByteArray());

        for (int k = 1; k <= ResourceCount; ++k)
            exchange->worldPrices[k] = k == 1 ? 12.5 : k == 2 ? 1e-5 : k;
        const QStringList rest{"3", "4", "5", "6", "7", "8", "9", "10", "11"};
        saveWorldPrices(*exchange);
        QCOMPARE(dir.read("cena"), fileLines(QStringList{"12,5", "1E-5"} + rest));
        setDecimalSeparator(u'.');
        saveWorldPrices(*exchange);
        QCOMPARE(dir.read("cena"), fileLines(QStringList{"12.5", "1E-5"} + rest));

        writeStateList({QStringLiteral("Альбия"), "", QStringLiteral("Борея")});
        QCOMPARE(dir.read("spisok"), fileLines({QStringLiteral("Альбия"), "", QStringLiteral("Борея")}));
        writeStateList({});
        QCOMPARE(dir.read("spisok"), QByteArray());
    }

    void roundTripIsByteIdentical()
    {
        DataDir dir;
        // Every byte but the three the reading rule takes for itself, in one name.
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n' && b != 26)
                everyByte += char(b);
        const QByteArray spisok = everyByte + "\r\n\r\n" + cp1251(QStringLiteral("Борея")) + "\r\n";
        dir.write("spisok", spisok);
        writeStateList(readStateList());
        QCOMPARE(dir.read("spisok"), spisok);

        // An order file in the form the writer gives reads and writes back unchanged.
        QStringList lines = orderLines(1, QString::fromLatin1(everyByte.mid(32, 40)), 3, 7, "1234,5") +
                            orderLines(0, QStringLiteral("Вельтания"), 9, -2, "1,5E20") +
                            orderLines(3, QStringLiteral("Альбия «Ю»"), 5, 1, "0,0001");
        dir.writeLines("zakaz", lines);
        const QByteArray zakaz = dir.read("zakaz");
        auto exchange = startedExchange();
        birzha::loadOrders(*exchange);
        saveOrders(*exchange);
        QCOMPARE(dir.read("zakaz"), zakaz);
    }

    void unstorableTextIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lineBreak"); // else a character outside Windows-1251
        QTest::newRow("LF") << "Альбия\nБорея" << true;
        QTest::newRow("CR") << "Альбия\r" << true;
        QTest::newRow("character 26") << QStringLiteral("a\x1a") << true;
        QTest::newRow("check mark") << QStringLiteral("Альбия ✓") << false;
        QTest::newRow("Greek") << QStringLiteral("Ωмега") << false;
        QTest::newRow("outside the BMP") << QStringLiteral("Борея 😀") << false;
    }
    void unstorableTextIsRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, lineBreak);
        DataDir dir;
        QVERIFY(!isStorable(text));
        const QByteArray oldList = fileLines({QStringLiteral("Альбия")});
        dir.write("spisok", oldList);

        // The state list: the old file stays, nothing else appears.
        const QString listMessage = messageOf([&] { writeStateList({QStringLiteral("Борея"), text}); });
        QVERIFY2(listMessage.startsWith(QStringLiteral("Текст «")), qPrintable(listMessage));
        QCOMPARE(dir.read("spisok"), oldList);
        QCOMPARE(folderEntries(dir.path()), QStringList{"spisok"});

        // The order file: the message names the field; a missing file is not created.
        auto exchange = startedExchange();
        exchange->appendOrder(zak{0, "10:00:00", QStringLiteral("Альбия"), purchaseOperation(1), 1, 1, "1"});
        exchange->appendOrder(zak{0, "10:00:00", QStringLiteral("Альбия"), purchaseOperation(1), 1, 1, text});
        const QString orderMessage = messageOf([&] { saveOrders(*exchange); });
        QCOMPARE(orderMessage, lineBreak ? QStringLiteral("Поле «Номер платежки (заказ 2)» содержит перевод строки "
                                                          "или управляющий символ, который нельзя сохранить в файле")
                                         : QStringLiteral("Поле «Номер платежки (заказ 2)» содержит символ, "
                                                          "которого нет в кодировке Windows-1251"));
        QCOMPARE(folderEntries(dir.path()), QStringList{"spisok"});
        QCOMPARE(
            messageOf([&] { requireStorable(text, QStringLiteral("Государство")); }),
            QString(orderMessage).replace(QStringLiteral("Номер платежки (заказ 2)"), QStringLiteral("Государство")));
    }

    void unreadableNumberIsRefused()
    {
        DataDir dir;
        dir.write("cena", "old");
        auto exchange = startedExchange();
        exchange->worldPrices[4] = std::numeric_limits<double>::infinity();
        QCOMPARE(messageOf([&] { saveWorldPrices(*exchange); }),
                 QStringLiteral("Значение для «Сырье и энергия» нельзя сохранить в файле: число INF вне допустимого "
                                "диапазона"));
        QCOMPARE(dir.read("cena"), QByteArray("old"));
        // The largest double is written rounded down to 15 digits, so that it reads back.
        exchange->worldPrices[4] = std::numeric_limits<double>::max();
        QCOMPARE(messageOf([&] { saveWorldPrices(*exchange); }), QString());
        QVERIFY(dir.read("cena").contains("\r\n1,79769313486231E308\r\n"));
    }

    void failedWriteKeepsOldFile()
    {
        DataDir dir;
        const QByteArray old = "old content\r\n";
        dir.write("zakaz", old);
        auto exchange = startedExchange();
        for (int n = 0; n < 20; ++n)
            exchange->appendOrder(zak{0, "10:00:00", QStringLiteral("Альбия"), purchaseOperation(2), 3, 4.5, "9"});
        QString message;
        {
            const FileSizeLimit limit(64);
            QVERIFY(limit.active());
            message = messageOf([&] { saveOrders(*exchange); });
        }
        QCOMPARE(message, QStringLiteral("I/O error %1").arg(EFBIG));
        QCOMPARE(dir.read("zakaz"), old);
        QCOMPARE(folderEntries(dir.path()), QStringList{"zakaz"});
        // Nothing is left half-done: the same save succeeds once the disk takes it.
        saveOrders(*exchange);
        QCOMPARE(dir.read("zakaz"), ordersBytes(*exchange));

        // A folder standing under the file's name cannot be replaced.
        QVERIFY(QDir(dir.path()).mkdir("cena"));
        QCOMPARE(messageOf([&] { saveWorldPrices(*exchange); }), QStringLiteral("I/O error %1").arg(EISDIR));
        QVERIFY(QFileInfo(dir.path() + "/cena").isDir());
        QCOMPARE(folderEntries(dir.path()), (QStringList{"cena", "zakaz"}));
    }

    void severalFilesAllOrNothing()
    {
        DataDir dir;
        dir.write("cena", "old prices");
        QVERIFY(QDir(dir.path()).mkdir("zakaz"));
        // "cena" is replaced and "kvota" created before "zakaz" fails: both are undone.
        const QString message = messageOf([] {
            replaceFiles({{"Cena", "new prices"}, {"kvota", "new quotas"}, {"zakaz", "new orders"}});
        });
        QCOMPARE(message, QStringLiteral("I/O error %1").arg(EISDIR));
        QCOMPARE(dir.read("cena"), QByteArray("old prices"));
        QCOMPARE(folderEntries(dir.path()), (QStringList{"cena", "zakaz"}));

        QVERIFY(QDir(dir.path()).rmdir("zakaz"));
        replaceFiles({{"Cena", "new prices"}, {"zakaz", "new orders"}});
        QCOMPARE(dir.read("cena"), QByteArray("new prices"));
        QCOMPARE(dir.read("zakaz"), QByteArray("new orders"));
        QCOMPARE(folderEntries(dir.path()), (QStringList{"cena", "zakaz"}));
    }
};

QTEST_APPLESS_MAIN(TestDataFiles)
#include "tst_core_datafiles.moc"
