/*
 * Sets up the bid entry form for the sale board.
 */
#include "Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : BidEntryForm(QStringLiteral("Заявка на продажу"), QStringLiteral("Form4"), birzha::Board::Sell) {}
