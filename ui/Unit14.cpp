/*
 * Gives the selling window its caption and object name.
 */
#include "Unit14.h"

TForm14* Form14 = nullptr;

TForm14::TForm14() : TForm(QStringLiteral("Продать"))
{
    setObjectName(QStringLiteral("Form14"));
}
