// A diagnostic beside the start-up benchmark: the console's start-up with the main window alone,
// the other sixteen windows not created. The difference to startup_console is what the hidden
// windows cost at start-up, and so what building their contents on first use could save.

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
