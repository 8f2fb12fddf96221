/*
 * Sets the shared resource editor to work on the world price table.
 */
#include "ui/windows/Unit12.h"

birzha::LazyForm<TForm12> Form12;

TForm12::TForm12() : ResourceEditorForm(QStringLiteral("Изменить цены"), birzha::TableKind::WorldPrices)
{
    setObjectName(QStringLiteral("Form12"));
}
