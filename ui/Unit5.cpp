/*
 * Captions and names the window for buying from the exchange.
 */
#include "Unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5() : TForm(QStringLiteral("Купить у биржи"))
{
    setObjectName(QStringLiteral("Form5"));
}
