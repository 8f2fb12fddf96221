// A diagnostic beside the start-up benchmark: the main window made directly, without the program's
// start-up routine (no window registry). The difference to startup_console is what that routine adds
// to the main window; the other sixteen windows are made at their first use in both.

#include "bench/QuitOnActivation.h"
#include "core/NumberText.h"
#include "ui/Forms.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    birzha::setDecimalSeparator(QLocale::system().decimalPoint().at(0));

    exchange = birzha::Exchange{};
    Form1 = new TForm1;
    QuitOnActivation quit(Form1);
    Form1->makeVisible();
    const int code = QApplication::exec();
    delete Form1;
    Form1 = nullptr;
    return code;
}
