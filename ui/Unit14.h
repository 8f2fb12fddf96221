#pragma once

#include "ui/BidAcceptance.h"

// A state sells to a buyer: takes a bid off the purchase board.
class TForm14 : public birzha::BidAcceptanceForm
{
    Q_OBJECT
public:
    TForm14();

    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label12;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label2;
    QLabel* Label7;
    QLabel* Label9;
    QLabel* Label8;
    QLabel* Label11;
    QLabel* Label10;
};

extern birzha::LazyForm<TForm14> Form14;
