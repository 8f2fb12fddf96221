// Write protection as the operator meets it: these cases run as an unprivileged user, since root
// ignores permissions. Run as root, the program runs itself again with root's privileges dropped.
#include "core/base/NumberText.h"
#include "core/exchange/OrderDesk.h"
#include "core/files/DataFiles.h"
#include "core/files/DataFolder.h"
#include "tests/support/DataDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// A folder prepared by root for the unprivileged run: open to everyone, holding a "cena" that
// belongs to root and that only root may write.
const char* const ForeignFolderVariable = "BIRZHA_FOREIGN_FOLDER";
// A folder prepared by root for the unprivileged run: open to everyone (sticky, so that no one but
// root may remove root's files), holding a lock file that only root may read.
const char* const LockedFolderVariable = "BIRZHA_LOCKED_FOLDER";

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

Exchange withPrices(int first)
{
    Exchange ex;
    for (int k = 1; k <= ResourceCount; ++k)
        ex.worldPrices[k] = first * k;
    return ex;
}

} // namespace

class TestWriteAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setDecimalSeparator(u',');
        QVERIFY2(::geteuid() != 0, "these cases must run without root's privileges");
    }

    // A file the operator may not write is refused with the system's message and stays as it was;
    // a file he may write keeps its permission bits when replaced.
    void permissionBits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only 0444") << 0444 << "File access denied";
        QTest::newRow("read-only 0400") << 0400 << "File access denied";
        QTest::newRow("0640 kept") << 0640 << "";
        QTest::newRow("0600 kept") << 0600 << "";
        QTest::newRow("0664 kept") << 0664 << "";
    }
    void permissionBits()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        DataDir dir;
        dir.writeLines(u"cena"_s, resourceLines(10));
        const QByteArray before = dir.read(u"cena"_s);
        setMode(dir.path() + u"/cena"_s, mode_t(mode));
        const Exchange ex = withPrices(20);
        const Error e = errorOf([&] { saveWorldPrices(ex); });
        QCOMPARE(e.message(), message);
        QCOMPARE(modeOf(dir.path() + u"/cena"_s), mode_t(mode));
        QCOMPARE(folderEntries(dir.path()), QStringList{u"cena"_s});
        if (!message.isEmpty()) {
            QCOMPARE(e.detail(), QStringLiteral("Файл «cena» в папке «%1»").arg(dir.path()));
            setMode(dir.path() + u"/cena"_s, 0600);
            QCOMPARE(dir.read(u"cena"_s), before);
        } else {
            QCOMPARE(dir.read(u"cena"_s), tableBytes(ex.worldPrices));
        }
    }

    // A completion whose order file is write-protected changes neither file.
    void completionWithAProtectedOrderFile()
    {
        DataDir dir;
        dir.writeLines(u"cena"_s, resourceLines(10));
        dir.writeLines(u"koef"_s, {u"0,5"_s});
        dir.writeLines(u"zakaz"_s, {u"1"_s, u"10:00:00"_s, u"Борея"_s, purchaseOperation(1), u"1"_s, u"10"_s, u"7"_s});
        const QByteArray zakaz = dir.read(u"zakaz"_s);
        const QByteArray cena = dir.read(u"cena"_s);
        Exchange ex;
        ex.nextOrder = 1;
        loadOrders(ex);
        setMode(dir.path() + u"/zakaz"_s, 0444);
        QCOMPARE(messageOf([&] { completeOrder(ex, 1); }), QStringLiteral("File access denied"));
        QCOMPARE(dir.read(u"zakaz"_s), zakaz);
        QCOMPARE(dir.read(u"cena"_s), cena);
        QCOMPARE(folderEntries(dir.path()), (QStringList{u"cena"_s, u"koef"_s, u"zakaz"_s}));
        QCOMPARE(ex.orders[1].number, 1);
    }

    // Another user's file, in a folder everyone may write: a rename would replace it and make it the
    // operator's; it is refused instead and stays root's.
    void anotherOwnersFile()
    {
        const QString folder = qEnvironmentVariable(ForeignFolderVariable);
        if (folder.isEmpty())
            QSKIP("needs a file of another owner, which only a run started as root prepares");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder);
        const QByteArray before = [&] {
            QFile f(u"cena"_s);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Exchange ex = withPrices(30);
        const QString message = messageOf([&] { saveWorldPrices(ex); });
        struct stat info = {};
        ::stat("cena", &info);
        const QStringList left = folderEntries(folder);
        QFile f(u"cena"_s);
        const bool readable = f.open(QIODevice::ReadOnly);
        const QByteArray after = f.readAll();
        QDir::setCurrent(previous);
        QCOMPARE(message, QStringLiteral("File access denied"));
        QCOMPARE(info.st_uid, uid_t(0));
        QVERIFY(readable);
        QCOMPARE(after, before);
        QCOMPARE(left, QStringList{u"cena"_s});
    }

    // A writable file in a folder where no temporary file can be made: refused with the folder named,
    // never written in place.
    void folderWithoutRoomForATemporaryFile()
    {
        DataDir dir;
        dir.writeLines(u"cena"_s, resourceLines(10));
        const QByteArray before = dir.read(u"cena"_s);
        setMode(dir.path(), 0555);
        const Exchange ex = withPrices(40);
        const QString message = messageOf([&] { saveWorldPrices(ex); });
        setMode(dir.path(), 0700);
        QCOMPARE(message, QStringLiteral("В папке «%1» нельзя создать временный файл для «cena»: File access denied")
                              .arg(dir.path()));
        QCOMPARE(dir.read(u"cena"_s), before);
        QCOMPARE(folderEntries(dir.path()), QStringList{u"cena"_s});
    }

    // A folder that cannot be listed: the exact name is still found, another spelling is never
    // created beside one that may exist, and the message says why.
    void folderThatCannotBeListed()
    {
        DataDir dir;
        dir.writeLines(u"Cena"_s, resourceLines(10));
        dir.writeLines(u"kvota"_s, resourceLines(100));
        const QByteArray before = dir.read(u"Cena"_s);
        setMode(dir.path(), 0300); // enter and write, but not list
        Exchange ex = withPrices(50);
        const Error reading = errorOf([&] { loadWorldPrices(ex); });
        const Error writing = errorOf([&] { saveWorldPrices(ex); });
        const QString quota = messageOf([&] { loadQuotas(ex); });
        const QStringList notes = spellingNotes();
        setMode(dir.path(), 0700);

        QCOMPARE(reading.message(), QStringLiteral("File not found"));
        QCOMPARE(reading.detail(), QStringLiteral("Файл «cena» в папке «%1». Папку нельзя просмотреть (File access "
                                                  "denied): файл под другим написанием имени не искали.")
                                       .arg(dir.path()));
        QCOMPARE(writing.message(),
                 QStringLiteral("Папку «%1» нельзя просмотреть (File access denied): неизвестно, нет "
                                "ли файла «cena» под другим написанием, поэтому файл не записан")
                     .arg(dir.path()));
        QCOMPARE(quota, QString()); // the exact name needs no listing
        QCOMPARE(ex.quotas[2], 200.0);
        QCOMPARE(notes, QStringList{QStringLiteral("Папку данных «%1» нельзя просмотреть (File access denied): файлы "
                                                   "ищутся только по точному имени")
                                        .arg(dir.path())});
        QCOMPARE(folderEntries(dir.path()), (QStringList{u"Cena"_s, u"kvota"_s}));
        QCOMPARE(dir.read(u"Cena"_s), before);
    }

    // A folder the operator may not write cannot be locked; the console is told so.
    void readOnlyFolderCannotBeLocked()
    {
        DataDir dir;
        setMode(dir.path(), 0555);
        DataFolderLock lock;
        QString reason;
        const DataFolderLock::Result result = lock.take(&reason);
        setMode(dir.path(), 0700);
        QCOMPARE(result, DataFolderLock::Result::ReadOnly);
        QCOMPARE(reason, QStringLiteral("Папка данных «%1» открыта только для чтения: в нее нельзя писать (файл "
                                        "блокировки «.birzha.lock» не создан, доступ запрещен), поэтому никакие "
                                        "изменения и журнал операций не сохраняются")
                             .arg(dir.path()));
    }

    // A lock file the console cannot read may be another console's: it is not taken over, and the
    // message says what is wrong and how to mend it.
    void unreadableLockIsNamed()
    {
        const QString folder = qEnvironmentVariable(LockedFolderVariable);
        if (folder.isEmpty())
            QSKIP("needs a lock file of another owner, which only a run started as root prepares");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder);
        DataFolderLock lock;
        QString reason;
        const DataFolderLock::Result result = lock.take(&reason);
        QDir::setCurrent(previous);
        QCOMPARE(result, DataFolderLock::Result::Failed);
        QCOMPARE(reason, QStringLiteral("Файл блокировки «.birzha.lock» в папке данных «%1» нельзя прочитать (File "
                                        "access denied), поэтому неизвестно, открыта ли папка другой копией программы. "
                                        "Программа не запущена: если другой копии нет, удалите этот файл и запустите "
                                        "программу снова.")
                             .arg(folder));
        QVERIFY(QFileInfo::exists(folder + u"/.birzha.lock"_s));
    }

    // The console started on such a folder shows the data and writes nothing there: not the lock, and
    // not a journal file that happens to be writable.
    void consoleInAReadOnlyFolderWritesNothing()
    {
        DataDir dir;
        dir.writeSampleFiles();
        dir.write(u"jurnal.csv"_s, "");
        setMode(dir.path() + u"/jurnal.csv"_s, 0666);
        setMode(dir.path() + u"/zakaz"_s, 0666);
        QTemporaryDir config;
        setMode(dir.path(), 0555);
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            before[name] = dir.read(name);

        QProcess console;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, config.path());
        console.setProcessEnvironment(env);
        console.setWorkingDirectory(dir.path());
        console.start(QStringLiteral(BIRZHA_PROGRAM), {});
        QVERIFY(console.waitForStarted());
        QByteArray said;
        for (int i = 0; i < 100 && !said.contains("только для чтения"); ++i) {
            console.waitForReadyRead(100);
            said += console.readAllStandardError();
        }
        // The start is past the steps that write (the journal's start line comes right after the note).
        QTest::qWait(1500);
        const bool running = console.state() == QProcess::Running;
        console.kill();
        console.waitForFinished(5000);
        setMode(dir.path(), 0700);
        QVERIFY2(QString::fromUtf8(said).contains(u"открыта только для чтения"_s), said.constData());
        QVERIFY(running);
        QMap<QString, QByteArray> after;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            after[name] = dir.read(name);
        QCOMPARE(after, before);
    }
};

