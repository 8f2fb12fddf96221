/*
 * Checks the operations behind the administrator's dialogs without any window: replacing a
 * resource table in its file and in memory, and adding, removing and finding names of the state
 * list. Rows come from the _data slot that shares a test's name, and Qt Test runs init() before
 * each row. A test that touches files creates its DataDir first, because the code under test and
 * the QDir() listings then work by bare file names in the current folder. Refusals are observed
 * through messageOf, whose result is the error text, or empty when the call went through.
 */
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/exchange/ResourceTables.h"
#include "core/exchange/StateList.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// Builds an evenly stepped table so that a test can predict any entry as first + step * (k - 1).
// With tableOf(-1.5, 0.5), entry 1 is -1.5, entry 4 is 0 and entry 11 is 3.5. Halves and whole
// numbers are exact in binary, so the sums can be compared exactly.
ResourceTable tableOf(double first, double step)
{
    ResourceTable table;
    // Resource numbers start at 1, so the loop runs to ResourceCount inclusive.
    for (int k = 1; k <= ResourceCount; ++k)
        table[k] = first + step * (k - 1);
    return table;
}

} // namespace

class CoreAdminTest : public QObject
{
    Q_OBJECT
private slots:
    // The separator is a setting shared by the whole process. It is set again before each row so
    // that expected texts such as "-1,5" do not depend on which test ran earlier.
    void init() { setDecimalSeparator(QLatin1Char(',')); }
    void replacingATableWritesTheFileThenTheMemory_data();
    void replacingATableWritesTheFileThenTheMemory();
    void aFailedTableWriteChangesNothing_data();
    void aFailedTableWriteChangesNothing();
    void stateListKeepsTheFirst101Names_data();
    void stateListKeepsTheFirst101Names();
    void addingAppendsTheNameAsTyped_data();
    void addingAppendsTheNameAsTyped();
    void addingRefuses_data();
    void addingRefuses();
    void removalDropsThePickedAndEveryEmptyEntry_data();
    void removalDropsThePickedAndEveryEmptyEntry();
    void removalRefuses_data();
    void removalRefuses();
    void removalTrustsTheListOnShow_data();
    void removalTrustsTheListOnShow();
    void aTypedNameFindsItsState_data();
    void aTypedNameFindsItsState();
};

void CoreAdminTest::replacingATableWritesTheFileThenTheMemory_data()
{
    QTest::addColumn<TableKind>("kind");
    QTest::addColumn<QString>("file");
    // Qt Test stores a plain literal streamed into a row as a QString, so it suits the QString
    // column without the _s suffix.
    QTest::newRow("world prices") << TableKind::WorldPrices << "cena";
    QTest::newRow("quotas") << TableKind::Quotas << "kvota";
}

void CoreAdminTest::replacingATableWritesTheFileThenTheMemory()
{
    QFETCH(TableKind, kind);
    QFETCH(QString, file);
    DataDir dir;
    dir.writeLines(file, numbered(u""_s, 12)); // an extra 12th line goes with the rewrite
    Exchange exchange;
    replaceResourceTable(exchange, kind, tableOf(-1.5, 0.5));

    // One line per resource and no more. Whole values are written without a fraction, "-1" and not
    // "-1,0", and the others use the comma chosen in init().
    QCOMPARE(dir.read(file), fileLines({u"-1,5"_s, u"-1"_s, u"-0,5"_s, u"0"_s, u"0,5"_s, u"1"_s, u"1,5"_s, u"2"_s,
                                        u"2,5"_s, u"3"_s, u"3,5"_s}));
    // "Kvota" is the same file; the change is in the operations journal beside it.
    QStringList expected{file, JournalFile};
    // entryList returns the names sorted, so the expected pair has to be sorted as well before the
    // two lists can match for both file names.
    expected.sort();
    // QDir::Hidden makes a leftover temporary file show up even if its name starts with a dot.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), expected);
    QCOMPARE(resourceTable(exchange, kind)[1], -1.5);
    QCOMPARE(resourceTable(exchange, kind)[11], 3.5);
    // The table of the other kind must still hold its initial zero. Both kinds go through the same
    // function, so a mix-up between them would show here.
    const ResourceTable& other = kind == TableKind::WorldPrices ? exchange.quotas : exchange.worldPrices;
    QCOMPARE(other[1], 0.0);

    loadResourceTable(exchange, kind); // what was written reads back
    // Entry 4 is -1.5 + 0.5 * 3, which checks that zero survives the trip through text.
    QCOMPARE(resourceTable(exchange, kind)[4], 0.0);
    QCOMPARE(resourceTable(exchange, kind)[11], 3.5);
}

