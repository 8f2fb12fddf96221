#include "Unit8.h"

TForm8* Form8 = nullptr;

TForm8::TForm8() : TForm(QStringLiteral("Сводная таблица по покупкам"))
{
    setObjectName(QStringLiteral("Form8"));
}
