// The console's start-up for the start-up benchmark: the program's own start-up routine (the data
// folder made ready, the main window made visible and activated once, which reads the data files and
// fills the boards, and the start recorded in the operations journal), then the program ends instead
// of waiting for the operator. A question about boards left by a crash is answered "Да" at once.

#include "bench/QuitOnActivation.h"
#include "ui/framework/Forms.h"
#include "ui/framework/Startup.h"
#include "ui/windows/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    birzha::prepareApplication();
    if (!birzha::prepareDataFolder())
        return 1;
    // The watch is set on the main window before the event loop runs, so its first activation is seen.
    birzha::setConfirmSink([](const QString&, const QString&) { return true; });
    birzha::startConsole();
    QuitOnActivation quit(Form1);
    birzha::offerBoardsBack();
    const int code = QApplication::exec();
    birzha::finishConsole();
    return code;
}
