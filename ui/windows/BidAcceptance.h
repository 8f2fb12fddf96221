#pragma once

#include "core/exchange/Exchange.h"
#include "ui/framework/Forms.h"

#include <array>
#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace birzha {

// The bid-acceptance window shared by "Купить" and "Продать": the operator looks a bid of the
// window's board up by number, notes the state that takes it up, and takes the bid off the board.
// The two windows label the same roles differently, under different control names.
class BidAcceptanceForm : public TForm
{
    Q_OBJECT
public:
    // The labels of the window, by what they say.
    enum Role {
        Title,
        NumberHeading,
        CounterpartyHeading,
        DisplayHeading,
        NumberColumn,
        StateColumn,
        CounterpartyColumn,
        ResourceColumn,
        QuantityColumn,
        PriceColumn,
        Attention,
        Note,
        RoleCount
    };
    struct Caption
    {
        const char* name; // the label's control name
        QString text;
    };
    struct Design
    {
        QString caption;
        QString name;
        Board board;
        std::array<Caption, RoleCount> labels;
        QString confirm; // caption of BitBtn1
    };

    QLineEdit* Edit1;     // [number of the bid to take up]
    QPushButton* Button1; // "Принять номер заявки"
    QComboBox* ComboBox1; // [the state taking the bid up]
    QLineEdit* Edit2;     // [№]
    QLineEdit* Edit3;     // [the bid's state]
    QLineEdit* Edit7;     // [the state taking it up]
    QLineEdit* Edit4;     // [resource]
    QLineEdit* Edit5;     // [quantity]
    QLineEdit* Edit6;     // [price]
    QFrame* Panel1;       // [frame of "Внимание:" and the note]
    QPushButton* BitBtn1; // "Купить ресурс" / "Продать ресурс"
    QPushButton* BitBtn2; // "Отменить"

    // The bid last looked up; 0 until a lookup after the last activation.
    std::int32_t lookedUpBid = 0;

    Board board() const { return m_board; }
    QLabel* label(Role role) const { return m_labels[role]; }

public slots:
    void FormActivate() override;
    void Button1Click();
    void ComboBox1Change();
    void Edit7Change();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    explicit BidAcceptanceForm(const Design& design);
    QString mainActionBlocked() const override;

private:
    // Why the state shown beside the bid cannot take it up; empty when it is a state of the list.
    QString counterpartyProblem() const;

    Board m_board;
    std::array<QLabel*, RoleCount> m_labels{};
};

} // namespace birzha
