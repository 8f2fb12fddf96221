#include "Unit12.h"

TForm12* Form12 = nullptr;

TForm12::TForm12() : TForm(QStringLiteral("Изменить цены"))
{
    setObjectName(QStringLiteral("Form12"));
}
