#include "ui/Unit6.h"

using namespace birzha;

birzha::LazyForm<TForm6> Form6;

namespace {

DealKind sale()
{
    return {"Form6",
            QStringLiteral("Продать бирже"),
            true,
            QStringLiteral("Продажа ресурса бирже"),
            QStringLiteral("Государство-продавец"),
            "Label8",
            "Label7",
            QStringLiteral("Номер платежного поручения"),
            QStringLiteral("Продать")};
}

} // namespace

// The sale window has no creation step: its value labels show their design captions until set.
TForm6::TForm6() : ExchangeDealForm(sale())
{
    Label7 = m_paymentCaption;
    Label8 = m_priceCaption;
}
