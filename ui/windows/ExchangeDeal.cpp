#include "ui/windows/ExchangeDeal.h"

#include "core/base/NumberText.h"
#include "core/base/TimeText.h"
#include "core/exchange/OrderDesk.h"
#include "core/files/DataFiles.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit17.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace birzha {

namespace {

const Look Value{.color = Blue, .bold = true};
constexpr int ValueWidth = 90;

QLabel* makeValue(QWidget* parent, const char* name)
{
    QLabel* label = makeLabel(parent, name, QString(), Value);
    label->setMinimumWidth(ValueWidth);
    return label;
}

} // namespace

ExchangeDealForm::ExchangeDealForm(const DealKind& kind) : TForm(kind.caption), m_kind(kind)
{
    setObjectName(QString::fromLatin1(kind.formName));
    setFrame(Frame::FixedDialog);

    Label1 = makeLabel(this, "Label1", kind.heading, {.color = Navy, .bold = true, .grow = 4});
    Label2 = makeLabel(this, "Label2", kind.stateCaption, Bold);
    ComboBox1 = makeCombo(this, "ComboBox1");
    ComboBox1->setMinimumWidth(220);

    GroupBox1 = new QGroupBox(QStringLiteral("Информация о ресурсе"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    applyLook(GroupBox1, Bold);
    // The group box's bold title should not make every caption inside it bold.
    QFont plain = GroupBox1->font();
    plain.setBold(false);

    Label3 = makeLabel(GroupBox1, "Label3", QStringLiteral("Тип ресурса"));
    ComboBox2 = makeCombo(GroupBox1, "ComboBox2", resourceNames());
    Label4 = makeLabel(GroupBox1, "Label4", QStringLiteral("Кол-во"));
    Edit3 = makeEdit(GroupBox1, "Edit3");
    Label6 = makeLabel(GroupBox1, "Label6", QStringLiteral("Квота"));
    RzLabel1 = makeValue(GroupBox1, "RzLabel1");
    Label5 = makeLabel(GroupBox1, "Label5", QStringLiteral("Цена"));
    RzLabel2 = makeValue(GroupBox1, "RzLabel2");
    m_priceCaption = makeLabel(GroupBox1, kind.priceCaptionName, QStringLiteral("мир.цена"));
    RzLabel3 = makeValue(GroupBox1, "RzLabel3");
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(ComboBox2), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label5),
                       static_cast<QWidget*>(m_priceCaption)})
        w->setFont(plain);

    m_paymentCaption = makeLabel(this, kind.paymentCaptionName, kind.paymentCaption);
    Edit4 = makeEdit(this, "Edit4");
    m_paymentNote = makeLabel(this, "Edit4Note", QString(), {.color = Maroon});
    m_paymentNote->setMinimumHeight(m_paymentNote->fontMetrics().lineSpacing());
    Edit3->setAlignment(Qt::AlignRight);
    BitBtn1 = makeButton(this, "BitBtn1", kind.bookText, {.color = Green, .bold = true});
    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Отмена"), {.color = Red, .bold = true});

    auto* resource = new QGridLayout(GroupBox1);
    resource->addWidget(Label3, 0, 0);
    resource->addWidget(ComboBox2, 0, 1, 1, 3);
    resource->addWidget(Label4, 1, 0);
    resource->addWidget(Edit3, 1, 1);
    resource->addWidget(Label6, 1, 2);
    resource->addWidget(RzLabel1, 1, 3);
    resource->addWidget(Label5, 2, 0);
    resource->addWidget(RzLabel2, 2, 1);
    resource->addWidget(m_priceCaption, 2, 2);
    resource->addWidget(RzLabel3, 2, 3);
    m_quantityReason = makeReasonLine(GroupBox1, Edit3);
    resource->addWidget(m_quantityReason, 3, 0, 1, 4);

    auto* state = new QHBoxLayout;
    state->addWidget(Label2);
    state->addWidget(ComboBox1, 1);
    auto* payment = new QHBoxLayout;
    payment->addWidget(m_paymentCaption);
    payment->addWidget(Edit4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addLayout(state);
    layout->addWidget(GroupBox1);
    layout->addLayout(payment);
    layout->addWidget(m_paymentNote);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabChain({ComboBox1, ComboBox2, Edit3, Edit4, BitBtn1, BitBtn2});

    // The picker's text changes both when an item is picked and when a name is typed.
    on(ComboBox2, &QComboBox::editTextChanged, &ExchangeDealForm::ComboBox2Change);
    on(Edit3, &QLineEdit::textChanged, &ExchangeDealForm::Edit3Change);
    on(Edit4, &QLineEdit::textChanged, &ExchangeDealForm::Edit4Change);
    on(BitBtn1, &QPushButton::clicked, &ExchangeDealForm::BitBtn1Click);
    on(BitBtn2, &QPushButton::clicked, &ExchangeDealForm::BitBtn2Click);
    // Ctrl+Enter books; Enter in a field only moves on, so that no keystroke books by surprise.
    setMainAction(BitBtn1);
    on(&stateListNews(), &StateListNews::stateListChanged, &ExchangeDealForm::followStateList);
}

