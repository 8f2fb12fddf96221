/*
 * Captions and names the world prices window; Form7 starts null.
 */
#include "Unit7.h"

TForm7* Form7 = nullptr;

TForm7::TForm7() : TForm(QStringLiteral("Мировые цены"))
{
    setObjectName(QStringLiteral("Form7"));
}
