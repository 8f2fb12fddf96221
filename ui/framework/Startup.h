#pragma once

// The console's start-up and end, shared by the program (app/main.cpp) and the start-up benchmark,
// so that the benchmark measures exactly what the program does.

#include <QString>
#include <QStringList>

namespace birzha {

// What the command line asks for: birzha [--user-folder] [FOLDER], --help, --version.
struct CommandLine
{
    enum Action { Run, Help, Version, DataFiles, Refuse };
    Action action = Run;
    QString folder;          // FOLDER as given; empty: the current folder
    bool userFolder = false; // --user-folder: the per-user data folder (the menu entry starts so)
    QString complaint;       // for Refuse: what is wrong, in one line
};

// The arguments after the program name, decoded from the system's encoding.
QStringList commandLineArguments(int argc, char* argv[]);
// Reads the arguments; a FOLDER that does not exist or is not a folder is refused here, before the
// window system is touched, so that a wrong command line never opens a window.
CommandLine parseCommandLine(const QStringList& arguments);
// Answers --help and --version on standard output and a refusal on standard error, the way GNU
// programs do; returns the exit code (0, or 2 for a refused command line).
int answerCommandLine(const CommandLine& line);
// The text of --help.
QString helpText();
// The console's version, as --version prints it after the program's name.
QString consoleVersion();

// The per-user data folder (~/.local/share/birzha unless XDG_DATA_HOME says otherwise).
QString userDataFolder();
// The sample data beside the program: share/birzha/sample of the installation, or its copy in the
// build tree when the program runs from there.
QString sampleDataFolder();
// Makes the folder when missing and, when it holds none of the five data files, copies the sample
// files into it (each written whole under a temporary name, then renamed). Throws Error.
void seedDataFolder(const QString& folder, const QString& samples);
// Makes the folder the command line names the current directory: FOLDER, or the per-user data
// folder (made and seeded at its first start); without either the current folder stays. A failure
// is said on standard error and through the error sink (a message box), and returns false.
bool enterWorkFolder(const CommandLine& line);

// Names the application and reads the system's decimal separator, once, before any window.
void prepareApplication();

// Makes the data folder (the current directory) ready before the windows are made: takes it for
// this console, finishes a change of several files (an order completion) that a crash interrupted,
// removes the temporary files of interrupted writes (only with the folder taken), and says which file
// is used for a data name written in several spellings. Each step says what it found: a refusal on
// the error output and in a message box, a note in a message box once the main window is up (on the
// error output alone where no screen shows boxes). Returns false when another console holds the
// folder: the reason has been said and the program ends without touching anything.
bool prepareDataFolder();

// Creates the windows (the main window; the others at their first use) and makes the main window
// visible; the event loop then activates it. The notes of the steps above are shown then.
void startConsole();
// Offers back the bids of a run that did not end normally, then records this run's start in the
// operations journal. Runs once, after startConsole.
void offerBoardsBack();
// The question asked when the last run ended without "Выход" and left bids on the boards.
inline constexpr char16_t RestoreBoardsQuestion[] =
    u"Программа была завершена аварийно. Восстановить заявки на досках?";
// From the moment the main window is first painted, reads the game's history on a thread of its own
// (`JournalFollower::readAhead`): the journal window, the summary and the projector board never read it
// themselves, and a window opened before the reading ends shows what has been read so far. Runs once, after
// offerBoardsBack.
void readJournalAhead();
// Stops a reading ahead, destroys the windows after the event loop has ended and gives the data folder free.
void finishConsole();

} // namespace birzha
