/*
 * Supplies name, caption and fixed frame; the base does the rest.
 */
#include "ui/windows/Unit8.h"

birzha::LazyForm<TForm8> Form8;

TForm8::TForm8()
    : SummaryTableForm(QStringLiteral("Form8"), QStringLiteral("Сводная таблица по покупкам"), Frame::FixedDialog)
{
}
