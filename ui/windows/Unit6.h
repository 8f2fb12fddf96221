#pragma once

#include "ui/windows/ExchangeDeal.h"

// Selling a resource to the exchange.
class TForm6 : public birzha::ExchangeDealForm
{
    Q_OBJECT
public:
    TForm6();

    QLabel* Label7; // "Номер платежного поручения"
    QLabel* Label8; // "мир.цена"
};

extern birzha::LazyForm<TForm6> Form6;
