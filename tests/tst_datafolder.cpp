// The console's start on its data folder, with the program itself: one console per folder, a lock
// left by a killed console taken over, leftovers of killed writes removed, and a completion killed at
// any moment found whole or not at all after the restart.
#include "core/base/NumberText.h"
#include "core/exchange/OrderDesk.h"
#include "core/files/DataFiles.h"
#include "core/files/DataFolder.h"
#include "core/journal/Journal.h"
#include "tests/support/Console.h"
#include "tests/support/DataDir.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

constexpr int Orders = 300;
const QString Koef = QStringLiteral("0,01");
constexpr double StartPrice = 100;

// Every order buys one unit of labour, so each completion moves the first world price once.
void writeGame(const DataDir& dir, int orders = Orders)
{
    QStringList lines;
    for (int n = 1; n <= orders; ++n)
        lines << QString::number(n) << QStringLiteral("10:00:00") << QStringLiteral("Борея") << purchaseOperation(1)
              << QStringLiteral("1") << QStringLiteral("100") << QString::number(n);
    dir.writeLines(u"zakaz"_s, lines);
    QStringList prices;
    for (int k = 1; k <= ResourceCount; ++k)
        prices << (k == 1 ? floatToText(StartPrice) : QString::number(10 * k));
    dir.writeLines(u"cena"_s, prices);
    dir.writeLines(u"kvota"_s, QStringList(ResourceCount, QStringLiteral("1000")));
    dir.writeLines(u"koef"_s, {Koef});
    dir.writeLines(u"spisok"_s, {QStringLiteral("Борея")});
}

// The first world price after `done` completions, as the files carry it from one to the next.
QString expectedPrice(int done)
{
    double price = StartPrice;
    for (int i = 0; i < done; ++i)
        price = textToFloat(floatToText(movedPrice(price, 1, textToFloat(Koef))));
    return floatToText(price);
}

struct Outcome
{
    int done = 0;       // orders done in "zakaz"
    bool prefix = true; // the done orders are the first ones (the worker completes them in order)
    QString price;      // line 1 of "cena"
};

Outcome look(const DataDir& dir)
{
    Outcome o;
    const QList<QByteArray> zakaz = dir.read(u"zakaz"_s).split('\n');
    for (int n = 0; 7 * n < zakaz.size() - 1; ++n) {
        const bool isDone = zakaz[7 * n].trimmed() == "0";
        if (isDone && n != o.done)
            o.prefix = false;
        o.done += isDone;
    }
    o.price = QString::fromLatin1(dir.read(u"cena"_s).split('\n').value(0).trimmed());
    return o;
}

