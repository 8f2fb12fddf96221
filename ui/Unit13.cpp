/*
 * Gives the buying window its caption and object name.
 */
#include "Unit13.h"

TForm13* Form13 = nullptr;

TForm13::TForm13() : TForm(QStringLiteral("Купить"))
{
    setObjectName(QStringLiteral("Form13"));
}
