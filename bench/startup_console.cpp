// The console's start-up for the start-up benchmark: the same steps as app/main.cpp (all windows
// created hidden, the main window made visible and activated once, which reads the data files and
// fills the boards), then the program ends instead of waiting for the operator.

#include "ui/FormRegistry.h"
#include "ui/Forms.h"
#include "core/NumberText.h"
#include "bench/QuitOnActivation.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    birzha::setDecimalSeparator(QLocale::system().decimalPoint().at(0));

    birzha::createForms();
    QuitOnActivation quit(Form1);
    Form1->makeVisible();
    const int code = QApplication::exec();
    birzha::destroyForms();
    return code;
}
