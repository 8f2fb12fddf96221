#include "ui/windows/Unit2.h"

#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "ui/framework/Controls.h"
#include "ui/windows/BidLookup.h"
#include "ui/windows/Unit1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace birzha;

birzha::LazyForm<TForm2> Form2;

TForm2::TForm2() : TForm(QStringLiteral("Снять с торгов"))
{
    setObjectName(QStringLiteral("Form2"));
    setFrame(Frame::FixedDialog);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Номер заявки "));
    Label8 = makeLabel(this, "Label8", QStringLiteral("на продажу"));
    Label7 = makeLabel(this, "Label7", QStringLiteral("на покупку"));
    Edit1 = makeEdit(this, "Edit1");
    Button1 = makeButton(this, "Button1", QStringLiteral("Принять номер заявки"));
    Label6 = makeLabel(this, "Label6", QStringLiteral("Заявка для снятия с торгов"), {.color = Navy, .grow = 3});
    Label2 = makeLabel(this, "Label2", QStringLiteral("Номер"));
    Label9 = makeLabel(this, "Label9", QStringLiteral("Государство"));
    Label3 = makeLabel(this, "Label3", QStringLiteral("Тип ресурса"));
    Label4 = makeLabel(this, "Label4", QStringLiteral("Кол-во"));
    Label5 = makeLabel(this, "Label5", QStringLiteral("Цена"));
    Edit2 = makeEdit(this, "Edit2");
    Edit6 = makeEdit(this, "Edit6");
    Edit3 = makeEdit(this, "Edit3");
    Edit5 = makeEdit(this, "Edit5");
    Edit4 = makeEdit(this, "Edit4");
    // "Cнять заявку" begins with a Latin C, as the window has always spelt it.
    Button2 = makeButton(this, "Button2", QStringLiteral("Cнять заявку"));
    Button3 = makeButton(this, "Button3", QStringLiteral("Отменить"));
    Label7->hide();

    Edit1->setMaximumWidth(80);
    Edit2->setMaximumWidth(60);
    Edit6->setMinimumWidth(160);
    Edit3->setMinimumWidth(180);

    // The two endings of the heading share one place; activation shows the one of the chosen board.
    auto* ending = new QGridLayout;
    ending->setContentsMargins(0, 0, 0, 0);
    ending->addWidget(Label8, 0, 0);
    ending->addWidget(Label7, 0, 0);
    auto* lookup = new QHBoxLayout;
    lookup->setSpacing(0);
    lookup->addWidget(Label1);
    lookup->addLayout(ending);
    lookup->addSpacing(8);
    lookup->addWidget(Edit1);
    lookup->addSpacing(8);
    lookup->addWidget(Button1);
    lookup->addStretch(1);

    auto* display = new QGridLayout;
    const QList<QPair<QLabel*, QLineEdit*>> columns{
        {Label2, Edit2}, {Label9, Edit6}, {Label3, Edit3}, {Label4, Edit5}, {Label5, Edit4}};
    for (int col = 0; col < columns.size(); ++col) {
        display->addWidget(columns[col].first, 0, col);
        display->addWidget(columns[col].second, 1, col);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lookup);
    layout->addSpacing(12);
    layout->addWidget(Label6);
    layout->addLayout(display);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in the number field looks the bid up; withdrawing takes Ctrl+Enter or the button.
    setLookupField(Edit1, Button1);
    setTabChain({Edit1, Button1, Edit2, Edit6, Edit3, Edit5, Edit4, Button2, Button3});

    on(Button1, &QPushButton::clicked, &TForm2::Button1Click);
    on(Button2, &QPushButton::clicked, &TForm2::Button2Click);
    on(Button3, &QPushButton::clicked, &TForm2::Button3Click);
    setMainAction(Button2);
}

// The board is chosen before the window comes up, since its activation shows it; the exchange state
// keeps the choice as its record of the last withdrawal side.
void TForm2::openFor(Board board)
{
    m_board = board;
    exchange.withdrawSide = board == Board::Buy ? WithdrawFromPurchase : WithdrawFromSale;
    makeVisible();
    if (lastActive() == this)
        FormActivate(); // already active: no activation follows
}

// Each opening starts afresh on the board the window is opened for.
void TForm2::FormActivate()
{
    const bool sale = m_board == Board::Sell;
    Label8->setVisible(sale);
    Label7->setVisible(!sale);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        edit->clear();
    lookedUpBid = 0;
}

void TForm2::Button1Click()
{
    const Board board = m_board;
    // The field's caption is the heading with the ending of the chosen board: "Номер заявки на продажу".
    const QString caption = Label1->text() + (board == Board::Sell ? Label8 : Label7)->text();
    lookedUpBid = lookUpBid(board, Edit1, caption,
                            {.number = Edit2, .state = Edit6, .resource = Edit3, .quantity = Edit5, .price = Edit4});
}

// Withdraws the bid looked up last, whatever the number field holds now. A bid on the board is gone for
// good once withdrawn, so the operator confirms it first.
void TForm2::Button2Click()
{
    const Board board = m_board;
    if (BidBook::inRange(lookedUpBid)) {
        if (const zayavka& bid = exchange.bids(board).at(lookedUpBid); bid.number != 0) {
            const QString question = QStringLiteral("Снять заявку № %1 с торгов?").arg(bid.number);
            const QString detail = QStringLiteral("%1: %2, %3 шт., цена %4")
                                       .arg(bid.state, bid.resource, intToText(bid.quantity), floatToText(bid.price));
            if (!confirm(question, detail))
                return;
        }
    }
    withdrawBid(exchange, board, lookedUpBid);
    closeForm();
    showStatus(QStringLiteral("Заявка %1 снята с торгов").arg(lookedUpBid));
}

void TForm2::Button3Click()
{
    closeForm();
}
