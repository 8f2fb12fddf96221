/*
 * Makes the summary table for purchases, as a dialog of fixed size.
 */
#include "ui/Unit8.h"

birzha::LazyForm<TForm8> Form8;

TForm8::TForm8() : SummaryTableForm(QStringLiteral("Сводная таблица по покупкам"), Frame::FixedDialog)
{
    setObjectName(QStringLiteral("Form8"));
}
