/*
 * Configures the same bid acceptance window for a sale, with its own texts and label names. The
 * constructor then ties each label member to the role it plays in the base.
 */
#include "ui/windows/Unit14.h"

using namespace birzha;

birzha::LazyForm<TForm14> Form14;

namespace {

BidAcceptanceForm::Design design()
{
    // Selling answers a bid to buy, hence the purchase board. Keep an entry's place when editing
    // its text: the second, Label3, matches NumberHeading below.
    return {.caption = QStringLiteral("Продать"),
            .name = QStringLiteral("Form14"),
            .board = Board::Buy,
            .labels = {{
                {"Label1", QStringLiteral("Продать ресурс заявителю покупки")},
                {"Label3", QStringLiteral("Номер заявки на покупку")},
                {"Label12", QStringLiteral("Государство-продавец")},
                {"Label4", QStringLiteral("Продаем ресурс:")},
                {"Label5", QStringLiteral("№")},
                {"Label6", QStringLiteral("Гос-во-покупатель")},
                {"Label2", QStringLiteral("Гос-во продавец")},
                {"Label7", QStringLiteral("Тип ресурса")},
                {"Label9", QStringLiteral("Кол-во")},
                {"Label8", QStringLiteral("Цена")},
                {"Label11", QStringLiteral("Внимание: ")},
                {"Label10", QStringLiteral("Не забудьте провести продажу через МКЦ и БАНК. ")},
            }},
            .confirm = QStringLiteral("Продать ресурс")};
}

} // namespace

// The numbering differs from Form13, so these lines cannot be copied across: Label3 is
// NumberHeading here but DisplayHeading there.
TForm14::TForm14() : BidAcceptanceForm(design())
{
    Label1 = label(Title);
    Label3 = label(NumberHeading);
    Label12 = label(CounterpartyHeading);
    Label4 = label(DisplayHeading);
    Label5 = label(NumberColumn);
    Label6 = label(StateColumn);
    Label2 = label(CounterpartyColumn);
    Label7 = label(ResourceColumn);
    Label9 = label(QuantityColumn);
    Label8 = label(PriceColumn);
    Label11 = label(Attention);
    Label10 = label(Note);
}
