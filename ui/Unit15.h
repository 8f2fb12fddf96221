#pragma once

#include "ui/Forms.h"
#include "ui/TextGrid.h"

class QLabel;
class QPushButton;

// The orders booked with the exchange that are still open; the place from which an order is
// completed or deleted.
class TForm15 : public TForm
{
    Q_OBJECT
public:
    TForm15();

    birzha::TextGrid* StringGrid1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* Button1;
    QLabel* Label1; // what the order window did last: which order, and which price moved from what to what

    // Shows what was done to an order until the window closes or another action starts.
    void showNote(const QString& note);

public slots:
    void FormActivate() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();

protected:
    void hideEvent(QHideEvent* event) override;
};

extern birzha::LazyForm<TForm15> Form15;
