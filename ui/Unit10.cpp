#include "Unit10.h"

TForm10* Form10 = nullptr;

TForm10::TForm10() : TForm(QStringLiteral("Квоты на ресурс"))
{
    setObjectName(QStringLiteral("Form10"));
}
