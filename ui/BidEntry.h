#pragma once

#include "core/Exchange.h"
#include "ui/Forms.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QComboBox;
class QRadioButton;

namespace birzha {

// The bid-entry window shared by "Заявка на покупку" and "Заявка на продажу": the operator picks the
// state and the resource, types the quantity and one of the two prices, has the other price and the
// bid preview computed, and posts the preview as the next bid of the window's board.
class BidEntryForm : public TForm
{
    Q_OBJECT
public:
    QLabel* Label4;
    QComboBox* ComboBox1;
    QLabel* Label3;
    QComboBox* ComboBox2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* Button3;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QPushButton* Button1;
    QPushButton* Button2;

    Board board() const { return m_board; }

public slots:
    void FormActivate() override;
    void RadioButton1Click();
    void RadioButton2Click();
    void Button3Click();
    void Button1Click();
    void Button2Click();

protected:
    BidEntryForm(const QString& caption, const QString& name, Board board);

private:
    void setPriceMode(bool wholeLot);

    Board m_board;
};

} // namespace birzha
