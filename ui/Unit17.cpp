/*
 * Captions and names the window for setting up the state list.
 */
#include "Unit17.h"

TForm17* Form17 = nullptr;

TForm17::TForm17() : TForm(QStringLiteral("Настройка списка государств"))
{
    setObjectName(QStringLiteral("Form17"));
}
