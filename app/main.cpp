#include "ui/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    birzha::prepareApplication();
    // The data folder is made ready before any window reads it; a console that must not start ends
    // here without touching anything.
    if (!birzha::lockDataFolder())
        return 1;
    birzha::finishInterruptedCompletion();
    birzha::removeLeftoverFiles();
    birzha::noteFileSpellings();
    birzha::startConsole();
    const int code = QApplication::exec();
    birzha::finishConsole();
    return code;
}
