#include "ui/windows/Unit16.h"

#include "core/base/NumberText.h"
#include "core/exchange/OrderDesk.h"
#include "ui/framework/Controls.h"
#include "ui/windows/RecordRows.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit15.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace birzha;

birzha::LazyForm<TForm16> Form16;

namespace {

// Keeps a control's place while it is hidden, so that the window does not change size between modes.
void keepPlace(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

TForm16::TForm16() : TForm(QString())
{
    setObjectName(QStringLiteral("Form16"));
    setFrame(Frame::FixedDialog);

    Label3 = makeLabel(this, "Label3", QStringLiteral("Завершение заказа"), {.color = Green, .bold = true, .grow = 6});
    Label4 = makeLabel(this, "Label4", QStringLiteral("Удаление заказа"), {.color = Red, .bold = true, .grow = 6});
    Label1 = makeLabel(this, "Label1", QStringLiteral("Номер заказа"), {.color = Navy, .bold = true});
    Edit1 = makeEdit(this, "Edit1");
    Button1 = makeButton(this, "Button1", QStringLiteral("принять"));
    StringGrid1 = new TextGrid(OrderColumnCount, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    setUpOrderGrid(StringGrid1);
    int columnsWidth = 0;
    for (int col = 0; col < OrderColumnCount; ++col)
        columnsWidth += StringGrid1->columnWidth(col);
    StringGrid1->setFixedSize(columnsWidth + 2 * StringGrid1->frameWidth(), StringGrid1->heightForRows(1));
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label2 = makeLabel(this, "Label2",
                       QStringLiteral("Убедитесь, что участник игры оплатил заказ в банке по данному ему "
                                      "платежному поручению"),
                       {.color = Red, .bold = true});
    Label2->setWordWrap(true);
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("Завершить заказ"), {.color = Green, .bold = true});
    Button3 = makeButton(this, "Button3", QStringLiteral("Удалить заказ"), {.color = Maroon, .bold = true});
    Button2 = makeButton(this, "Button2", QStringLiteral("отмена"), Bold);
    // Enter looks the typed number up; completing or deleting takes Ctrl+Enter or the button, and the
    // confirmation.
    setLookupField(Edit1, Button1);
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(Button3)})
        keepPlace(w);

    auto* lookup = new QHBoxLayout;
    lookup->addWidget(Label1);
    lookup->addWidget(Edit1);
    lookup->addWidget(Button1);
    lookup->addStretch(1);

    auto* heading = new QGridLayout;
    heading->addWidget(Label3, 0, 0, Qt::AlignHCenter);
    heading->addWidget(Label4, 0, 0, Qt::AlignHCenter);

