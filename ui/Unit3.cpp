/*
 * Sets up the bid entry form for the purchase board.
 */
#include "Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() : BidEntryForm(QStringLiteral("Заявка на покупку"), QStringLiteral("Form3"), birzha::Board::Buy) {}
