/*
 * Sets the shared resource editor to work on the quota table.
 */
#include "ui/windows/Unit10.h"

birzha::LazyForm<TForm10> Form10;

TForm10::TForm10() : ResourceEditorForm(QStringLiteral("Квоты на ресурс"), birzha::TableKind::Quotas)
{
    setObjectName(QStringLiteral("Form10"));
}