void CoreAdminTest::aFailedTableWriteChangesNothing_data()
{
    // Calling the other data slot directly adds its columns and rows to this test, so both kinds
    // of table are tried for failure too.
    replacingATableWritesTheFileThenTheMemory_data();
}

void CoreAdminTest::aFailedTableWriteChangesNothing()
{
    QFETCH(TableKind, kind);
    QFETCH(QString, file);
    DataDir dir;
    // A folder under the file's name cannot be replaced by a file, whatever the rights of the user
    // running the test. That makes it a dependable write failure; 21 is EISDIR on Linux.
    QVERIFY(dir.putFolderInPlaceOf(file));
    Exchange exchange;
    // The values in memory, 7 to 17, do not overlap the refused ones, 100 to 110, so a partly
    // copied table could not go unnoticed.
    resourceTable(exchange, kind) = tableOf(7, 1);

    QCOMPARE(messageOf([&] { replaceResourceTable(exchange, kind, tableOf(100, 1)); }), u"I/O error 21"_s);
    QCOMPARE(resourceTable(exchange, kind)[1], 7.0);
    QCOMPARE(resourceTable(exchange, kind)[11], 17.0);
    // The folder itself has to be listed, hence AllEntries. As it is the sole entry, the failed
    // replacement has left neither a temporary file nor a journal.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});

    // A value the file cannot hold is refused before anything is written, too.
    QVERIFY(QDir().rmdir(file));
    // The folder is gone by now, so it can no longer be the cause of a refusal.
    ResourceTable infinite = tableOf(1, 1);
    // The bad value sits in the middle of the table: four good entries come before it, and still
    // no file may appear.
    infinite[5] = std::numeric_limits<double>::infinity();
    QVERIFY(!messageOf([&] { replaceResourceTable(exchange, kind, infinite); }).isEmpty());
    QCOMPARE(resourceTable(exchange, kind)[1], 7.0);
    QVERIFY(!dir.exists(file));
}

void CoreAdminTest::stateListKeepsTheFirst101Names_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("overlong");
    // 101 and 102 stand on either side of the limit MaxStates; 250 shows that the real length is
    // still counted far beyond it.
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("101") << 101 << false;
    QTest::newRow("102") << 102 << true;
    QTest::newRow("250") << 250 << true;
}

void CoreAdminTest::stateListKeepsTheFirst101Names()
{
    QFETCH(int, lines);
    QFETCH(bool, overlong);
    DataDir dir;
    dir.writeLines(u"spisok"_s, numbered(u"Государство "_s, lines));
    const StateListHead list = readStateListHead();
    // The line count covers the whole file while the names stop at MaxStates. For 250 lines the
    // head holds 101 names and lines == 250, and that difference is what marks the list as
    // overlong.
    QCOMPARE(list.lines, lines);
    QCOMPARE(list.overlong(), overlong);
    QCOMPARE(list.names, numbered(u"Государство "_s, std::min(lines, MaxStates)));
    if (overlong)
        QVERIFY(overlongStateListMessage(list.lines).contains(QString::number(lines)));
}

void CoreAdminTest::addingAppendsTheNameAsTyped_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::newRow("to three") << QStringList{u"А"_s, u"Б"_s, u"В"_s} << "Г";
    // Blanks around the name are part of it and are not trimmed.
    QTest::newRow("blanks kept") << QStringList{u"А"_s} << "  Новая земля ";
    // Names need not be unique: a second "А" is appended like any other.
    QTest::newRow("duplicate") << QStringList{u"А"_s, u"Б"_s} << "А";
    QTest::newRow("to an empty list") << QStringList{} << "А";
    // 100 names plus one make 101, the last addition that still fits.
    QTest::newRow("the 101st") << numbered(u"Г"_s, 100) << "Последнее";
}

void CoreAdminTest::addingAppendsTheNameAsTyped()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    // Equal counts describe a file that was read in full, the precondition for changing the list.
    const StateListHead list{names, names.size()};
    QCOMPARE(statesWithAdded(list, name), names + QStringList{name});
}