int ExchangeDealForm::pickedResource() const
{
    const int index = ComboBox2->findText(ComboBox2->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index >= 0 ? index + 1 : 0;
}

// Each time the window comes up the state picker follows the state list, with nothing picked and an
// empty box, and the picked resource's quota and world price are read afresh, so that the sum and the
// quota test never rest on figures the files no longer hold.
void ExchangeDealForm::FormActivate()
{
    guarded([this] { showFigures(); }); // a file that cannot be read is reported; the refill still runs
    Edit3Change();
    Edit4Change(); // a number kept from the last booking is in the book now
    reloadStatePicker(ComboBox1);
}

// Picking a resource starts its quantity afresh and shows its quota and world price.
void ExchangeDealForm::ComboBox2Change()
{
    Edit3->clear();
    RzLabel2->clear();
    showFigures();
}

// The sum follows every change of the quantity. A quantity that cannot be booked (above the quota,
// not a number, or with no world price or quota to check it against) is painted red with the reason
// as its tooltip, and the button is disabled; nothing interrupts the typing. A quantity equal to the
// quota is accepted; an empty field leaves the last sum on display.
void ExchangeDealForm::Edit3Change()
{
    const QuantityCheck check = checkQuantity(Edit3->text(), RzLabel3->text(), RzLabel1->text(), Label4->text());
    if (!Edit3->text().isEmpty())
        RzLabel2->setText(check.sum);
    const QString reason = quantityProblem(check);
    BitBtn1->setEnabled(reason.isEmpty());
    showReason(Edit3, m_quantityReason, reason);
}

// A payment order pays for one order: a number already in the order book is most likely left from
// the last booking. The window says which order carries it, and books all the same.
void ExchangeDealForm::Edit4Change()
{
    const QString typed = Edit4->text().trimmed();
    QString note;
    for (int n = 1; !typed.isEmpty() && n < exchange.nextOrder && n <= OrderSlots; ++n) {
        if (exchange.orders[n].paymentOrder.trimmed() == typed) {
            note = QStringLiteral("Платежка %1 уже есть в заказе %2").arg(typed).arg(n);
            break;
        }
    }
    m_paymentNote->setText(note);
}

QString ExchangeDealForm::mainActionBlocked() const
{
    if (BitBtn1->isEnabled())
        return {};
    return QStringLiteral("«%1» недоступно: %2").arg(plainCaption(BitBtn1).trimmed(), m_quantityReason->text());
}

// The quota and world price of the picked resource exactly as the files hold them. The labels are
// emptied first, so that a resource whose figures cannot be read never shows another's.
void ExchangeDealForm::showFigures()
{
    RzLabel1->clear();
    RzLabel3->clear();
    m_figuresError.clear();
    const int k = pickedResource();
    if (k == 0)
        return;
    try {
        const ResourceFigures figures = resourceFigures(k);
        RzLabel1->setText(figures.quota);
        RzLabel3->setText(figures.worldPrice);
    } catch (const Error& e) {
        m_figuresError = e.message();
        throw;
    }
}

QString ExchangeDealForm::quantityProblem(const QuantityCheck& check) const
{
    switch (check.fault) {
    case QuantityCheck::None:
        return {};
    case QuantityCheck::Quantity:
    case QuantityCheck::AboveQuota:
        return check.message;
    case QuantityCheck::WorldPrice:
    case QuantityCheck::Quota:
        break;
    }
    if (pickedResource() == 0)
        return QStringLiteral("Тип ресурса не выбран: выберите его из списка");
    if (!m_figuresError.isEmpty())
        return QStringLiteral("Квота и мир.цена не прочитаны: %1").arg(m_figuresError);
    const QString field = check.fault == QuantityCheck::Quota ? Label6->text() : m_priceCaption->text();
    return QStringLiteral("%1: %2").arg(field, check.message);
}

// Books the order shown: every text is converted and checked before the order file is written, so
// a refused booking leaves the book, the numbering and the file as they were.
void ExchangeDealForm::BitBtn1Click()
{
    const zak order = orderFromTexts({.sale = m_kind.sale,
                                      .time = timeTextNow(),
                                      .state = selectedText(ComboBox1),
                                      .stateField = Label2->text(),
                                      .resource = pickedResource(),
                                      .quantity = Edit3->text(),
                                      .quantityField = Label4->text(),
                                      .sum = RzLabel2->text(),
                                      .sumField = Label5->text(),
                                      .paymentOrder = Edit4->text()});
    const std::int32_t n = bookOrder(exchange, order, {Label2->text(), m_paymentCaption->text()});
    closeForm();
    showStatus(QStringLiteral("Заказ %1 забронирован: %2, %3, %4 шт., сумма %5, платежка %6")
                   .arg(n)
                   .arg(order.state, order.operation, intToText(order.quantity), floatToText(order.price),
                        order.paymentOrder));
}

void ExchangeDealForm::followStateList()
{
    FormActivate();
    closeForm();
}

void ExchangeDealForm::BitBtn2Click()
{
    closeForm();
}

} // namespace birzha
