#include "Unit9.h"

TForm9* Form9 = nullptr;

TForm9::TForm9() : TForm(QStringLiteral("Сводная таблица по операциям"))
{
    setObjectName(QStringLiteral("Form9"));
}
