#include "Unit9.h"

TForm9* Form9 = nullptr;

TForm9::TForm9() : SummaryTableForm(QStringLiteral("Сводная таблица по операциям"), Frame::Sizeable)
{
    setObjectName(QStringLiteral("Form9"));
}
