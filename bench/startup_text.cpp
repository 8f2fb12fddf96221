// A diagnostic beside the start-up benchmark: the bare program's one window showing one line of
// text. The empty window of the floor never loads a font; any window with text pays the font
// set-up once, and this shows how much of the console's start-up that is.

#include "bench/QuitOnActivation.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Продажа"));
    window.setWindowTitle(QStringLiteral("Qt"));
    return showUntilActive(window);
}
