/*
 * Checks how the program settles on its data folder at start: reading the arguments, filling a new
 * or empty folder with sample files, and making the folder current. parseCommandLine turns the
 * arguments into a CommandLine; enterWorkFolder takes one and, for the menu entry, fills
 * userDataFolder from sampleDataFolder before switching to it. The current folder and the
 * environment belong to the whole process, so a test that changes them keeps the earlier value and
 * puts it back for the tests that follow.
 */
#include "tests/support/TestSupport.h"

#include "core/base/Error.h"
#include "core/base/SettingsFile.h"
#include "ui/framework/Startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace birzha;
using namespace testsupport;

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void seedsAnEmptyFolderWithEverySample();
    void leavesAFolderWithDataAlone();
    void failedSeedingLeavesNoSample();
    void menuEntryFolderIsMadeOnceAndKept();
    void folderBecomesCurrent();
    void relativeXdgHomesAreIgnored_data();
    void relativeXdgHomesAreIgnored();

private:
    // Shared by the rows of commandLine, so what one row creates is still there for the next; the
    // folder is deleted together with the test object.
    QTemporaryDir m_scratch;
};

void StartupTest::commandLine_data()
{
    // Every path is relative to m_scratch, which holds a folder "game" and a file "notes".
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("userFolder");
    QTest::addColumn<QString>("complaint"); // part of the complaint that names the value at fault

    // Plain ints, because the column is declared as int and Qt Test demands that a value has
    // exactly the column's type; the other enum values are cast below for the same reason.
    const int run = CommandLine::Run, refuse = CommandLine::Refuse;
    QTest::newRow("nothing: current folder") << QStringList{} << run << u""_s << false << u""_s;
    QTest::newRow("folder") << QStringList{u"game"_s} << run << u"game"_s << false << u""_s;
    // After "--" nothing is read as an option, so "-game" is taken as a folder, while a lone "-x"
    // is refused.
    QTest::newRow("folder that looks like an option")
        << QStringList{u"--"_s, u"-game"_s} << run << u"-game"_s << false << u""_s;
    QTest::newRow("menu entry") << QStringList{u"--user-folder"_s} << run << u""_s << true << u""_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << int(CommandLine::Help) << u""_s << false << u""_s;
    QTest::newRow("-h wins over a folder")
        << QStringList{u"-h"_s, u"game"_s} << int(CommandLine::Help) << u""_s << false << u""_s;
    QTest::newRow("--version") << QStringList{u"--version"_s} << int(CommandLine::Version) << u""_s << false << u""_s;
    QTest::newRow("-v") << QStringList{u"-v"_s} << int(CommandLine::Version) << u""_s << false << u""_s;
    // The folder is accepted without complaint but not passed on: "game" exists, yet the expected
    // folder is empty.
    QTest::newRow("--data-files") << QStringList{u"--data-files"_s, u"game"_s} << int(CommandLine::DataFiles) << u""_s
                                  << false << u""_s;
    QTest::newRow("missing folder") << QStringList{u"nowhere"_s} << refuse << u""_s << false
                                    << u"«nowhere» не существует"_s;
    QTest::newRow("a file, not a folder")
        << QStringList{u"notes"_s} << refuse << u""_s << false << u"«notes» — не папка"_s;
    QTest::newRow("two folders") << QStringList{u"game"_s, u"game"_s} << refuse << u""_s << false
                                 << u"лишний аргумент «game»"_s;
    QTest::newRow("unknown long option") << QStringList{u"--fast"_s} << refuse << u""_s << false << u"«--fast»"_s;
    QTest::newRow("unknown short option") << QStringList{u"-x"_s} << refuse << u""_s << false << u"«-x»"_s;
    QTest::newRow("value given to --help") << QStringList{u"--help=yes"_s} << refuse << u""_s << false << u"--help"_s;
    QTest::newRow("folder and --user-folder")
        << QStringList{u"--user-folder"_s, u"game"_s} << refuse << u""_s << false << u"«game» и --user-folder"_s;
}

void StartupTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(bool, userFolder);
    QFETCH(QString, complaint);

    // mkpath also succeeds when the folder is already there, which the rows after the first rely
    // on.
    QVERIFY(QDir(m_scratch.path()).mkpath(QStringLiteral("game")) &&
            QDir(m_scratch.path()).mkpath(QStringLiteral("-game")));
    QFile notes(m_scratch.filePath(QStringLiteral("notes")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_scratch.path()));
    // Whether "game" is a folder and "notes" a file is looked up from the current folder, so the
    // parse runs inside m_scratch. The former folder returns before the comparisons, because a
    // failed QCOMPARE leaves the function at once.
    const CommandLine line = parseCommandLine(arguments);
    QDir::setCurrent(previous);

    QCOMPARE(int(line.action), action);
    // For a refusal only the action and the complaint count; the folder and userFolder columns of
    // such rows are not compared.
    if (action == CommandLine::Refuse) {
        QVERIFY2(line.complaint.contains(complaint), qPrintable(line.complaint));
        return;
    }
    QCOMPARE(line.folder, folder);
    QCOMPARE(line.userFolder, userFolder);
}

namespace {

// A sample folder of three small files.
void writeSamples(const QString& folder)
{
    QDir().mkpath(folder);
    for (const char* name : {"cena", "koef", "spisok"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a sample");
        file.write(QByteArray("sample ") + name + "\r\n");
    }
}

QStringList filesIn(const QString& folder)
{
    // Sorted by name and with subfolders included, so a single comparison of lists shows an extra
    // or a lost entry, even when it is a folder.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a text of its own, so it differs from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

void StartupTest::seedsAnEmptyFolderWithEverySample()
{
    QTemporaryDir dir;
    const QString samples = dir.filePath(QStringLiteral("samples"));
    writeSamples(samples);
    const QString target = dir.filePath(QStringLiteral("not/yet/there"));

    seedDataFolder(target, samples);
    QCOMPARE(filesIn(target), (QStringList{u"cena"_s, u"koef"_s, u"spisok"_s}));
    QCOMPARE(contents(target + QStringLiteral("/koef")), QByteArray("sample koef\r\n"));

    // An existing empty folder is seeded as well.
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    seedDataFolder(empty, samples);
    QCOMPARE(filesIn(empty), (QStringList{u"cena"_s, u"koef"_s, u"spisok"_s}));
}

void StartupTest::leavesAFolderWithDataAlone()
{
    QTemporaryDir dir;
    const QString samples = dir.filePath(QStringLiteral("samples"));
    writeSamples(samples);
    const QString target = dir.filePath(QStringLiteral("game"));
    QVERIFY(QDir().mkpath(target));
    // One data file, in another letter case, is enough: the operator's folder is never filled up.
    QFile own(target + QStringLiteral("/Zakaz"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("own\r\n");
    own.close();

    // The three samples do not include the name "Zakaz", so the folder is left alone because it
    // has data, not because a copy would clash.
    seedDataFolder(target, samples);
    QCOMPARE(filesIn(target), QStringList{u"Zakaz"_s});
}

void StartupTest::failedSeedingLeavesNoSample()
{
    QTemporaryDir dir;
    const QString samples = dir.filePath(QStringLiteral("samples"));
    writeSamples(samples);
    const QString target = dir.filePath(QStringLiteral("game"));
    // A folder named like the second sample makes its copy fail after the first one was written.
    QVERIFY(QDir().mkpath(target + QStringLiteral("/koef")));

    // "cena" is copied, "koef" fails, and "cena" has to be taken away again; "spisok" must not
    // appear either. The message names the file that failed.
    const QString message = messageOf([&] { seedDataFolder(target, samples); });
    QVERIFY2(message.contains(QStringLiteral("«koef»")), qPrintable(message));
    QCOMPARE(filesIn(target), QStringList{u"koef"_s}); // the folder that was there, and no sample

    // A missing samples folder is an error with a message of its own, not a silent start without
    // data.
    const QString none = messageOf([&] { seedDataFolder(target, dir.filePath(QStringLiteral("no-samples"))); });
    QCOMPARE(none, QStringLiteral("Нет файлов примера для папки данных"));
}

void StartupTest::menuEntryFolderIsMadeOnceAndKept()
{
    // The test support points XDG_DATA_HOME at a fresh folder; the samples are the build tree's copy.
    const QString folder = userDataFolder();
    QCOMPARE(folder, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/birzha"));
    // userDataFolder only works out the path; the folder appears when enterWorkFolder runs. It has
    // to be absent here, or the checks below would not show who filled it.
    QVERIFY(!QFileInfo::exists(folder));
    const QString samples = sampleDataFolder();
    QCOMPARE(filesIn(samples), (QStringList{u"cena"_s, u"koef"_s, u"kvota"_s, u"spisok"_s, u"zakaz"_s}));

    const QString previous = QDir::currentPath();
    ErrorRecorder errors;
    CommandLine line;
    line.userFolder = true;
    QVERIFY(enterWorkFolder(line));
    QCOMPARE(QDir::currentPath(), folder);
    QCOMPARE(filesIn(folder), filesIn(samples));
    for (const QString& name : filesIn(samples))
        QCOMPARE(contents(folder + u'/' + name), contents(samples + u'/' + name));

    // The next start keeps what the operator changed.
    QFile spisok(folder + QStringLiteral("/spisok"));
    QVERIFY(spisok.open(QIODevice::WriteOnly));
    spisok.write("changed\r\n");
    spisok.close();
    QVERIFY(enterWorkFolder(line));
    QCOMPARE(contents(folder + QStringLiteral("/spisok")), QByteArray("changed\r\n"));
    QCOMPARE(errors.messages, QStringList{});
    QDir::setCurrent(previous);
}

void StartupTest::folderBecomesCurrent()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ErrorRecorder errors;
    CommandLine line;
    line.folder = dir.path();
    QVERIFY(enterWorkFolder(line));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // resolved as well; a temporary folder may lie behind a link.
    QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());

    // A folder gone between the command line and the start: said, and the current folder stays.
    line.folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(!enterWorkFolder(line));
    QCOMPARE(errors.messages, QStringList{QStringLiteral("Нельзя перейти в папку данных")});
    QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    QDir::setCurrent(previous);
}

// Only an absolute XDG_DATA_HOME or XDG_CONFIG_HOME counts; an empty or relative one is ignored and
// the home folder's default is used, never a folder under the current directory.
void StartupTest::relativeXdgHomesAreIgnored_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("used");
    QTest::newRow("absolute") << u"/srv/operator/xdg"_s << true;
    QTest::newRow("relative") << u"xdg"_s << false;
    QTest::newRow("dot relative") << u"./xdg"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

void StartupTest::relativeXdgHomesAreIgnored()
{
    QFETCH(QString, value);
    QFETCH(bool, used);
    const QByteArray data = qgetenv("XDG_DATA_HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", value.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", value.toLocal8Bit());
    // Both functions read the environment when called, so the values must be in place before this
    // line. The old ones return right after it, ahead of comparisons that may leave the function
    // early.
    const QString dataFolder = userDataFolder(), configHome = userConfigHome();
    qputenv("XDG_DATA_HOME", data);
    qputenv("XDG_CONFIG_HOME", config);
    // Only the data folder gets the program's name added: "/srv/operator/xdg" gives
    // "/srv/operator/xdg/birzha" but stays as it is for the configuration home, while "xdg" falls
    // back to ".local/share/birzha" and ".config" in the home folder.
    QCOMPARE(dataFolder, (used ? value : QDir::homePath() + u"/.local/share"_s) + u"/birzha"_s);
    QCOMPARE(configHome, used ? value : QDir::homePath() + u"/.config"_s);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