    auto* action = new QGridLayout;
    action->addWidget(BitBtn1, 0, 0);
    action->addWidget(Button3, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(action);
    buttons->addStretch(1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addLayout(lookup);
    layout->addWidget(StringGrid1);
    layout->addWidget(Label2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabChain({Edit1, Button1, BitBtn1, Button3, Button2});

    on(Button1, &QPushButton::clicked, &TForm16::Button1Click);
    on(BitBtn1, &QPushButton::clicked, &TForm16::BitBtn1Click);
    on(Button3, &QPushButton::clicked, &TForm16::Button3Click);
    on(Button2, &QPushButton::clicked, &TForm16::Button2Click);
    on(Edit1, &QLineEdit::textEdited, &TForm16::Edit1Change);
}

// The action is set before the window comes up, since its activation shows it; an order window that
// is open already comes to the front and switches to the new action. The exchange state keeps the
// choice as its record of the last action.
void TForm16::openFor(OrderAction action, const QString& number)
{
    m_action = action;
    m_number = number;
    exchange.orderAction = action;
    makeVisible();
    bringToFront();
    if (lastActive() == this)
        FormActivate(); // already active: no activation follows
}

// Every activation shows the mode the window was opened for, with the number it was opened with
// looked up at once: the buttons act only on the order the preview shows.
void TForm16::FormActivate()
{
    Label3->hide();
    Label4->hide();
    Label2->hide();
    BitBtn1->hide();
    Button3->hide();
    StringGrid1->setTitles(orderTitles());
    clearPreview();

    // The caption names the mode, so that the window never passes for the main window.
    setWindowTitle(m_action == CompleteOrder ? Label3->text()
                   : m_action == DeleteOrder ? Label4->text()
                                             : QStringLiteral("Заказ"));
    setMainAction(m_action == DeleteOrder ? Button3 : BitBtn1);
    if (m_action == CompleteOrder) {
        Label3->show();
        Label2->show();
        BitBtn1->show();
    } else if (m_action == DeleteOrder) {
        Label4->show();
        Button3->show();
    }
    // The order selected in the booked-orders list is the one the operator means.
    Edit1->setText(m_number);
    Edit1->setFocus();
    Edit1->selectAll();
    if (!m_number.isEmpty())
        Button1Click();
}

// A number being typed is not looked up yet: the preview empties, and the buttons act on nothing,
// until it is.
void TForm16::Edit1Change()
{
    clearPreview();
}

void TForm16::clearPreview()
{
    lookedUpOrder = 0;
    StringGrid1->setRow(1, QStringList(StringGrid1->colCount(), QString()));
}

// Shows the slot of the typed number as it stands, a completed or deleted order included. A number
// that is refused leaves the preview empty and nothing to act on.
void TForm16::Button1Click()
{
    clearPreview();
    const std::int32_t n = orderNumberFromText({Edit1->text(), Label1->text()});
    StringGrid1->setRow(1, orderRow(exchange.orders.at(n)));
    lookedUpOrder = n;
}

// Completing marks the order done and moves the world price of its resource; both files change
// together or not at all.
void TForm16::BitBtn1Click()
{
    requireLookedUp();
    if (!confirmAction(QStringLiteral("Завершить заказ № %1? Мировая цена ресурса изменится.")))
        return;
    const std::int32_t n = lookedUpOrder;
    const Completion done = completeOrder(exchange, n);
    QString note = QStringLiteral("Заказ %1 завершен").arg(n);
    if (done.resource == 0)
        note += QStringLiteral(": операция не называет ресурс, цены не изменились");
    else
        note += QStringLiteral(": мир.цена «%1» %2 → %3")
                    .arg(resourceName(done.resource), floatToText(done.oldPrice), floatToText(done.newPrice));
    finish(note);
}

// Deleting only marks the order done; no price moves.
void TForm16::Button3Click()
{
    requireLookedUp();
    if (!confirmAction(QStringLiteral("Удалить заказ № %1?")))
        return;
    const std::int32_t n = lookedUpOrder;
    deleteOrder(exchange, n);
    finish(QStringLiteral("Заказ %1 удален, цены не изменились").arg(n));
}

void TForm16::Button2Click()
{
    closeForm();
    Form15->makeVisible();
}

void TForm16::requireLookedUp() const
{
    if (lookedUpOrder == 0)
        throw Error(QStringLiteral("Заказ не выбран: введите номер заказа и нажмите «принять»"));
}

// Neither completing nor deleting can be undone: the operator confirms, seeing the order it falls on.
bool TForm16::confirmAction(const QString& question) const
{
    requireOpenOrder(exchange, lookedUpOrder); // a refusal comes before the question
    const zak& order = exchange.orders.at(lookedUpOrder);
    const QString detail =
        QStringLiteral("%1: %2, %3 шт., сумма %4, платежное поручение %5")
            .arg(order.state, order.operation, intToText(order.quantity), floatToText(order.price), order.paymentOrder);
    return confirm(question.arg(lookedUpOrder), detail);
}

// A settled order is no longer the one looked up, so a second press cannot act on it again. The list
// the operator returns to says what was done.
void TForm16::finish(const QString& note)
{
    lookedUpOrder = 0;
    closeForm();
    Form15->makeVisible();
    Form15->showNote(note);
    showStatus(note);
}
