#pragma once

#include "ui/Forms.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// Withdrawal of a bid from the board that the main window chose in withdrawSide.
class TForm2 : public TForm
{
    Q_OBJECT
public:
    TForm2();

    QLabel* Label1;
    QLabel* Label8;
    QLabel* Label7;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QLabel* Label6;
    QLabel* Label2;
    QLabel* Label9;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* Edit2;
    QLineEdit* Edit6;
    QLineEdit* Edit3;
    QLineEdit* Edit5;
    QLineEdit* Edit4;
    QPushButton* Button2;
    QPushButton* Button3;

    // The bid last looked up; 0 until a lookup after the last activation.
    std::int32_t lookedUpBid = 0;

public slots:
    void FormActivate() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();
};

extern birzha::LazyForm<TForm2> Form2;
