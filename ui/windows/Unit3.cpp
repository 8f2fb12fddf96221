/*
 * Ties the shared bid entry form to the purchase board.
 */
#include "ui/windows/Unit3.h"

birzha::LazyForm<TForm3> Form3;

TForm3::TForm3() : BidEntryForm(QStringLiteral("Заявка на покупку"), QStringLiteral("Form3"), birzha::Board::Buy) {}
