#pragma once

#include "ui/windows/BidAcceptance.h"

// A state sells to a buyer: takes a bid off the purchase board.
class TForm14 : public birzha::BidAcceptanceForm
{
    Q_OBJECT
public:
    TForm14();

    QLabel* Label1;  // "Продать ресурс заявителю покупки"
    QLabel* Label3;  // "Номер заявки на покупку"
    QLabel* Label12; // "Государство-продавец"
    QLabel* Label4;  // "Продаем ресурс:"
    QLabel* Label5;  // "№"
    QLabel* Label6;  // "Гос-во-покупатель"
    QLabel* Label2;  // "Гос-во продавец"
    QLabel* Label7;  // "Тип ресурса"
    QLabel* Label9;  // "Кол-во"
    QLabel* Label8;  // "Цена"
    QLabel* Label11; // "Внимание:"
    QLabel* Label10; // "Не забудьте провести продажу через МКЦ и БАНК."
};

extern birzha::LazyForm<TForm14> Form14;
