/*
 * Ties the shared bid entry form to the sale board.
 */
#include "ui/windows/Unit4.h"

birzha::LazyForm<TForm4> Form4;

TForm4::TForm4() : BidEntryForm(QStringLiteral("Заявка на продажу"), QStringLiteral("Form4"), birzha::Board::Sell) {}
