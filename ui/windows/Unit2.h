#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// Withdrawal of a bid from the board the window is opened for.
class TForm2 : public TForm
{
    Q_OBJECT
public:
    TForm2();

    QLabel* Label1;       // "Номер заявки"
    QLabel* Label8;       // "на продажу"
    QLabel* Label7;       // "на покупку"
    QLineEdit* Edit1;     // [number of the bid to withdraw]
    QPushButton* Button1; // "Принять номер заявки"
    QLabel* Label6;       // "Заявка для снятия с торгов"
    QLabel* Label2;       // "Номер"
    QLabel* Label9;       // "Государство"
    QLabel* Label3;       // "Тип ресурса"
    QLabel* Label4;       // "Кол-во"
    QLabel* Label5;       // "Цена"
    QLineEdit* Edit2;     // [№]
    QLineEdit* Edit6;     // [state]
    QLineEdit* Edit3;     // [resource]
    QLineEdit* Edit5;     // [quantity]
    QLineEdit* Edit4;     // [price]
    QPushButton* Button2; // "Cнять заявку"
    QPushButton* Button3; // "Отменить"

    // The bid last looked up; 0 until a lookup after the last activation.
    std::int32_t lookedUpBid = 0;

    // Opens the window for withdrawing from the board (the main window's two "Снять с торгов").
    void openFor(birzha::Board board);
    birzha::Board board() const { return m_board; }

public slots:
    void FormActivate() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    birzha::Board m_board = birzha::Board::Sell;
};

extern birzha::LazyForm<TForm2> Form2;
