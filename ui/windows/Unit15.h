#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"
#include "ui/framework/TextGrid.h"

#include <vector>

class QLabel;
class QPushButton;

// The orders booked with the exchange that are still open; the place from which an order is
// completed or deleted.
class TForm15 : public TForm
{
    Q_OBJECT
public:
    TForm15();

    birzha::TextGrid* StringGrid1; // [the open orders]
    QPushButton* BitBtn1;          // "Завершить заказ"
    QPushButton* BitBtn2;          // "Удалить заказ"
    QPushButton* Button1;          // "закрыть"

    // The number of the order on the selected row, empty when no row with an order is selected.
    QString selectedOrderNumber() const;
    QLabel* Label1; // [what the order window did last: the order, and the price that moved]

    // Shows what was done to an order until the window closes or another action starts.
    void showNote(const QString& note);

public slots:
    void FormActivate() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<birzha::zak> m_shown; // the orders the list's rows show, from its first row
};

extern birzha::LazyForm<TForm15> Form15;
