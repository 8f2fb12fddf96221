#include "Unit6.h"

TForm6* Form6 = nullptr;

TForm6::TForm6() : TForm(QStringLiteral("Продать бирже"))
{
    setObjectName(QStringLiteral("Form6"));
}
