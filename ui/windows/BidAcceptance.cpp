#include "ui/windows/BidAcceptance.h"

#include "core/exchange/Bids.h"
#include "core/exchange/StateList.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/BidLookup.h"
#include "ui/windows/Unit1.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace birzha {

BidAcceptanceForm::BidAcceptanceForm(const Design& design) : TForm(design.caption), m_board(design.board)
{
    setObjectName(design.name);
    setFrame(Frame::FixedDialog);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);

    const auto looks = [](Role role) -> Look {
        switch (role) {
        case Title:
            return {.color = Navy, .bold = true, .grow = 3};
        case DisplayHeading:
            return {.color = Maroon, .bold = true, .grow = 1};
        case Attention:
            return {.color = Red, .bold = true};
        case Note:
            return {.color = Navy};
        default:
            return {};
        }
    };
    for (int role = 0; role < RoleCount; ++role) {
        const Caption& caption = design.labels[role];
        QWidget* parent = role == Attention || role == Note ? Panel1 : static_cast<QWidget*>(this);
        m_labels[role] = makeLabel(parent, caption.name, caption.text, looks(Role(role)));
    }
    m_labels[Note]->setWordWrap(true);

    Edit1 = makeEdit(this, "Edit1");
    Button1 = makeButton(this, "Button1", QStringLiteral("Принять номер заявки"));
    ComboBox1 = makeCombo(this, "ComboBox1");
    // The field beside the bid shows the state a typed name stands for; a completion inside the box
    // would show another name than the one typed ("Эль" completed to "Эльдорадо").
    ComboBox1->setCompleter(nullptr);
    Edit2 = makeEdit(this, "Edit2");
    Edit3 = makeEdit(this, "Edit3");
    Edit7 = makeEdit(this, "Edit7");
    Edit4 = makeEdit(this, "Edit4");
    Edit5 = makeEdit(this, "Edit5");
    Edit6 = makeEdit(this, "Edit6");
    BitBtn1 = makeButton(this, "BitBtn1", design.confirm, {.color = Green, .bold = true});
    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Отменить"), {.color = Red, .bold = true});

    Edit1->setMaximumWidth(80);
    Edit2->setMaximumWidth(50);
    ComboBox1->setMinimumWidth(180);
    for (QLineEdit* edit : {Edit3, Edit7, Edit4})
        edit->setMinimumWidth(150);
    for (QLineEdit* edit : {Edit5, Edit6})
        edit->setMaximumWidth(90);

    auto* lookup = new QGridLayout;
    lookup->addWidget(m_labels[NumberHeading], 0, 0, 1, 2);
    lookup->addWidget(Edit1, 1, 0);
    lookup->addWidget(Button1, 1, 1);
    lookup->addWidget(m_labels[CounterpartyHeading], 0, 3);
    lookup->addWidget(ComboBox1, 1, 3);
    lookup->setColumnStretch(2, 1);

    // The bid row reads: number, the bid's state, the counterparty, resource, quantity, price.
    auto* display = new QGridLayout;
    const QList<QPair<Role, QLineEdit*>> columns{{NumberColumn, Edit2},       {StateColumn, Edit3},
                                                 {CounterpartyColumn, Edit7}, {ResourceColumn, Edit4},
                                                 {QuantityColumn, Edit5},     {PriceColumn, Edit6}};
    for (int col = 0; col < columns.size(); ++col) {
        display->addWidget(m_labels[columns[col].first], 0, col);
        display->addWidget(columns[col].second, 1, col);
    }

    auto* note = new QHBoxLayout(Panel1);
    note->addWidget(m_labels[Attention], 0, Qt::AlignTop);
    note->addWidget(m_labels[Note], 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Panel1, 1);
    buttons->addSpacing(12);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_labels[Title]);
    layout->addSpacing(8);
    layout->addLayout(lookup);
    layout->addSpacing(12);
    layout->addWidget(m_labels[DisplayHeading]);
    layout->addLayout(display);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in the number field looks the bid up; Ctrl+Enter takes it up.
    setLookupField(Edit1, Button1);
    setTabChain({Edit1, Button1, ComboBox1, Edit2, Edit3, Edit7, Edit4, Edit5, Edit6, BitBtn1, BitBtn2});

    on(Button1, &QPushButton::clicked, &BidAcceptanceForm::Button1Click);
    on(ComboBox1, &QComboBox::currentIndexChanged, &BidAcceptanceForm::ComboBox1Change);
    on(ComboBox1, &QComboBox::editTextChanged, &BidAcceptanceForm::ComboBox1Change);
    on(Edit7, &QLineEdit::textChanged, &BidAcceptanceForm::Edit7Change);
    on(BitBtn1, &QPushButton::clicked, &BidAcceptanceForm::BitBtn1Click);
    on(BitBtn2, &QPushButton::clicked, &BidAcceptanceForm::BitBtn2Click);
    setMainAction(BitBtn1);
}

// Each opening starts afresh; the counterparty picker follows the state list as it is now.
void BidAcceptanceForm::FormActivate()
{
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        edit->clear();
    lookedUpBid = 0;
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->clearEditText();
    reloadStatePicker(ComboBox1);
}

void BidAcceptanceForm::Button1Click()
{
    lookedUpBid = lookUpBid(m_board, Edit1, m_labels[NumberHeading]->text(),
                            {.number = Edit2, .state = Edit3, .resource = Edit4, .quantity = Edit5, .price = Edit6});
}

// The counterparty shown is the state the picker names: a picked state, or a name typed that is one
// state exactly or begins exactly one state's name (an exact name wins over a longer one it begins).
// Typed text that names no state leaves the field empty.
void BidAcceptanceForm::ComboBox1Change()
{
    Edit7->setText(pickedState(ComboBox1, true));
}

// The field says at once when what it holds (typed by hand) is no state of the list.
void BidAcceptanceForm::Edit7Change()
{
    const QString shown = Edit7->text();
    const QString why = shown.isEmpty() ? QString() : counterpartyProblem();
    setAlarm(Edit7, !why.isEmpty());
    Edit7->setToolTip(why);
}

QString BidAcceptanceForm::counterpartyProblem() const
{
    return stateProblem(pickerItems(ComboBox1), Edit7->text(), m_labels[CounterpartyHeading]->text());
}

QString BidAcceptanceForm::mainActionBlocked() const
{
    if (lookedUpBid == 0)
        return QStringLiteral("Номер заявки не принят: введите его и нажмите «%1»").arg(plainCaption(Button1));
    return counterpartyProblem();
}

// Takes up the bid looked up last, whatever the number field holds now, with the state the window
// shows beside it, which must be a state of the list; a refusal is said in the window. Nothing else of
// the deal is recorded here: it goes through the МКЦ and the bank.
void BidAcceptanceForm::BitBtn1Click()
{
    if (const QString why = mainActionBlocked(); !why.isEmpty()) {
        sayWhy(why);
        return;
    }
    const QString taker = Edit7->text();
    takeUpBid(exchange, m_board, lookedUpBid, taker);
    closeForm();
    showStatus(QStringLiteral("Заявка %1 принята: %2 — %3").arg(lookedUpBid).arg(Edit3->text(), taker));
}

void BidAcceptanceForm::BitBtn2Click()
{
    closeForm();
}

} // namespace birzha
