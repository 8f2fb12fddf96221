#pragma once

#include "ui/Forms.h"
#include "ui/TextGrid.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// The slot of the order book last looked up with "принять"; 0 while nothing is looked up.
extern std::int32_t lookedUpOrder;

// Settles one booked order: completes it (the world price of its resource moves) or deletes it,
// as the booked-orders window chose in orderAction.
class TForm16 : public TForm
{
    Q_OBJECT
public:
    TForm16();

    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    birzha::TextGrid* StringGrid1;
    QLabel* Label2;
    QPushButton* BitBtn1;
    QPushButton* Button3;
    QPushButton* Button2;

public slots:
    void FormActivate() override;
    void Button1Click();
    void BitBtn1Click();
    void Button3Click();
    void Button2Click();

private:
    void requireLookedUp() const;
    void finish(const QString& note);
};

extern birzha::LazyForm<TForm16> Form16;
