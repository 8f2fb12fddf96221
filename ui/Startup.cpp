#include "ui/Startup.h"

#include "core/NumberText.h"
#include "ui/FormRegistry.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLocale>

namespace birzha {

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("БИРЖА"));
    // Number text follows the system's decimal separator, read once here and never changed.
    setDecimalSeparator(QLocale::system().decimalPoint().at(0));
}

void startConsole()
{
    createForms();
    Form1->makeVisible();
}

void finishConsole()
{
    destroyForms();
}

} // namespace birzha
