/*
 * Captions and names the window that withdraws bids from trading.
 */
#include "Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() : TForm(QStringLiteral("Снять с торгов"))
{
    setObjectName(QStringLiteral("Form2"));
}
