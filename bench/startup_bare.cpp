// The floor of the start-up benchmark: a bare Qt Widgets program that shows one empty window,
// waits until it is activated, and ends.

#include "bench/QuitOnActivation.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt"));
    return showUntilActive(window);
}
