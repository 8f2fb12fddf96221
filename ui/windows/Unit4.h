#pragma once

#include "ui/windows/BidEntry.h"

// A new bid to sell: posts to the sale board.
class TForm4 : public birzha::BidEntryForm
{
    Q_OBJECT
public:
    TForm4();
};

extern birzha::LazyForm<TForm4> Form4;