void CoreAdminTest::addingRefuses_data()
{
    QTest::addColumn<QStringList>("names");
    // Given apart from the names because an overlong file has more lines than the names kept from
    // it.
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString field = u"Поле «Название государства»"_s;
    QTest::newRow("line break") << QStringList{u"А"_s} << 1 << "Новая\nземля" << field;
    // Character 26 marks the end of the data in these files, so a name containing it would cut the
    // list short on the next reading.
    QTest::newRow("character 26") << QStringList{u"А"_s} << 1 << u"Н"_s + QChar(26) << field;
    QTest::newRow("outside Windows-1251") << QStringList{u"А"_s} << 1 << "Ελλάδα" << field;
    QTest::newRow("empty name") << QStringList{u"А"_s} << 1 << ""
                                << "Название государства не введено";
    QTest::newRow("blank name") << QStringList{u"А"_s} << 1 << " \t "
                                << "Название государства не введено";
    // The same 101 names are refused for different reasons in this row and the next. Here the file
    // is simply full; there it has 140 lines, and writing back the 101 names known would lose the
    // remaining 39.
    QTest::newRow("full list") << numbered(u"Г"_s, 101) << 101 << "Ещё одно"
                               << "В списке уже 101 государство";
    QTest::newRow("overlong file") << numbered(u"Г"_s, 101) << 140 << "Ещё одно"
                                   << "больше 101 названия";
}

void CoreAdminTest::addingRefuses()
{
    QFETCH(QStringList, names);
    QFETCH(int, lines);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString got = messageOf([&] { statesWithAdded({names, lines}, name); });
    // The expected text is a fragment of the message, so the check looks for it inside and prints
    // the whole message on failure.
    QVERIFY2(got.contains(message), qPrintable(got));
}

void CoreAdminTest::removalDropsThePickedAndEveryEmptyEntry_data()
{
    QTest::addColumn<QStringList>("names");
    // Zero-based position in the list as it stands, with the empty entries counted.
    QTest::addColumn<int>("k");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("middle") << QStringList{u"А"_s, u"Б"_s, u"В"_s} << 1 << QStringList{u"А"_s, u"В"_s};
    QTest::newRow("the only name") << QStringList{u"А"_s} << 0 << QStringList{};
    // Removal goes by position and not by name: k = 2 drops the second "А" and leaves the first.
    QTest::newRow("second of two alike") << QStringList{u"А"_s, u"Б"_s, u"А"_s, u"В"_s} << 2
                                         << QStringList{u"А"_s, u"Б"_s, u"В"_s};
    // Position 1 is "А" while the blanks are still counted. Were the blanks dropped first,
    // position 1 would be "Б" and the wrong state would go.
    QTest::newRow("blank lines go too") << QStringList{u""_s, u"А"_s, u""_s, u"Б"_s, u""_s} << 1 << QStringList{u"Б"_s};
    // Picking an empty entry is allowed and takes away nothing but the empty entries.
    QTest::newRow("a blank entry picked") << QStringList{u"А"_s, u""_s, u"Б"_s} << 1 << QStringList{u"А"_s, u"Б"_s};
    QTest::newRow("blanks kept inside names") << QStringList{u" А "_s, u"Б"_s} << 1 << QStringList{u" А "_s};
    QTest::newRow("the 101st") << numbered(u"Г"_s, 101) << 100 << numbered(u"Г"_s, 100);
}

void CoreAdminTest::removalDropsThePickedAndEveryEmptyEntry()
{
    QFETCH(QStringList, names);
    QFETCH(int, k);
    QFETCH(QStringList, kept);
    QCOMPARE(statesKept({names, names.size()}, k), kept);
}

void CoreAdminTest::removalRefuses_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("message");
    // For three names the valid positions are 0 to 2, so -1 and 3 are the nearest values outside.
    QTest::newRow("nothing picked") << 3 << -1 << "Не выбрано государство для удаления";
    QTest::newRow("past the end") << 3 << 3 << "Не выбрано государство для удаления";
    // Position 0 exists here, so the refusal comes from the length of the file alone.
    QTest::newRow("overlong file") << 102 << 0 << "больше 101 названия";
}

void CoreAdminTest::removalRefuses()
{
    QFETCH(int, lines);
    QFETCH(int, k);
    QFETCH(QString, message);
    // The names are cut to MaxStates as a reading of the file would cut them: 102 lines give 101
    // names and lines == 102.
    const QString got = messageOf([&] { statesKept({numbered(u"Г"_s, std::min(lines, MaxStates)), lines}, k); });
    QVERIFY2(got.contains(message), qPrintable(got));
}

