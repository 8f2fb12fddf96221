/*
 * Differs from Form8 in name, caption and its sizeable frame.
 */
#include "ui/windows/Unit9.h"

birzha::LazyForm<TForm9> Form9;

TForm9::TForm9()
    : SummaryTableForm(QStringLiteral("Form9"), QStringLiteral("Сводная таблица по операциям"), Frame::Sizeable)
{
}
