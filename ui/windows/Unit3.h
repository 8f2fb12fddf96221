#pragma once

#include "ui/windows/BidEntry.h"

// A new bid to buy: posts to the purchase board.
class TForm3 : public birzha::BidEntryForm
{
    Q_OBJECT
public:
    TForm3();
};

extern birzha::LazyForm<TForm3> Form3;