void CoreAdminTest::removalTrustsTheListOnShow_data()
{
    QTest::addColumn<bool>("lastReadOk");
    QTest::addColumn<QStringList>("file"); // "spisok" now; {"-"}: no file
    QTest::addColumn<int>("k");
    QTest::addColumn<QStringList>("names"); // the list the removal works on
    QTest::addColumn<QString>("message");
    const QStringList shown{u"А"_s, u"Б"_s, u"В"_s};
    // The file now holds a different single name, yet the removal still works on the three names
    // on show.
    QTest::newRow("last reading stands, file changed since") << true << QStringList{u"Х"_s} << 1 << shown << "";
    QTest::newRow("last reading stands, file gone") << true << QStringList{u"-"_s} << 1 << shown << "";
    QTest::newRow("failed reading, file as shown") << false << shown << 1 << shown << "";
    QTest::newRow("failed reading, file changed")
        << false << QStringList{u"А"_s, u"Б"_s} << 1 << QStringList{} << "Файл «spisok» изменился после показа списка";
    QTest::newRow("failed reading, file still missing")
        << false << QStringList{u"-"_s} << 0 << QStringList{} << "File not found";
    // With nothing picked the missing file is not reported, unlike in the row above. The result is
    // an empty list without a message.
    QTest::newRow("failed reading, nothing picked") << false << QStringList{u"-"_s} << -1 << QStringList{} << "";
}

// After a good reading a removal works on the names on show; after a failed one only a fresh reading
// that is still the list on show may stand in for them.
void CoreAdminTest::removalTrustsTheListOnShow()
{
    QFETCH(bool, lastReadOk);
    QFETCH(QStringList, file);
    QFETCH(int, k);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    DataDir dir;
    if (file != QStringList{u"-"_s})
        dir.writeLines(u"spisok"_s, file);
    const QStringList shown{u"А"_s, u"Б"_s, u"В"_s};
    const StateListHead lastRead{shown, shown.size()};
    StateListHead list;
    // A null pointer stands for a failed last reading. When the call throws, the assignment does
    // not happen and list stays empty, which is what the rows with a message expect in "names".
    const QString got = messageOf([&] { list = listForRemoval(lastReadOk ? &lastRead : nullptr, shown, k); });
    QVERIFY2(message.isEmpty() ? got.isEmpty() : got.startsWith(message), qPrintable(got));
    QCOMPARE(list.names, names);
    if (message.isEmpty())
        QCOMPARE(list.lines, names.size());
}

// A name typed into a state picker stands for a state of the list: the name itself, or (where a prefix
// is allowed) the one state it begins; an exact name wins over a longer one it begins.
void CoreAdminTest::aTypedNameFindsItsState_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byPrefix");
    QTest::addColumn<int>("found");
    QTest::newRow("exact") << u"Дамаск"_s << false << 2;
    QTest::newRow("exact over a longer name it begins") << u"Эль"_s << true << 1;
    QTest::newRow("the beginning of one name") << u"Эльд"_s << true << 0;
    QTest::newRow("letter case aside") << u"эльд"_s << true << 0;
    QTest::newRow("blanks around") << u"  Эльд "_s << true << 0;
    QTest::newRow("a name with its own blanks") << u" Ном "_s << false << 4;
    QTest::newRow("the beginning of two names") << u"Дам"_s << true << -1;
    QTest::newRow("a beginning, no prefix allowed") << u"Эльд"_s << false << -1;
    QTest::newRow("no state's name") << u"Гамма"_s << true << -1;
    // An empty text would begin each name in the list, so blanks alone have to be turned away
    // before prefixes are compared.
    QTest::newRow("nothing") << u"  "_s << true << -1;
}

void CoreAdminTest::aTypedNameFindsItsState()
{
    QFETCH(QString, typed);
    QFETCH(bool, byPrefix);
    QFETCH(int, found);
    // Positions matter. "Эльдорадо" stands before "Эль", so a search that took the first name
    // beginning with "Эль" would answer 0 instead of 1. "Дам" begins both 2 and 3 and is therefore
    // ambiguous.
    const QStringList names{u"Эльдорадо"_s, u"Эль"_s, u"Дамаск"_s, u"Дамасская республика"_s, u" Ном "_s};
    QCOMPARE(findStateName(names, typed, byPrefix), found);
}

// Creates a QCoreApplication but no GUI, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CoreAdminTest)
#include "tst_core_admin.moc"
