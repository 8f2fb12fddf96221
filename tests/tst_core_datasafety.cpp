// A live game's accidents: files that changed or broke behind the console's back, name pairs,
// files that are not what they seem, and locales whose time text the files cannot hold.
#include "core/base/Encoding.h"
#include "core/base/NumberText.h"
#include "core/base/TimeText.h"
#include "core/exchange/OrderDesk.h"
#include "core/files/DataFiles.h"
#include "core/files/DataFolder.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

QStringList orders(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n)
        lines += orderLines(n, purchaseOperation(5), 2, QString::number(10 * n), u"Борея"_s, u"п/п %1"_s.arg(n),
                            u"10:00:%1"_s.arg(n % 60, 2, 10, QChar(u'0')));
    return lines;
}

zak newOrder()
{
    return zak{0,  QStringLiteral("11:00:00"), QStringLiteral("Альбия"), purchaseOperation(3), 4,
               40, QStringLiteral("9")};
}

// Faults injected between the two renames of a completion.
bool s_breakRestore = false;

void cenaBecomesAFolder(ReplaceStep step, int index)
{
    if (step != ReplaceStep::Renamed || index != 0)
        return;
    QFile::remove(u"cena"_s);
    QDir().mkdir(u"cena"_s);
    if (s_breakRestore) {
        // No file can grow now, not even root's: putting back the old "zakaz" fails.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{0, RLIM_INFINITY};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
}

void liftFileSizeLimit()
{
    rlimit limit{0, RLIM_INFINITY};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Every entry of a folder with what it holds (a link: where it points), for "nothing changed".
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QFileInfo info(folder + u'/' + name);
        if (info.isSymLink()) {
            files.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
            continue;
        }
        QFile file(info.filePath());
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

// "<device> <inode>" of a file, as an intent record names a prepared file.
QByteArray identity(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "0 0";
    return QByteArray::number(quint64(info.st_dev)) + ' ' + QByteArray::number(quint64(info.st_ino));
}

} // namespace

class TestDataSafety : public QObject
{
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(u','); }

    // An intent record is honoured only when it names data files as the writer resolves them and
    // their own prepared files; anything else is set aside untouched, and no file inside or outside
    // the folder changes. In the records, %DIR is the data folder, %OUT a folder beside it, %REL the
    // way there from the data folder, and {id:PATH} the device and inode of PATH.
    void intentRecords_data()
    {
        QTest::addColumn<QString>("setup"); // "" or "zakaz is a link": "zakaz" leads to %OUT/zakaz
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("replaced"); // files that take their prepared content; empty: set aside
        QTest::addColumn<QString>("reason");       // why it is set aside

        const QByteArray zakaz = "{id:%DIR/.zakaz.4242-0badf00d.tmp} %DIR/zakaz %DIR/.zakaz.4242-0badf00d.tmp\n";
        const QByteArray cena = "{id:%DIR/.cena.4242-0badf00d.tmp} %DIR/cena %DIR/.cena.4242-0badf00d.tmp\n";
        const QByteArray v2 = "birzha-intent 2\n";
        const QByteArray end = "end\n";
        const QStringList none;
        QTest::newRow("whole record") << "" << v2 + zakaz + cena + end << QStringList{u"zakaz"_s, u"cena"_s}
                                      << QString();
        QTest::newRow("earlier version, digests")
            << ""
            << "birzha-intent 1\n" + QCryptographicHash::hash("new zakaz\r\n", QCryptographicHash::Sha256).toHex() +
                   " %DIR/zakaz %DIR/.zakaz.4242-0badf00d.tmp\n" + end
            << QStringList{u"zakaz"_s} << QString();
        QTest::newRow("through a link, prepared beside its target")
            << "zakaz is a link"
            << v2 + "{id:%OUT/.zakaz.4242-0badf00d.tmp} %OUT/zakaz %OUT/.zakaz.4242-0badf00d.tmp\n" + end
            << QStringList{u"%OUT/zakaz"_s} << QString();

        QTest::newRow("outside, absolute")
            << "" << v2 + "{id:%OUT/.victim.1-00000000.tmp} %OUT/victim %OUT/.victim.1-00000000.tmp\n" + end << none
            << QStringLiteral("не файл данных этой папки");
        QTest::newRow("outside, relative")
            << "" << v2 + "{id:%OUT/.victim.1-00000000.tmp} %REL/victim %REL/.victim.1-00000000.tmp\n" + end << none
            << QStringLiteral("не файл данных этой папки");
        QTest::newRow("outside, percent-encoded")
            << "" << v2 + "{id:%OUT/.victim.1-00000000.tmp} ..%2F..%2Fvictim ..%2F..%2F.victim.1-00000000.tmp\n" + end
            << none << QStringLiteral("не файл данных этой папки");
        QTest::newRow("outside prepared file for a data file")
            << "" << v2 + "{id:%OUT/.victim.1-00000000.tmp} %DIR/zakaz %OUT/.victim.1-00000000.tmp\n" + end << none
            << QStringLiteral("не подготовленный файл для «zakaz»");
        QTest::newRow("data names swapped")
            << ""
            << v2 + "{id:%DIR/.spisok.4242-0badf00d.tmp} %DIR/zakaz %DIR/.spisok.4242-0badf00d.tmp\n" +
                   "{id:%DIR/.zakaz.4242-0badf00d.tmp} %DIR/spisok %DIR/.zakaz.4242-0badf00d.tmp\n" + end
            << none << QStringLiteral("не подготовленный файл для «zakaz»");
        QTest::newRow("two prepared files swapped")
            << ""
            << v2 + "{id:%DIR/.cena.4242-0badf00d.tmp} %DIR/zakaz %DIR/.zakaz.4242-0badf00d.tmp\n" +
                   "{id:%DIR/.zakaz.4242-0badf00d.tmp} %DIR/cena %DIR/.cena.4242-0badf00d.tmp\n" + end
            << none << QStringLiteral("не тот файл, что был подготовлен");
        QTest::newRow("foreign temporary name") << "" << v2 + "{id:%DIR/zakaz.tmp} %DIR/zakaz %DIR/zakaz.tmp\n" + end
                                                << none << QStringLiteral("не подготовленный файл для «zakaz»");
        QTest::newRow("data file named as its own prepared file")
            << "" << v2 + "{id:%DIR/cena} %DIR/zakaz %DIR/cena\n" + end << none
            << QStringLiteral("не подготовленный файл для «zakaz»");
        QTest::newRow("one file twice") << "" << v2 + zakaz + zakaz + end << none
                                        << QStringLiteral("файл «zakaz» назван в ней дважды");
        QTest::newRow("prepared file is a link")
            << "" << v2 + "{id:%DIR/.zakaz.1-11111111.tmp} %DIR/zakaz %DIR/.zakaz.1-11111111.tmp\n" + end << none
            << QStringLiteral("не обычный файл");
        QTest::newRow("through a link, prepared in the link's folder")
            << "zakaz is a link" << v2 + zakaz + end << none << QStringLiteral("не файл данных этой папки");
        QTest::newRow("the link itself named")
            << "zakaz is a link"
            << v2 + "{id:%OUT/.zakaz.4242-0badf00d.tmp} %DIR/zakaz %OUT/.zakaz.4242-0badf00d.tmp\n" + end << none
            << QStringLiteral("не файл данных этой папки");
        QTest::newRow("prepared file not the one recorded")
            << "" << v2 + "{id:%DIR/.cena.4242-0badf00d.tmp} %DIR/zakaz %DIR/.zakaz.4242-0badf00d.tmp\n" + end << none
            << QStringLiteral("не тот файл, что был подготовлен");
        QTest::newRow("neither prepared nor replaced")
            << "" << v2 + "{id:%DIR/cena} %DIR/zakaz %DIR/.zakaz.4242-99999999.tmp\n" + end << none
            << QStringLiteral("«zakaz» не содержит новых данных, а подготовленного файла нет");
        QTest::newRow("cut short") << "" << v2 + zakaz + cena << none << QStringLiteral("неполна или повреждена");
        QTest::newRow("unknown version") << ""
                                         << "birzha-intent 3\n" + zakaz + end << none
                                         << QStringLiteral("неполна или повреждена");
        QTest::newRow("no files") << "" << v2 + end << none << QStringLiteral("неполна или повреждена");
        QTest::newRow("garbage") << "" << QByteArray("\x01\xff zakaz\n\n end\nend\n", 17) << none
                                 << QStringLiteral("неполна или повреждена");
        QTest::newRow("empty") << "" << QByteArray() << none << QStringLiteral("неполна или повреждена");
        // Too large to be a record, and not a data file either: the message gives the record's own limit.
        QTest::newRow("oversized") << "" << v2 + QByteArray(2 * 1024 * 1024, 'x') + "\n" + end << none
                                   << QStringLiteral("(2097173 байт): больше 1048576 байт не читается");
    }
    void intentRecords()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, record);
        QFETCH(QStringList, replaced);
        QFETCH(QString, reason);
        DataDir dir;
        dir.writeSampleFiles();
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QByteArray outPath = QFile::encodeName(out.path());
        for (const char* name : {"zakaz", "cena", "spisok"})
            dir.write(QStringLiteral(".%1.4242-0badf00d.tmp").arg(QLatin1String(name)),
                      "new " + QByteArray(name) + "\r\n");
        QVERIFY(QFile::link(out.path() + u"/victim"_s, dir.path() + u"/.zakaz.1-11111111.tmp"_s));
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile file(out.path() + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        };
        put(u"victim"_s, "victim\r\n");
        put(u".victim.1-00000000.tmp"_s, "evil\r\n");
        if (setup == u"zakaz is a link"_s) {
            put(u"zakaz"_s, "outside zakaz\r\n");
            put(u".zakaz.4242-0badf00d.tmp"_s, "new zakaz\r\n");
            dir.remove(u"zakaz"_s);
            QVERIFY(QFile::link(out.path() + u"/zakaz"_s, dir.path() + u"/zakaz"_s));
        }

        record.replace("%DIR", QFile::encodeName(dir.path()));
        record.replace("%OUT", outPath);
        record.replace("%REL", QFile::encodeName(QDir(dir.path()).relativeFilePath(out.path())));
        for (qsizetype at; (at = record.indexOf("{id:")) >= 0;) {
            const qsizetype close = record.indexOf('}', at);
            record.replace(at, close + 1 - at, identity(QFile::decodeName(record.mid(at + 4, close - at - 4))));
        }
        dir.write(u".birzha-intent"_s, record);
        const auto inside = snapshot(dir.path());
        const auto outside = snapshot(out.path());

        const Recovery recovery = finishInterruptedReplacement();
        QVERIFY(recovery.found);
        QVERIFY(!dir.exists(u".birzha-intent"_s));
        auto after = snapshot(dir.path());
        auto afterOut = snapshot(out.path());
        if (replaced.isEmpty()) {
            QVERIFY2(recovery.problem.contains(u"не выполнена ("_s) && recovery.problem.contains(reason) &&
                         recovery.problem.contains(u"Файлы данных не изменены"_s),
                     qPrintable(recovery.problem));
            QCOMPARE(dir.read(u".birzha-intent.rejected"_s), record);
            after.remove(u".birzha-intent.rejected"_s);
            auto expected = inside;
            expected.remove(u".birzha-intent"_s);
            QCOMPARE(after, expected);
            QCOMPARE(afterOut, outside);
            // Said once: the record set aside is not met again.
            QVERIFY(!finishInterruptedReplacement().found);
            return;
        }
        QVERIFY2(recovery.problem.isEmpty(), qPrintable(recovery.problem));
        QVERIFY(!dir.exists(u".birzha-intent.rejected"_s));
        for (const QString& name : replaced) {
            const bool far = name.startsWith(u"%OUT/"_s);
            const QString file = far ? name.mid(5) : name;
            const QByteArray now = far ? afterOut.value(file) : after.value(file);
            QCOMPARE(now, "new " + QFile::encodeName(file) + "\r\n");
            (far ? afterOut : after).remove(file);
            (far ? afterOut : after).remove(u'.' + file + u".4242-0badf00d.tmp"_s);
        }
        QMap<QString, QByteArray> before = inside, beforeOut = outside;
        before.remove(u".birzha-intent"_s);
        for (const QString& name : replaced) {
            const bool far = name.startsWith(u"%OUT/"_s);
            const QString file = far ? name.mid(5) : name;
            (far ? beforeOut : before).remove(file);
            (far ? beforeOut : before).remove(u'.' + file + u".4242-0badf00d.tmp"_s);
        }
        QCOMPARE(after, before);
        QCOMPARE(afterOut, beforeOut);
    }

    // Every action that rewrites "zakaz" reads it afresh and goes on only with a whole reading; the
    // book in memory is what the console read before the file went bad (its last reading failed
    // part-way, as the main window's would).
    void actionsRereadTheOrderFile_data()
    {
        QTest::addColumn<QStringList>("before"); // the file the console last read whole
        QTest::addColumn<QByteArray>("now");     // the file when the action runs
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("reason");   // "" when the action goes on
        QTest::addColumn<QByteArray>("after"); // the file afterwards when the action goes on

        const QStringList five = orders(5);
        QStringList malformed = five;
        malformed[7 * 2 + 4] = QStringLiteral("5з");
        QStringList tooMany = orders(OrderSlots + 1);
        QStringList grownBroken = five.mid(0, 7 * 5 - 2);

        struct Case
        {
            const char* name;
            QStringList before;
            QByteArray now;
            QString reason;
        };
        const QList<Case> failures{
            {"malformed line", five, fileLines(malformed), QStringLiteral("'5з' is not a valid integer value")},
            {"trailing blank line", five, fileLines(five) + "\r\n", QStringLiteral("'' is not a valid integer value")},
            {"too many orders", five, fileLines(tooMany),
             QStringLiteral("В файле «zakaz» больше 1000 заказов: книга заказов вмещает не более 1000")},
            {"grown behind, then malformed", orders(2), fileLines(grownBroken),
             QStringLiteral("'' is not a valid floating point value")},
        };
        const QList<std::pair<QString, QString>> actions{{u"book"_s, QStringLiteral("заказ не забронирован")},
                                                         {u"complete"_s, QStringLiteral("заказ не завершен")},
                                                         {u"delete"_s, QStringLiteral("заказ не удален")}};
        for (const Case& c : failures)
            for (const auto& [action, refused] : actions)
                QTest::addRow("%s, %s", c.name, qPrintable(action))
                    << c.before << c.now << action
                    << QStringLiteral("Файл «zakaz» не прочитан, %1: %2").arg(refused, c.reason) << QByteArray();

        // A missing file: the first booking creates it; there is nothing to complete or delete.
        QTest::newRow("missing, book") << five << QByteArray("missing") << "book" << QString()
                                       << fileLines({u"1"_s, u"11:00:00"_s, u"Альбия"_s, purchaseOperation(3), u"4"_s,
                                                     u"40"_s, u"9"_s});
        QTest::newRow("missing, complete")
            << five << QByteArray("missing") << "complete"
            << "Файл «zakaz» не прочитан, заказ не завершен: File not found" << QByteArray();
        QTest::newRow("missing, delete") << five << QByteArray("missing") << "delete"
                                         << "Файл «zakaz» не прочитан, заказ не удален: File not found" << QByteArray();

        // A file that grew behind the console is taken as it now is: no order is dropped and
        // numbering goes on after its last order.
        QStringList done = five;
        done[0] = QStringLiteral("0");
        QTest::newRow("grown, book") << orders(2) << fileLines(five) << "book" << QString()
                                     << fileLines(five + QStringList{u"6"_s, u"11:00:00"_s, u"Альбия"_s,
                                                                     purchaseOperation(3), u"4"_s, u"40"_s, u"9"_s});
        QTest::newRow("grown, complete") << orders(2) << fileLines(five) << "complete" << QString() << fileLines(done);
        QTest::newRow("grown, delete") << orders(2) << fileLines(five) << "delete" << QString() << fileLines(done);

        // The order looked up is acted on only while the file still holds it unchanged.
        QStringList changed = five;
        changed[4] = QStringLiteral("200");
        for (const auto& [action, refused] : actions.mid(1))
            QTest::addRow("order changed, %s", qPrintable(action))
                << five << fileLines(changed) << action
                << "Заказ 1 в файле «zakaz» изменился после того, как его нашли: найдите его снова" << QByteArray();
    }
    void actionsRereadTheOrderFile()
    {
        QFETCH(QStringList, before);
        QFETCH(QByteArray, now);
        QFETCH(QString, action);
        QFETCH(QString, reason);
        QFETCH(QByteArray, after);

        DataDir dir;
        dir.writeLines(u"cena"_s, resourceLines(10));
        dir.writeLines(u"koef"_s, {u"0"_s});
        dir.writeLines(u"zakaz"_s, before);
        Exchange ex;
        ex.nextOrder = 1;
        loadOrders(ex);
        if (now == "missing")
            dir.remove(u"zakaz"_s);
        else
            dir.write(u"zakaz"_s, now);
        const QByteArray cena = dir.read(u"cena"_s);
        // The main window's return fails part-way or takes the grown file; an order changed after the
        // last reading is still the old one in memory.
        if (!QByteArray(QTest::currentDataTag()).startsWith("order changed")) {
            try {
                loadOrders(ex);
            } catch (const Error&) {
            }
        }
        const int nextOrder = ex.nextOrder;

        const QString message = messageOf([&] {
            if (action == u"book"_s)
                bookOrder(ex, newOrder());
            else if (action == u"complete"_s)
                completeOrder(ex, 1);
            else
                deleteOrder(ex, 1);
        });
        QCOMPARE(message, reason);
        QCOMPARE(dir.read(u"cena"_s), cena); // koef 0: the price does not move
        if (!reason.isEmpty()) {
            QCOMPARE(ex.nextOrder, nextOrder);
            if (now == "missing")
                QVERIFY(!dir.exists(u"zakaz"_s));
            else
                QCOMPARE(dir.read(u"zakaz"_s), now);
            QCOMPARE(folderEntries(dir.path()),
                     QStringList({u"cena"_s, u"koef"_s}) + QStringList(now == "missing" ? 0 : 1, u"zakaz"_s));
            return;
        }
        QCOMPARE(dir.read(u"zakaz"_s), after);
        Exchange reread;
        reread.nextOrder = 1;
        loadOrders(reread);
        QCOMPARE(ex.nextOrder, reread.nextOrder);
    }

    // The second rename of a completion fails: the first file is put back and nothing has changed.
    // When it cannot be put back either, the operator is told plainly, the change is finished before
    // anything else is read, and the order cannot be completed a second time.
    void failedSecondRename_data()
    {
        QTest::addColumn<bool>("restoreFails");
        QTest::newRow("order file put back") << false;
        QTest::newRow("order file cannot be put back") << true;
    }
    void failedSecondRename()
    {
        QFETCH(bool, restoreFails);
        DataDir dir;
        dir.writeLines(u"cena"_s, resourceLines(10));
        dir.writeLines(u"koef"_s, {u"0,5"_s});
        dir.writeLines(u"zakaz"_s, orders(2));
        const QByteArray zakaz = dir.read(u"zakaz"_s);
        Exchange ex;
        ex.nextOrder = 1;
        loadOrders(ex);
        s_breakRestore = restoreFails;
        setReplaceStepHook(cenaBecomesAFolder);
        const Error e = errorOf([&] { completeOrder(ex, 1); });
        setReplaceStepHook(nullptr);
        liftFileSizeLimit();
        QCOMPARE(ex.orders[1].number, 1); // memory unchanged either way
        if (!restoreFails) {
            QCOMPARE(e.message(), QStringLiteral("I/O error 21"));
            QCOMPARE(e.detail(), QStringLiteral("Файл «cena» в папке «%1»").arg(dir.path()));
            QCOMPARE(dir.read(u"zakaz"_s), zakaz);
            QCOMPARE(folderEntries(dir.path()), (QStringList{u"cena"_s, u"koef"_s, u"zakaz"_s}));
            return;
        }
        QCOMPARE(e.message(), QStringLiteral("Файл «cena» не заменен (I/O error 21), а «zakaz» уже заменен и прежний "
                                             "вернуть не удалось (I/O error %1). Изменение будет доведено до конца "
                                             "перед следующей записью или при следующем запуске программы.")
                                  .arg(EFBIG));
        QVERIFY(folderEntries(dir.path()).contains(u".birzha-intent"_s));
        // The folder goes; the prepared prices come in before the next reading, with the order done.
        QVERIFY(QDir(dir.path()).rmdir(u"cena"_s));
        Exchange again;
        again.nextOrder = 1;
        loadOrders(again);
        QCOMPARE(again.orders[1].number, 0);
        loadWorldPrices(again);
        QCOMPARE(again.worldPrices[5], 100.0); // 50 × (1 + 2 × 0,5)
        QCOMPARE(folderEntries(dir.path()), (QStringList{u"cena"_s, u"koef"_s, u"zakaz"_s}));
        QCOMPARE(messageOf([&] { completeOrder(ex, 1); }), QStringLiteral("Заказ 1 уже завершен или удален"));
    }

    // A name written in two spellings: every reader and writer uses the same one file, and the start
    // says which.
    void namePairs_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::newRow("cena") << "cena"
                              << "Cena";
        QTest::newRow("kvota") << "kvota"
                               << "Kvota";
    }
    void namePairs()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        DataDir dir;
        QStringList other = resourceLines(10);
        other[0] = u"999"_s;
        dir.writeLines(lower, resourceLines(10));
        dir.writeLines(upper, other);
        const QByteArray ignored = dir.read(upper);

        Exchange ex;
        if (lower == u"cena"_s)
            loadWorldPrices(ex);
        else
            loadQuotas(ex);
        QCOMPARE(ex.worldPrices[1] + ex.quotas[1], 10.0);
        QCOMPARE(readValueTexts(upper).first(), QStringLiteral("10")); // the exchange windows' spelling
        ex.worldPrices[1] = ex.quotas[1] = 11;
        if (lower == u"cena"_s)
            saveWorldPrices(ex);
        else
            saveQuotas(ex); // written under the other spelling, it still reaches the lower-case file
        QCOMPARE(readValueTexts(upper).first(), QStringLiteral("11"));
        QCOMPARE(dir.read(upper), ignored);
        QCOMPARE(
            spellingNotes(),
            QStringList{QStringLiteral("Для «%1» используется файл «%1»; не используется: «%2»").arg(lower, upper)});
    }

    // A locale whose long time text has characters Windows-1251 lacks stamps 24-hour time instead.
    void timeTextTheFileCanHold_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Korean") << QLocale(QLocale::Korean, QLocale::SouthKorea);
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt);
    }
    void timeTextTheFileCanHold()
    {
        QFETCH(QLocale, locale);
        const QTime afternoon(15, 4, 5);
        const QString own = locale.toString(afternoon, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
        QVERIFY2(!isStorable(own), qPrintable(own)); // the case at hand: the locale's text cannot be stored
        QCOMPARE(timeText(afternoon, locale), QStringLiteral("15:04:05"));
        QCOMPARE(timeText(QTime(9, 0, 7), locale), QStringLiteral("09:00:07"));
        // A locale whose text can be stored keeps it.
        QCOMPARE(timeText(afternoon, QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral("15:04:05"));
        QCOMPARE(timeText(QTime(9, 0, 7), QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("09:00:07"));
    }

    // What is not a regular file is never read or replaced, and is answered at once with a message
    // naming it; a link to a regular file is written through and stays a link.
    void filesThatAreNotWhatTheySeem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO") << "fifo"
                              << "«cena» — не обычный файл, а именованный канал (FIFO)";
        QTest::newRow("link to a FIFO")
            << "link to fifo"
            << "«cena» — ссылка не на обычный файл, а на именованный канал (FIFO) «%DIR/pipe»";
        QTest::newRow("link chain to a device") << "chain to device"
                                                << "«cena» — ссылка не на обычный файл, а на символьное устройство "
                                                   "«%DEVICE»";
        QTest::newRow("link loop") << "loop"
                                   << "«cena» — ссылка, которая ведет по кругу или через слишком много ссылок";
        QTest::newRow("oversized file") << "oversized"
                                        << "Файл «cena» слишком велик (104857600 байт): файлы данных больше 64 МБ не "
                                           "читаются";
    }
    void filesThatAreNotWhatTheySeem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        DataDir dir;
        const QByteArray cena = QFile::encodeName(dir.path() + u"/cena"_s);
        const QString pipe = dir.path() + u"/pipe"_s;
        QString device = QStringLiteral("/dev/null");
        if (kind == u"fifo"_s) {
            QCOMPARE(::mkfifo(cena.constData(), 0600), 0);
        } else if (kind == u"link to fifo"_s) {
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QVERIFY(QFile::link(pipe, u"cena"_s));
        } else if (kind == u"chain to device"_s) {
            // A device node of our own where the system lets us make one (the null device's numbers).
            const QString own = dir.path() + u"/device"_s;
            if (::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
                device = own;
            QVERIFY(QFile::link(device, u"step2"_s));
            QVERIFY(QFile::link(u"step2"_s, u"step1"_s));
            QVERIFY(QFile::link(u"step1"_s, u"cena"_s));
        } else if (kind == u"loop"_s) {
            QVERIFY(QFile::link(u"cena"_s, u"other"_s));
            QVERIFY(QFile::link(u"other"_s, u"cena"_s));
        } else {
            dir.write(u"cena"_s, "1\r\n");
            QVERIFY(QFile::resize(u"cena"_s, 100LL * 1024 * 1024)); // sparse: no disk used
        }
        message.replace(u"%DIR"_s, dir.path()).replace(u"%DEVICE"_s, device);
        const QStringList before = folderEntries(dir.path());

        QElapsedTimer timer;
        timer.start();
        Exchange ex;
        QCOMPARE(messageOf([&] { loadWorldPrices(ex); }), message);
        QCOMPARE(messageOf([&] { readValueTexts(u"Cena"_s); }), message);
        if (kind != u"oversized"_s)
            QCOMPARE(messageOf([&] { saveWorldPrices(ex); }), message);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(folderEntries(dir.path()), before);
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(device).constData(), &info), 0);
        QVERIFY(S_ISCHR(info.st_mode)); // the device node is still one
    }

    // A lock file that names no holder (its console died while writing it, or the power went before
    // its text reached the disk) is taken over once it has stayed so for a while; a fresh one may be
    // a console starting this very moment and is respected.
    void namelessLock_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("taken");
        QTest::newRow("left over a minute ago") << 60 << true;
        QTest::newRow("made just now") << 0 << false;
    }

    void namelessLock()
    {
        QFETCH(int, age);
        QFETCH(bool, taken);
        DataDir dir;
        dir.write(dataFolderLockName(), {});
        QFile lockFile(QDir(dir.path()).filePath(dataFolderLockName()));
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
        lockFile.close();

        DataFolderLock lock;
        QString reason;
        const DataFolderLock::Result result = lock.take(&reason);
        if (taken) {
            QCOMPARE(result, DataFolderLock::Result::Taken);
            QVERIFY(dir.read(dataFolderLockName()).startsWith(QByteArray::number(QCoreApplication::applicationPid())));
        } else {
            QCOMPARE(result, DataFolderLock::Result::HeldByOther);
            QCOMPARE(reason, QStringLiteral("Папка данных уже открыта другой копией программы"));
            QCOMPARE(dir.read(dataFolderLockName()), QByteArray());
        }
    }

    void writingThroughALinkKeepsIt()
    {
        DataDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
        dir.writeLines(u"real/prices"_s, resourceLines(10));
        QVERIFY(QFile::link(u"real/prices"_s, u"hop"_s));
        QVERIFY(QFile::link(u"hop"_s, u"cena"_s));
        Exchange ex;
        loadWorldPrices(ex);
        ex.worldPrices[2] = 21;
        saveWorldPrices(ex);
        QVERIFY(QFileInfo(u"cena"_s).isSymLink());
        QVERIFY(QFileInfo(u"hop"_s).isSymLink());
        QCOMPARE(dir.read(u"real/prices"_s), tableBytes(ex.worldPrices));
        QCOMPARE(QDir(dir.path() + u"/real"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"prices"_s});
    }

    // A line of a megabyte is answered at once, and its message quotes only its beginning.
    void hugeLineIsQuotedShort()
    {
        DataDir dir;
        QStringList lines = resourceLines(10);
        lines[3] = QString(1024 * 1024, u'7') + u'x';
        dir.writeLines(u"cena"_s, lines);
        QElapsedTimer timer;
        timer.start();
        Exchange ex;
        const Error e = errorOf([&] { loadWorldPrices(ex); });
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(e.message(), QStringLiteral("'%1…' is not a valid floating point value").arg(QString(60, u'7')));
        QCOMPARE(e.detail(), QStringLiteral("Файл «cena» в папке «%1», строка 4, поле «Сырье и энергия». Десятичный "
                                            "разделитель: «,».")
                                 .arg(dir.path()));
    }

    // Errors about a data file keep their message and name the file and folder beneath it; a reading
    // error also names the line and the field.
    void errorsNameTheFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::newRow("missing") << ""
                                 << "File not found"
                                 << "Файл «zakaz» в папке «%DIR»";
        QTest::newRow("a folder") << "folder"
                                  << "I/O error 21"
                                  << "Файл «zakaz» в папке «%DIR»";
        QTest::newRow("quantity") << "quantity"
                                  << "'x' is not a valid integer value"
                                  << "Файл «zakaz» в папке «%DIR», строка 12, поле «заказ 2, количество».";
        QTest::newRow("sum") << "sum"
                             << "'1.5' is not a valid floating point value"
                             << "Файл «zakaz» в папке «%DIR», строка 13, поле «заказ 2, сумма». Десятичный "
                                "разделитель: «,».";
    }
    void errorsNameTheFile()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        DataDir dir;
        QStringList lines = orders(3);
        if (setup == u"folder"_s)
            QVERIFY(QDir(dir.path()).mkdir(u"zakaz"_s));
        else if (setup == u"quantity"_s)
            lines[11] = u"x"_s;
        else if (setup == u"sum"_s)
            lines[12] = u"1.5"_s;
        if (!setup.isEmpty() && setup != u"folder"_s)
            dir.writeLines(u"zakaz"_s, lines);
        Exchange ex;
        const Error e = errorOf([&] { loadOrders(ex); });
        QCOMPARE(e.message(), message);
        QCOMPARE(e.detail(), QString(detail).replace(u"%DIR"_s, dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestDataSafety)
#include "tst_core_datasafety.moc"
