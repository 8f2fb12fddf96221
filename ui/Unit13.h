#pragma once

#include "ui/BidAcceptance.h"

// A state buys from a seller: takes a bid off the sale board.
class TForm13 : public birzha::BidAcceptanceForm
{
    Q_OBJECT
public:
    TForm13();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label12;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label11;
    QLabel* Label6;
    QLabel* Label8;
    QLabel* Label7;
    QLabel* Label9;
    QLabel* Label10;
};

extern birzha::LazyForm<TForm13> Form13;