QStringList hiddenFiles(const DataDir& dir)
{
    return QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// The worker: a console's completions without windows, run as a child process so that it can be
// killed. With a step given it kills itself exactly there.
int s_killStep = -1;
int s_killIndex = 0;

void killAtStep(ReplaceStep step, int index)
{
    if (int(step) == s_killStep && index == s_killIndex)
        ::raise(SIGKILL);
}

int completionWorker(const QString& folder, int step, int index)
{
    QDir::setCurrent(folder);
    setDecimalSeparator(u',');
    s_killStep = step;
    s_killIndex = index;
    if (step >= 0)
        setReplaceStepHook(killAtStep);
    Exchange exchange;
    exchange.nextOrder = 1;
    try {
        loadOrders(exchange);
        for (int n = 1; n < exchange.nextOrder; ++n)
            if (exchange.orders[n].number != 0)
                completeOrder(exchange, n);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

// The campaign's worker: what an operator does all day, book an order and complete the oldest open
// one (each action records itself in the journal), until the book is full or it is killed.
int campaignWorker(const QString& folder)
{
    QDir::setCurrent(folder);
    setDecimalSeparator(u',');
    Exchange exchange;
    exchange.nextOrder = 1;
    try {
        loadOrders(exchange);
        int oldest = 1;
        while (exchange.nextOrder <= OrderSlots) {
            const zak order{0,   QStringLiteral("10:00:00"),         QStringLiteral("Борея"), purchaseOperation(1), 1,
                            100, QString::number(exchange.nextOrder)};
            bookOrder(exchange, order);
            while (oldest < exchange.nextOrder && exchange.orders[oldest].number == 0)
                ++oldest;
            completeOrder(exchange, oldest);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

// The seed of a run of random kills: BIRZHA_KILL_SEED when set, else a fresh one; printed either way
// so that a failing run can be replayed.
quint32 killSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariableIsSet("BIRZHA_KILL_SEED")
                             ? qEnvironmentVariable("BIRZHA_KILL_SEED").toUInt(&given)
                             : QRandomGenerator::system()->generate();
    if (qEnvironmentVariableIsSet("BIRZHA_KILL_SEED") && !given)
        qFatal("BIRZHA_KILL_SEED is not a number");
    qInfo("seed %u (replay: BIRZHA_KILL_SEED=%u)", seed, seed);
    return seed;
}

int killCount(int byDefault)
{
    const int kills = qEnvironmentVariableIntValue("BIRZHA_KILLS");
    return kills > 0 ? kills : byDefault;
}

QProcess* startWorker(const QString& folder, int step = -1, int index = 0)
{
    auto* worker = new QProcess;
    worker->setProgram(QCoreApplication::applicationFilePath());
    worker->setArguments(
        {QStringLiteral("--completion-worker"), folder, QString::number(step), QString::number(index)});
    worker->start();
    worker->waitForStarted();
    return worker;
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(u','); }

    void secondConsoleOnAFolderIsRefused()
    {
        DataDir dir;
        dir.writeSampleFiles();
        dir.write(u".kvota.1-00000000.tmp"_s, "leftover");
        Console first(dir.path());
        // The first console has locked the folder, cleaned it and recorded its start in the journal.
        QVERIFY(waitFor([&] {
            return dir.exists(dataFolderLockName()) && !dir.exists(u".kvota.1-00000000.tmp"_s) &&
                   dir.read(u"jurnal.csv"_s).contains(QStringLiteral("Запуск").toUtf8());
        }));
        // What a second console must not touch: the data files, and a file the first one might be writing.
        dir.write(u".zakaz.1-0000abcd.tmp"_s, "in the making");
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            before[name] = dir.read(name);

        Console second(dir.path());
        QVERIFY(second.finishes(10000));
        QVERIFY(second.exitCode() != 0);
        const QString said = second.errorOutput();
        QVERIFY2(
            said.contains(
                QStringLiteral("Папка данных уже открыта другой копией программы (процесс %1)\n").arg(first.pid())),
            qPrintable(said));
        QVERIFY(first.running());
        QMap<QString, QByteArray> after;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            after[name] = dir.read(name);
        QCOMPARE(after, before);
    }

    void lockOfAKilledConsoleIsTakenOver()
    {
        DataDir dir;
        dir.writeSampleFiles();
        Console first(dir.path());
        QVERIFY(waitFor([&] { return dir.read(dataFolderLockName()).startsWith(QByteArray::number(first.pid())); }));
        first.kill();
        QVERIFY(dir.exists(dataFolderLockName())); // left behind

        Console second(dir.path());
        QVERIFY(waitFor([&] { return dir.read(dataFolderLockName()).startsWith(QByteArray::number(second.pid())); }));
        QVERIFY(!second.finishes(500));
        QVERIFY(!second.errorOutput().contains(QStringLiteral("Папка данных")));
    }

    // A console that cannot make its lock for want of space does not start: it cannot keep a second
    // console out. Once there is room, a console takes the folder, and the next one is refused.
    void fullDiskRefusesTheStart()
    {
        DataDir dir;
        dir.writeSampleFiles();
        Console full(dir.path(), Console::Full);
        QVERIFY(full.finishes(10000));
        QVERIFY(full.exitCode() != 0);
        const QString said = full.errorOutput();
        QVERIFY2(
            said.contains(QStringLiteral("нельзя создать файл блокировки «%1» (I/O error %2). Программа не запущена")
                              .arg(dataFolderLockName())
                              .arg(EFBIG)),
            qPrintable(said));
        QVERIFY(!dir.exists(dataFolderLockName()));
        QVERIFY(!dir.exists(u"jurnal.csv"_s));

        Console room(dir.path());
        QVERIFY(waitFor([&] { return dir.read(dataFolderLockName()).startsWith(QByteArray::number(room.pid())); }));
        Console again(dir.path(), Console::Full);
        QVERIFY(again.finishes(10000));
        QVERIFY(again.errorOutput().contains(
            QStringLiteral("уже открыта другой копией программы (процесс %1)").arg(room.pid())));
        QVERIFY(room.running());
    }

    // A lock that is no lock file is named for what it is, with the way to mend it, and left alone.
    void brokenLockIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("folder") << "folder"
                                << "находится папка. Программа не запущена: удалите или переименуйте";
        QTest::newRow("dangling link") << "link"
                                       << "— не обычный файл. Программа не запущена: удалите его";
    }
    void brokenLockIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        DataDir dir;
        dir.writeSampleFiles();
        const QString lock = dir.path() + u'/' + dataFolderLockName();
        QVERIFY(kind == u"folder"_s ? QDir().mkdir(lock) : QFile::link(dir.path() + u"/nowhere"_s, lock));
        Console console(dir.path());
        QVERIFY(console.finishes(10000));
        QVERIFY(console.exitCode() != 0);
        QVERIFY2(console.errorOutput().contains(said), qPrintable(console.errorOutput()));
        QVERIFY(!console.errorOutput().contains(u"другой копией"_s));
        QCOMPARE(QFileInfo(lock).isSymLink(), kind == u"link"_s);
        QCOMPARE(QFileInfo(lock).isDir(), kind == u"folder"_s);
        QVERIFY(!dir.exists(u"jurnal.csv"_s));
    }

    void leftoverTemporariesAreRemovedAtStart()
    {
        DataDir dir;
        dir.writeSampleFiles();
        const QStringList ours{u".zakaz.4242-0badf00d.tmp"_s, u".Cena.1-00000000.tmp"_s,
                               u"..birzha-intent.77-12345678.tmp"_s};
        const QStringList others{u".notes.1-00000000.tmp"_s, u"zakaz.tmp"_s, u".zakaz.tmp"_s, u".zakaz.12-xyz.tmp"_s};
        for (const QString& name : ours + others)
            dir.write(name, "leftover");
        Console console(dir.path());
        QVERIFY(waitFor([&] { return !dir.exists(ours.first()); }));
        for (const QString& name : ours)
            QVERIFY2(!dir.exists(name), qPrintable(name));
        for (const QString& name : others)
            QVERIFY2(dir.exists(name), qPrintable(name));
    }

    // A completion killed at each of its steps, then the program started on the folder: the order is
    // done with its price moved, or neither.
    void completionKilledAtEachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("done");
        QTest::newRow("both files prepared") << int(ReplaceStep::TemporariesWritten) << 0 << 0;
        QTest::newRow("intent recorded, before the first rename") << int(ReplaceStep::IntentWritten) << 0 << 1;
        QTest::newRow("between the two renames") << int(ReplaceStep::Renamed) << 0 << 1;
        QTest::newRow("after the second rename") << int(ReplaceStep::Renamed) << 1 << 1;
        QTest::newRow("folders synced") << int(ReplaceStep::FoldersSynced) << 0 << 1;
        QTest::newRow("intent removed") << int(ReplaceStep::IntentRemoved) << 0 << 1;
    }
    void completionKilledAtEachStep()
    {
        QFETCH(int, step);
        QFETCH(int, index);
        QFETCH(int, done);
        DataDir dir;
        writeGame(dir, 3);
        std::unique_ptr<QProcess> worker(startWorker(dir.path(), step, index));
        QVERIFY(worker->waitForFinished(10000));
        QCOMPARE(worker->exitStatus(), QProcess::CrashExit); // killed, not finished

        Console console(dir.path());
        QVERIFY2(waitFor([&] {
                     return dir.exists(dataFolderLockName()) && hiddenFiles(dir) == QStringList{dataFolderLockName()};
                 }),
                 qPrintable(hiddenFiles(dir).join(u' ')));
        const Outcome o = look(dir);
        QCOMPARE(o.done, done);
        QCOMPARE(o.price, expectedPrice(done));
        // The start says so when it had a completion to finish.
        const bool finished = step == int(ReplaceStep::IntentWritten) || step == int(ReplaceStep::Renamed) ||
                              step == int(ReplaceStep::FoldersSynced);
        QCOMPARE(console.says(QStringLiteral("доведено до конца: zakaz, cena"), finished ? 5000 : 300), finished);
    }

    // Kills at random moments of a run of completions; after each, the start-up steps: never an order
    // done with its price unmoved, never a price moved for an open order, nothing left behind. The
    // moments come from a seed, printed so that a failing run can be replayed with BIRZHA_KILL_SEED.
    void completionKilledAtRandom()
    {
        const int kills = killCount(150);
        const quint32 seed = killSeed();
        QRandomGenerator moments(seed);
        DataDir dir;
        writeGame(dir);
        int finishedAtStart = 0, leftoversRemoved = 0, progressed = 0, lastDone = 0, rounds = 1;
        for (int kill = 0; kill < kills; ++kill) {
            std::unique_ptr<QProcess> worker(startWorker(dir.path()));
            QThread::msleep(5 + moments.bounded(40));
            ::kill(pid_t(worker->processId()), SIGKILL);
            worker->waitForFinished(5000);

            // The restart: what the program does before its windows.
            const Recovery recovery = finishInterruptedReplacement();
            QVERIFY2(recovery.problem.isEmpty(), qPrintable(recovery.problem));
            finishedAtStart += recovery.found;
            leftoversRemoved += int(removeLeftoverTemporaries().size());
            QCOMPARE(hiddenFiles(dir), QStringList());

            const Outcome o = look(dir);
            QVERIFY(o.prefix);
            QCOMPARE(o.price, expectedPrice(o.done));
            progressed += o.done > lastDone;
            lastDone = o.done;
            if (o.done == Orders) {
                writeGame(dir);
                lastDone = 0;
                ++rounds;
            }
        }
        qInfo("%d kills: %d interrupted completions finished at the restart, %d leftover temporary files removed, "
              "%d kills after progress, %d rounds of %d orders; no order done with its price unmoved",
              kills, finishedAtStart, leftoversRemoved, progressed, rounds, Orders);
    }

    // The kill campaign: bookings and completions with their journal lines, killed at random moments.
    // After each kill and restart: no half-done completion (the price matches the orders done), no
    // lost order (every booking and completion the journal records is in the order file), and no torn
    // journal line anywhere but at the very end.
    void killCampaign()
    {
        const int kills = killCount(40);
        QRandomGenerator moments(killSeed());
        DataDir dir;
        writeGame(dir, 0);
        int booked = 0, completed = 0, mostBooked = 0, finishedAtStart = 0;
        for (int kill = 0; kill < kills; ++kill) {
            auto* worker = new QProcess;
            std::unique_ptr<QProcess> owner(worker);
            worker->setProgram(QCoreApplication::applicationFilePath());
            worker->setArguments({QStringLiteral("--campaign-worker"), dir.path()});
            worker->start();
            QVERIFY(worker->waitForStarted());
            QThread::msleep(5 + moments.bounded(200));
            ::kill(pid_t(worker->processId()), SIGKILL);
            worker->waitForFinished(5000);

            const Recovery recovery = finishInterruptedReplacement();
            QVERIFY2(recovery.problem.isEmpty(), qPrintable(recovery.problem));
            finishedAtStart += recovery.found;
            removeLeftoverTemporaries();
            QCOMPARE(hiddenFiles(dir), QStringList());

            const Outcome o = look(dir);
            QVERIFY(o.prefix);
            QCOMPARE(o.price, expectedPrice(o.done));
            const int inFile = int(dir.read(u"zakaz"_s).count('\n') / 7);
            const QByteArray log = dir.read(u"jurnal.csv"_s);
            const JournalReading whole = parseJournal(log);
            // Only the last line may be torn: everything before the last line end reads cleanly.
            QCOMPARE(parseJournal(QByteArrayView(log).first(whole.completeBytes)).skipped, 0);
            booked = completed = 0;
            for (const JournalEvent& event : whole.events) {
                booked += event.kind == EventKind::OrderBooked;
                completed += event.kind == EventKind::OrderCompleted;
            }
            mostBooked = std::max(mostBooked, booked);
            QVERIFY2(booked <= inFile, qPrintable(QStringLiteral("%1 booked, %2 in the file").arg(booked).arg(inFile)));
            QVERIFY2(completed <= o.done,
                     qPrintable(QStringLiteral("%1 completed, %2 done in the file").arg(completed).arg(o.done)));
            if (inFile >= OrderSlots - 10) {
                writeGame(dir, 0);
                dir.remove(u"jurnal.csv"_s);
            }
        }
        qInfo("%d kills: %d interrupted completions finished at the restart, at most %d bookings in the journal", kills,
              finishedAtStart, mostBooked);
        QVERIFY(mostBooked > 0); // the campaign did run
    }
};

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--campaign-worker") == 0)
        return campaignWorker(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], "--completion-worker") == 0)
        return completionWorker(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    QCoreApplication app(argc, argv);
    TestDataFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datafolder.moc"
