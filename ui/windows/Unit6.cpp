#include "ui/windows/Unit6.h"

using namespace birzha;

birzha::LazyForm<TForm6> Form6;

namespace {

DealKind sale()
{
    return {.formName = "Form6",
            .caption = QStringLiteral("Продать бирже"),
            .sale = true,
            .heading = QStringLiteral("Продажа ресурса бирже"),
            .stateCaption = QStringLiteral("Государство-продавец"),
            .priceCaptionName = "Label8",
            .paymentCaptionName = "Label7",
            .paymentCaption = QStringLiteral("Номер платежного поручения"),
            .bookText = QStringLiteral("Продать")};
}

} // namespace

// The sale window has no creation step: its value labels show their design captions until set.
TForm6::TForm6() : ExchangeDealForm(sale())
{
    Label7 = m_paymentCaption;
    Label8 = m_priceCaption;
}
