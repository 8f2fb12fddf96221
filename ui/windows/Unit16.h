#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"
#include "ui/framework/TextGrid.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// Settles one booked order: completes it (the world price of its resource moves) or deletes it, as
// the booked-orders window chose when it opened this one.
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

    // The slot of the order book last looked up with "принять"; 0 while nothing is looked up.
    std::int32_t lookedUpOrder = 0;

    // Opens the window to complete or delete an order, the number field starting with number (the
    // order selected in the booked-orders list, or empty).
    void openFor(birzha::OrderAction action, const QString& number);
    birzha::OrderAction action() const { return m_action; }

public slots:
    void FormActivate() override;
    void Button1Click();
    void BitBtn1Click();
    void Button3Click();
    void Button2Click();
    void Edit1Change();

private:
    void requireLookedUp() const;
    void clearPreview();
    bool confirmAction(const QString& question) const;
    void finish(const QString& note);

    // 0 until the window is first opened for an action: then it shows neither action button.
    birzha::OrderAction m_action = birzha::OrderAction{};
    QString m_number;
};

extern birzha::LazyForm<TForm16> Form16;
