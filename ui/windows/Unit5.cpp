/*
 * Describes a purchase from the exchange as a DealKind, hands it to the shared deal form, then
 * blanks the fields that form has built.
 */
#include "ui/windows/Unit5.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace birzha;

birzha::LazyForm<TForm5> Form5;

namespace {

DealKind purchase()
{
    return {.formName = "Form5",
            .caption = QStringLiteral("Купить у биржи"),
            .sale = false,
            .heading = QStringLiteral("Покупка ресурса у биржи"),
            .stateCaption = QStringLiteral("Государство-покупатель"),
            .priceCaptionName = "Label7",
            .paymentCaptionName = "Label9",
            .paymentCaption = QStringLiteral("Номер платежки"),
            .bookText = QStringLiteral("Купить ")};
}

} // namespace

TForm5::TForm5() : ExchangeDealForm(purchase())
{
    // Both labels belong to the base form, which exists by now; these are second names for them.
    Label7 = m_priceCaption;
    Label9 = m_paymentCaption;
    guarded([this] { FormCreate(); });
}

// The purchase window starts blank; only the quota label keeps its design caption until a resource
// is picked.
void TForm5::FormCreate()
{
    // Index -1 selects nothing, so neither picker starts on its first entry.
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    RzLabel2->clear();
    RzLabel3->clear();
    Edit3->clear();
    Edit4->clear();
}
