#include "ui/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    birzha::prepareApplication();
    birzha::startConsole();
    birzha::offerBoardsBack();
    const int code = QApplication::exec();
    birzha::finishConsole();
    return code;
}