// ctest's SKIP_RETURN_CODE for this program.
constexpr int SkipCode = 77;

// Run as root, the cases run again in a child process as "nobody", after root has prepared the
// folder with another owner's file.
int main(int argc, char* argv[])
{
    if (::geteuid() == 0) {
        // The unprivileged user must reach this program and the console (a build under root's home
        // is out of its reach): otherwise the cases cannot run, which is a skip, not a failure.
        const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
        for (const QString& program : {self, QStringLiteral(BIRZHA_PROGRAM)}) {
            QProcess probe;
            probe.start(QStringLiteral("setpriv"), {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s,
                                                    u"--"_s, u"test"_s, u"-x"_s, program});
            if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
                std::printf("SKIP: the unprivileged user \"nobody\" cannot run %s (setpriv missing, or a folder "
                            "on the way it may not enter); build outside root's home to run these cases\n",
                            qPrintable(program));
                return SkipCode;
            }
        }
        QTemporaryDir foreign;
        const QByteArray folder = QFile::encodeName(foreign.path());
        QFile cena(foreign.filePath(u"cena"_s));
        if (!foreign.isValid() || !cena.open(QIODevice::WriteOnly) || cena.write("10\r\n") != 4)
            qFatal("cannot prepare the folder of another owner");
        cena.close();
        ::chmod(QFile::encodeName(cena.fileName()).constData(), 0644);
        ::chmod(folder.constData(), 0777);
        QTemporaryDir locked;
        QFile lockFile(locked.filePath(u".birzha.lock"_s));
        if (!locked.isValid() || !lockFile.open(QIODevice::WriteOnly) || lockFile.write("1\nbirzha\nhost\n") != 14)
            qFatal("cannot prepare the folder with another owner's lock");
        lockFile.close();
        ::chmod(QFile::encodeName(lockFile.fileName()).constData(), 0600);
        ::chmod(QFile::encodeName(locked.path()).constData(), 01777);
        QStringList arguments{u"--reuid=nobody"_s,
                              u"--regid=nogroup"_s,
                              u"--clear-groups"_s,
                              u"--"_s,
                              u"env"_s,
                              QStringLiteral("%1=%2").arg(QLatin1String(ForeignFolderVariable), foreign.path()),
                              QStringLiteral("%1=%2").arg(QLatin1String(LockedFolderVariable), locked.path()),
                              self};
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setWorkingDirectory(QStringLiteral("/"));
        child.start(QStringLiteral("setpriv"), arguments);
        if (!child.waitForStarted() || !child.waitForFinished(-1)) {
            std::fprintf(stderr, "cannot run the cases as an unprivileged user (setpriv)\n");
            return 1;
        }
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    QCoreApplication app(argc, argv);
    TestWriteAccess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core_writeaccess.moc"
