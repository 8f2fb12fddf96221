/*
 * Sets up the resource editor on the quotas table; Form10 starts null.
 */
#include "Unit10.h"

TForm10* Form10 = nullptr;

TForm10::TForm10() : ResourceEditorForm(QStringLiteral("Квоты на ресурс"), birzha::TableKind::Quotas)
{
    setObjectName(QStringLiteral("Form10"));
}
