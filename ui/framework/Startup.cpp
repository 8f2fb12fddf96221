#include "ui/framework/Startup.h"

#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/base/SettingsFile.h"
#include "core/files/DataFiles.h"
#include "core/files/DataFolder.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalFollower.h"
#include "ui/board/NetworkBoard.h"
#include "ui/framework/FormRegistry.h"
#include "ui/framework/Forms.h"
#include "ui/windows/Unit1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSaveFile>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#ifndef BIRZHA_VERSION
#error "BIRZHA_VERSION is set by the build"
#endif
#ifndef BIRZHA_APP_ID
#error "BIRZHA_APP_ID is set by the build"
#endif
#ifndef BIRZHA_SAMPLE_FROM_BINDIR
#error "BIRZHA_SAMPLE_FROM_BINDIR is set by the build"
#endif

namespace birzha {

namespace {

// Starts the reading of the game's history once the main window has been painted for the first time.
class ReadAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Started from the event loop, after this painting: the first sight of the boards waits for nothing.
            QTimer::singleShot(0, qApp, [] { consoleJournal().readAhead(); });
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

const QString ProgramName = QStringLiteral("birzha");

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

bool holdsDataFiles(const QDir& folder)
{
    const QStringList names = dataFileNames();
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        if (names.contains(file, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

DataFolderLock& folderLock()
{
    static DataFolderLock lock;
    return lock;
}

QStringList& startNotes()
{
    static QStringList notes;
    return notes;
}

// A platform that shows nothing (a headless run) would leave a message box waiting for ever.
bool screenShowsBoxes()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void toErrorOutput(const QString& text)
{
    print(stderr, text + u'\n');
    std::fflush(stderr);
}

void refuseStart(const QString& reason)
{
    toErrorOutput(reason);
    if (screenShowsBoxes())
        QMessageBox::critical(nullptr, QStringLiteral("БИРЖА"), reason);
}

void note(const QString& text)
{
    toErrorOutput(text);
    startNotes() << text;
}

} // namespace

QStringList commandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption userFolder(QStringLiteral("user-folder"));
    const QCommandLineOption dataFiles(QStringLiteral("data-files"));
    parser.addOptions({help, version, userFolder, dataFiles});

    CommandLine line;
    auto refuse = [&line](const QString& complaint) {
        line.action = CommandLine::Refuse;
        line.complaint = complaint;
        return line;
    };
    if (!parser.parse(QStringList{ProgramName} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString dashes = unknown.constFirst().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            return refuse(QStringLiteral("неизвестный параметр «%1%2»").arg(dashes, unknown.constFirst()));
        }
        return refuse(QStringLiteral("неверная командная строка: %1").arg(parser.errorText()));
    }
    if (parser.isSet(help)) {
        line.action = CommandLine::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Version;
        return line;
    }
    if (parser.isSet(dataFiles)) {
        line.action = CommandLine::DataFiles;
        return line;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return refuse(QStringLiteral("лишний аргумент «%1»: папка данных одна").arg(positional.at(1)));
    line.userFolder = parser.isSet(userFolder);
    if (positional.isEmpty())
        return line;

    line.folder = positional.constFirst();
    if (line.userFolder)
        return refuse(QStringLiteral("папка «%1» и --user-folder вместе не задаются").arg(line.folder));
    const QFileInfo info(line.folder);
    if (!info.exists())
        return refuse(QStringLiteral("папка «%1» не существует").arg(line.folder));
    if (!info.isDir())
        return refuse(QStringLiteral("«%1» — не папка").arg(line.folder));
    if (!info.isExecutable())
        return refuse(QStringLiteral("нет доступа к папке «%1»").arg(line.folder));
    return line;
}

namespace {

// "spisok, cena, kvota, koef и zakaz"
QString dataFilesInWords()
{
    QStringList names = dataFileNames();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
}

} // namespace

QString helpText()
{
    return QStringLiteral("Использование: %1 [ПАРАМЕТР]… [ПАПКА]\n"
                          "Пульт оператора биржи («БИРЖА») ролевой экономической игры.\n"
                          "\n"
                          "Пульт работает с файлами данных %3 в ПАПКЕ,\n"
                          "без ПАПКИ — в текущей папке.\n"
                          "\n"
                          "      --user-folder  работать в папке данных пользователя\n"
                          "                       %2\n"
                          "                     (при первом запуске она создаётся и получает файлы\n"
                          "                     примера; так пульт запускает пункт меню)\n"
                          "  -h, --help         показать эту справку и выйти\n"
                          "  -v, --version      показать версию и выйти\n"
                          "      --data-files   перечислить имена файлов данных, по одному в строке, и выйти\n"
                          "\n"
                          "Код выхода: 0 — пульт закрыт, 1 — папку данных нельзя открыть или заполнить,\n"
                          "2 — неверная командная строка.\n")
        .arg(ProgramName, QDir::toNativeSeparators(userDataFolder()), dataFilesInWords());
}

QString consoleVersion()
{
    return QStringLiteral(BIRZHA_VERSION);
}

int answerCommandLine(const CommandLine& line)
{
    switch (line.action) {
    case CommandLine::Help:
        print(stdout, helpText());
        return 0;
    case CommandLine::Version:
        print(stdout, QStringLiteral("%1 %2\n").arg(ProgramName, consoleVersion()));
        return 0;
    case CommandLine::DataFiles:
        print(stdout, dataFileNames().join(u'\n') + u'\n');
        return 0;
    case CommandLine::Refuse:
        print(stderr, QStringLiteral("%1: %2\nПо команде «%1 --help» можно получить дополнительную информацию.\n")
                          .arg(ProgramName, line.complaint));
        return 2;
    case CommandLine::Run:
        break;
    }
    return 0;
}

QString userDataFolder()
{
    return userDataHome() + QLatin1Char('/') + ProgramName;
}

QString sampleDataFolder()
{
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(BIRZHA_SAMPLE_FROM_BINDIR)));
}

void seedDataFolder(const QString& folder, const QString& samples)
{
    const QDir target(folder);
    if (folder.isEmpty() || !target.mkpath(QStringLiteral(".")))
        throw Error(QStringLiteral("Не удалось создать папку данных"), folder);
    if (holdsDataFiles(target))
        return;
    const QDir source(samples);
    const QStringList names = source.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw Error(QStringLiteral("Нет файлов примера для папки данных"), samples);

    // The folder gets all sample files or none: a file that fails takes back those already written.
    QStringList written;
    auto fail = [&](const QString& name, const QString& reason) {
        for (const QString& done : std::as_const(written))
            QFile::remove(target.filePath(done));
        throw Error(QStringLiteral("Не удалось скопировать файл примера «%1»").arg(name),
                    QStringLiteral("%1\n%2").arg(folder, reason));
    };
    for (const QString& name : names) {
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            fail(name, in.errorString());
        const QByteArray bytes = in.readAll();
        QSaveFile out(target.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            fail(name, out.errorString());
        written << name;
    }
}

bool enterWorkFolder(const CommandLine& line)
{
    try {
        QString folder = line.folder;
        if (line.userFolder) {
            folder = userDataFolder();
            seedDataFolder(folder, sampleDataFolder());
        }
        if (!folder.isEmpty() && !QDir::setCurrent(folder))
            throw Error(QStringLiteral("Нельзя перейти в папку данных"), folder);
        return true;
    } catch (const Error& e) {
        // Said on the terminal and in a box: the menu entry has no terminal to read.
        print(stderr, QStringLiteral("%1: %2: %3\n").arg(ProgramName, e.message(), e.detail()));
        reportError(e.message(), e.detail());
        return false;
    }
}

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    QApplication::setApplicationVersion(consoleVersion());
    // Lets the desktop match the windows with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(BIRZHA_APP_ID));
    // Number text follows the system's decimal separator, read once here and never changed.
    setDecimalSeparator(QLocale::system().decimalPoint().at(0));
    if (!speakRussian())
        toErrorOutput(QStringLiteral("Русский перевод Qt не найден: стандартные диалоги будут на английском"));
}

namespace {

bool lockDataFolder()
{
    QString reason;
    switch (folderLock().take(&reason)) {
    case DataFolderLock::Result::Taken:
        return true;
    case DataFolderLock::Result::HeldByOther:
    case DataFolderLock::Result::Failed:
        refuseStart(reason);
        return false;
    case DataFolderLock::Result::ReadOnly:
        // Nothing can be written in such a folder, so no second console can spoil it: this one
        // starts to show the data and writes nothing there, not even a journal file that happens
        // to be writable.
        setDataWritable(false);
        setJournalWritable(false);
        note(reason);
        return true;
    }
    return true;
}

void finishInterruptedCompletion()
{
    if (!folderLock().held())
        return;
    const Recovery recovery = finishInterruptedReplacement();
    if (!recovery.found)
        return;
    if (recovery.problem.isEmpty())
        note(QStringLiteral("Изменение файлов, прерванное при прошлой работе программы, доведено до конца: %1")
                 .arg(recovery.files.join(QStringLiteral(", "))));
    else
        note(recovery.problem);
}

void removeLeftoverFiles()
{
    if (folderLock().held())
        removeLeftoverTemporaries();
}

void noteFileSpellings()
{
    for (const QString& text : spellingNotes())
        note(text);
}

} // namespace

bool prepareDataFolder()
{
    if (!lockDataFolder())
        return false;
    finishInterruptedCompletion();
    removeLeftoverFiles();
    noteFileSpellings();
    return true;
}

void startConsole()
{
    createForms();
    Form1->makeVisible();
    // The network board the operator left on is on again; the console never waits for it.
    startRememberedNetworkBoard();

    if (startNotes().isEmpty() || !screenShowsBoxes())
        return;
    // Shown once the event loop runs, over the main window.
    QTimer::singleShot(0, [] {
        const QString text = startNotes().join(QStringLiteral("\n\n"));
        startNotes().clear();
        QMessageBox::information(Form1, QStringLiteral("БИРЖА"), text);
    });
}

// How many bids each board would get back, said beside the question.
static QString boardsToRestore(const BoardsState& boards)
{
    return QStringLiteral("Будет восстановлено заявок: на доске продаж — %1, на доске покупок — %2.")
        .arg(boards.bids[static_cast<std::size_t>(Board::Sell)].size())
        .arg(boards.bids[static_cast<std::size_t>(Board::Buy)].size());
}

void offerBoardsBack()
{
    BoardsState offered;
    bool accepted = false;
    guarded([&] {
        const LastRun run = readLastRun();
        if (run.endedNormally || run.boards.empty())
            return;
        offered = run.boards;
        // Putting the boards back loses nothing: it is the answer Enter gives.
        accepted = confirm(QString::fromUtf16(RestoreBoardsQuestion), boardsToRestore(offered), true);
    });
    // The start is recorded only once the question is answered: a run killed while it waits still
    // leaves the crashed run last in the journal, to be offered again.
    std::vector<JournalEvent> events{consoleEvent(EventKind::Started)};
    const std::vector<JournalEvent> outcome = accepted ? restorationEvents(offered) : declinedEvents(offered);
    events.insert(events.end(), outcome.begin(), outcome.end());
    if (accepted) {
        restoreBoards(exchange, offered);
        Form1->redrawBoards();
    }
    // Lost before the next flush, the start leaves the journal as it was: nothing to flush for.
    journal(events, JournalFlush::WithNextLine);
}

void readJournalAhead()
{
    // A question asked at start-up may have had the main window painted already.
    if (const QWindow* window = Form1->windowHandle(); window && window->isExposed())
        QTimer::singleShot(0, qApp, [] { consoleJournal().readAhead(); });
    else
        Form1->installEventFilter(new ReadAfterFirstPaint(Form1));
}

void finishConsole()
{
    consoleJournal().stopReadingAhead();
    destroyForms();
    saveWindowPlaces();
    folderLock().release();
}

} // namespace birzha
