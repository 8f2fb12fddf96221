#include "ui/FormRegistry.h"
#include "ui/Forms.h"
#include "core/NumberText.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    // Number text follows the system's decimal separator, read once here and never changed.
    birzha::setDecimalSeparator(QLocale::system().decimalPoint().at(0));

    birzha::createForms();
    Form1->makeVisible();
    const int code = QApplication::exec();
    birzha::destroyForms();
    return code;
}
