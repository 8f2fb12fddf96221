#include "Unit15.h"

TForm15* Form15 = nullptr;

TForm15::TForm15() : TForm(QStringLiteral("Забронированные заказы"))
{
    setObjectName(QStringLiteral("Form15"));
}
