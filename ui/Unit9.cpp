/*
 * Sets the form's title, sizeable frame and object name at construction.
 */
#include "ui/Unit9.h"

birzha::LazyForm<TForm9> Form9;

TForm9::TForm9() : SummaryTableForm(QStringLiteral("Сводная таблица по операциям"), Frame::Sizeable)
{
    setObjectName(QStringLiteral("Form9"));
}
