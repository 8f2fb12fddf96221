/*
 * Configures the shared bid acceptance window for a purchase. The base is built from the design
 * first, and only then does the constructor point the label members at the base's labels by role.
 */
#include "ui/windows/Unit13.h"

using namespace birzha;

birzha::LazyForm<TForm13> Form13;

namespace {

BidAcceptanceForm::Design design()
{
    // Buying answers an offer to sell, hence the sale board here. The labels stand in the order of
    // the roles the constructor reads: the third, Label12, is CounterpartyHeading.
    return {.caption = QStringLiteral("Купить"),
            .name = QStringLiteral("Form13"),
            .board = Board::Sell,
            .labels = {{
                {"Label1", QStringLiteral("Купить ресурс у заявителя продажи")},
                {"Label2", QStringLiteral("Номер заявки на продажу")},
                {"Label12", QStringLiteral("Государство-покупатель")},
                {"Label3", QStringLiteral("Покупаем ресурс:")},
                {"Label4", QStringLiteral("№")},
                {"Label5", QStringLiteral("Гос-во-продавец")},
                {"Label11", QStringLiteral("Гос-во покупатель")},
                {"Label6", QStringLiteral("Тип ресурса")},
                {"Label8", QStringLiteral("Кол-во")},
                {"Label7", QStringLiteral("Цена")},
                {"Label9", QStringLiteral("Внимание: ")},
                {"Label10", QStringLiteral("Не забудьте провести покупку через МКЦ и БАНК. ")},
            }},
            .confirm = QStringLiteral("Купить ресурс")};
}

} // namespace

// The label numbers do not follow the roles: Label8 is the quantity column and Label7 the price.
TForm13::TForm13() : BidAcceptanceForm(design())
{
    Label1 = label(Title);
    Label2 = label(NumberHeading);
    Label12 = label(CounterpartyHeading);
    Label3 = label(DisplayHeading);
    Label4 = label(NumberColumn);
    Label5 = label(StateColumn);
    Label11 = label(CounterpartyColumn);
    Label6 = label(ResourceColumn);
    Label8 = label(QuantityColumn);
    Label7 = label(PriceColumn);
    Label9 = label(Attention);
    Label10 = label(Note);
}
