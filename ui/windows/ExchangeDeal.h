#pragma once

#include "core/exchange/OrderDesk.h"
#include "ui/framework/Forms.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace birzha {

// What tells buying from the exchange apart from selling to it.
struct DealKind
{
    const char* formName;
    QString caption;
    bool sale;                      // the order carries the negated quantity and the sale operation text
    QString heading;                // Label1
    QString stateCaption;           // Label2
    const char* priceCaptionName;   // the label beside the world price
    const char* paymentCaptionName; // the label beside the payment-order field
    QString paymentCaption;
    QString bookText; // BitBtn1
};

// A state buys a resource from the exchange or sells one to it: the window shows the quota and the
// world price of the picked resource, works out the sum as the quantity is typed, refuses a quantity
// above the quota and books the order.
class ExchangeDealForm : public TForm
{
    Q_OBJECT
public:
    explicit ExchangeDealForm(const DealKind& kind);

    QLabel* Label1;       // "Покупка ресурса у биржи" / "Продажа ресурса бирже"
    QLabel* Label2;       // "Государство-покупатель" / "Государство-продавец"
    QComboBox* ComboBox1; // [state]
    QGroupBox* GroupBox1; // "Информация о ресурсе"
    QLabel* Label3;       // "Тип ресурса"
    QComboBox* ComboBox2; // [resource]
    QLabel* Label4;       // "Кол-во"
    QLineEdit* Edit3;     // [quantity]
    QLabel* Label6;       // "Квота"
    QLabel* RzLabel1;     // [quota of the resource]
    QLabel* Label5;       // "Цена"
    QLabel* RzLabel2;     // [sum of the order]
    QLabel* RzLabel3;     // [world price of the resource]
    QLineEdit* Edit4;     // [payment order]
    QPushButton* BitBtn1; // "Купить " / "Продать"
    QPushButton* BitBtn2; // "Отмена"

    // The catalogue index of the resource the picker shows, 0 while its text is no catalogue name.
    int pickedResource() const;

public slots:
    void FormActivate() override;
    // The state list was reread: the window starts afresh with the new list and closes.
    void followStateList();
    void ComboBox2Change();
    void Edit3Change();
    void Edit4Change();
    void BitBtn1Click();
    void BitBtn2Click();

    // Why the quantity cannot be booked, beside its field; and the order that already carries the
    // typed payment-order number, beside that field (a note: the booking is not refused).
    QLabel* quantityReason() const { return m_quantityReason; }
    QLabel* paymentNote() const { return m_paymentNote; }

protected:
    QString mainActionBlocked() const override;

    QLabel* m_priceCaption;
    QLabel* m_paymentCaption;

private:
    void showFigures();
    QString quantityProblem(const QuantityCheck& check) const;

    DealKind m_kind;
    QLabel* m_quantityReason;
    QLabel* m_paymentNote;
    QString m_figuresError; // why the picked resource's figures could not be read, empty when they were
};

} // namespace birzha
