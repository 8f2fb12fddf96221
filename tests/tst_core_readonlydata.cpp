// Reading "cena" and "kvota" as an onlooker: the common reading rule, anything unreadable as unknown,
// and a pending change of several files left exactly as it is.
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "core/files/ReadOnlyData.h"
#include "tests/support/DataDir.h"

#include <QtTest>
#include <optional>

using namespace birzha;
using namespace Qt::StringLiterals;
using testsupport::DataDir;

class TestCoreReadOnlyData : public QObject
{
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(u','); }

    void table_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("known");
        QTest::addColumn<double>("eleventh");

        const QByteArray ten = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n";
        QTest::newRow("eleven lines") << ten + "11,5\r\n" << true << 11.5;
        QTest::newRow("no end of line at the last") << ten + "11" << true << 11.0;
        QTest::newRow("bare LF and a stray CR") << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n1\r1\n") << true << 11.0;
        QTest::newRow("twelfth line ignored") << ten + "11\r\nnot a number\r\n" << true << 11.0;
        QTest::newRow("ctrl-z ends the data") << ten + "11\r\n\x1a garbage" << true << 11.0;
        QTest::newRow("ten lines") << ten << false << 0.0;
        QTest::newRow("ctrl-z before the eleventh") << ten + "\x1a" + "11\r\n" << false << 0.0;
        QTest::newRow("a word") << ten + "много\r\n" << false << 0.0;
        QTest::newRow("point under a comma locale") << ten + "11.5\r\n" << false << 0.0;
        QTest::newRow("empty") << QByteArray() << false << 0.0;
    }

    void table()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, known);
        QFETCH(double, eleventh);
        DataDir dir;
        dir.write(u"Cena"_s, bytes);
        const std::optional<ResourceTable> read = readTableAsItStands(CenaFile);
        QCOMPARE(read.has_value(), known);
        if (read) {
            QCOMPARE((*read)[1], 1.0);
            QCOMPARE((*read)[11], eleventh);
        }
    }

    void missingIsUnknown()
    {
        DataDir dir;
        QVERIFY(!readTableAsItStands(KvotaFile).has_value());
        QVERIFY(!dataFileStamp(KvotaFile).exists);
        // A folder in the file's place is no table either.
        QVERIFY(dir.putFolderInPlaceOf(KvotaFile));
        QVERIFY(!readTableAsItStands(KvotaFile).has_value());
    }

    // A change of several files that a crash interrupted is the console's to finish: reading here
    // renames nothing and leaves the intent record and the prepared files where they are.
    void pendingChangeLeftAlone()
    {
        DataDir dir;
        dir.writeSampleFiles();
        const QByteArray prices = dir.read(u"cena"_s);
        dir.write(u".birzha-intent"_s, "cena\n.cena.1-0000abcd.tmp\n");
        dir.write(u".cena.1-0000abcd.tmp"_s, testsupport::fileLines(testsupport::resourceLines(7)));
        const QStringList before = testsupport::folderEntries(dir.path());
        const std::optional<ResourceTable> read = readTableAsItStands(CenaFile);
        QVERIFY(read.has_value());
        QCOMPARE((*read)[1], 10.0); // the file as it stands, not the prepared one
        QCOMPARE(testsupport::folderEntries(dir.path()), before);
        QCOMPARE(dir.read(u"cena"_s), prices);
        QVERIFY(dir.exists(u".birzha-intent"_s));
    }

    // A rewrite or a rename over the file changes its stamp.
    void stampFollowsChanges()
    {
        DataDir dir;
        dir.writeSampleFiles();
        const FileStamp first = dataFileStamp(CenaFile);
        QVERIFY(first.exists);
        QVERIFY(dataFileStamp(CenaFile) == first);
        Exchange exchange;
        loadWorldPrices(exchange);
        exchange.worldPrices[1] = 12.5;
        saveWorldPrices(exchange);
        QVERIFY(!(dataFileStamp(CenaFile) == first));
    }
};

QTEST_GUILESS_MAIN(TestCoreReadOnlyData)
#include "tst_core_readonlydata.moc"
