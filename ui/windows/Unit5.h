#pragma once

#include "ui/windows/ExchangeDeal.h"

// Buying a resource from the exchange.
class TForm5 : public birzha::ExchangeDealForm
{
    Q_OBJECT
public:
    TForm5();

    QLabel* Label7; // "мир.цена"
    QLabel* Label9; // "Номер платежки"

public slots:
    void FormCreate();
};

extern birzha::LazyForm<TForm5> Form5;
