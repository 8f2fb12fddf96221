#pragma once

#include "ui/windows/BidAcceptance.h"

// A state buys from a seller: takes a bid off the sale board.
class TForm13 : public birzha::BidAcceptanceForm
{
    Q_OBJECT
public:
    TForm13();

    QLabel* Label1;  // "Купить ресурс у заявителя продажи"
    QLabel* Label2;  // "Номер заявки на продажу"
    QLabel* Label12; // "Государство-покупатель"
    QLabel* Label3;  // "Покупаем ресурс:"
    QLabel* Label4;  // "№"
    QLabel* Label5;  // "Гос-во-продавец"
    QLabel* Label11; // "Гос-во покупатель"
    QLabel* Label6;  // "Тип ресурса"
    QLabel* Label8;  // "Кол-во"
    QLabel* Label7;  // "Цена"
    QLabel* Label9;  // "Внимание:"
    QLabel* Label10; // "Не забудьте провести покупку через МКЦ и БАНК."
};

extern birzha::LazyForm<TForm13> Form13;
