#include "ui/framework/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The command line is answered before the window system is touched: --help, --version and a
    // wrong folder need no display and never open a window.
    const birzha::CommandLine line = birzha::parseCommandLine(birzha::commandLineArguments(argc, argv));
    if (line.action != birzha::CommandLine::Run)
        return birzha::answerCommandLine(line);

    QApplication app(argc, argv);
    birzha::prepareApplication();
    if (!birzha::enterWorkFolder(line))
        return 1;
    // The data folder is made ready before any window reads it; a console that must not start ends
    // here without touching anything.
    if (!birzha::prepareDataFolder())
        return 1;
    birzha::startConsole();
    birzha::offerBoardsBack();
    birzha::readJournalAhead();
    const int code = QApplication::exec();
    birzha::finishConsole();
    return code;
}
