#include "Unit8.h"

TForm8* Form8 = nullptr;

TForm8::TForm8() : SummaryTableForm(QStringLiteral("Сводная таблица по покупкам"), Frame::FixedDialog)
{
    setObjectName(QStringLiteral("Form8"));
}
