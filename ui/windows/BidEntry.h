#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"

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
    QLabel* Label4;             // "Государство"
    QComboBox* ComboBox1;       // [state]
    QLabel* Label3;             // "Тип ресурса"
    QComboBox* ComboBox2;       // [resource]
    QRadioButton* RadioButton1; // "Цена за все"
    QRadioButton* RadioButton2; // "Цена за ед."
    QLineEdit* Edit5;           // [price of the whole lot]
    QLineEdit* Edit6;           // [price of one unit]
    QLabel* Label2;             // "Количество"
    QLineEdit* Edit1;           // [quantity]
    QPushButton* Button3;       // "Принять количество и цену"
    QLabel* Label5;             // "Тип ресурса"
    QLabel* Label6;             // "Количество"
    QLabel* Label7;             // "Цена"
    QLineEdit* Edit2;           // [preview: resource]
    QLineEdit* Edit3;           // [preview: quantity]
    QLineEdit* Edit4;           // [preview: price of the lot]
    QPushButton* Button1;       // "Принять"
    QPushButton* Button2;       // "Отменить"

    Board board() const { return m_board; }
    // The picked resource's world price and the best bid for it on each board, so that the operator
    // prices the bid without leaving the window; empty while no resource is picked.
    QLabel* resourceInfo() const { return m_resourceInfo; }

public slots:
    void FormActivate() override;
    // The state list was reread: the window starts afresh with the new list and closes.
    void followStateList();
    void ComboBox2Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void Button3Click();
    void Button1Click();
    void Button2Click();
    // The quantity, as typed and as the preview holds it, is checked as it changes.
    void checkQuantities();

protected:
    BidEntryForm(const QString& caption, const QString& name, Board board);
    QString mainActionBlocked() const override;

private:
    void setPriceMode(bool wholeLot);
    // Why the bid cannot be posted as the window shows it (no state of the list, no resource of the
    // catalogue in the preview); empty when it can.
    QString bidProblem() const;

    Board m_board;
    QLabel* m_resourceInfo;
    QLabel* m_quantityReason; // beside Edit1
    QLabel* m_previewReason;  // beside Edit3
};

} // namespace birzha
