/*
 * Creates the window with an empty caption and names it Form16.
 */
#include "Unit16.h"

TForm16* Form16 = nullptr;

TForm16::TForm16() : TForm(QString())
{
    setObjectName(QStringLiteral("Form16"));
}
