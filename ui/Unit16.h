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

    QLabel* Label3;                // "Завершение заказа"
    QLabel* Label4;                // "Удаление заказа"
    QLabel* Label1;                // "Номер заказа"
    QLineEdit* Edit1;              // [order number]
    QPushButton* Button1;          // "принять"
    birzha::TextGrid* StringGrid1; // [the order looked up]
    QLabel* Label2; // "Убедитесь, что участник игры оплатил заказ в банке ..."
    QPushButton* BitBtn1; // "Завершить заказ"
    QPushButton* Button3; // "Удалить заказ"
    QPushButton* Button2; // "отмена"

public slots:
    void FormActivate() override;
    void Button1Click();
    void BitBtn1Click();
    void Button3Click();
    void Button2Click();

private:
    void requireLookedUp() const;
    bool confirmAction(const QString& question) const;
    void finish(const QString& note);
};

extern birzha::LazyForm<TForm16> Form16;
