/*
 * Sets up the resource editor on the world prices; Form12 starts null.
 */
#include "Unit12.h"

TForm12* Form12 = nullptr;

TForm12::TForm12() : ResourceEditorForm(QStringLiteral("Изменить цены"), birzha::TableKind::WorldPrices)
{
    setObjectName(QStringLiteral("Form12"));
}
