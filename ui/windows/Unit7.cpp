/*
 * Shows world prices through the shared resource values form.
 */
#include "ui/windows/Unit7.h"

#include <QPushButton>

birzha::LazyForm<TForm7> Form7;

TForm7::TForm7() : ResourceValuesForm(QStringLiteral("Мировые цены"), birzha::TableKind::WorldPrices, true)
{
    setObjectName(QStringLiteral("Form7"));
    // Button1 is inherited, already built by the base constructor.
    setMainAction(Button1);
}
