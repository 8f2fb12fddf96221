#include "ui/windows/BidEntry.h"

#include "core/base/NumberText.h"
#include "core/base/TimeText.h"
#include "core/exchange/Bids.h"
#include "core/exchange/StateList.h"
#include "core/files/DataFiles.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit17.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace birzha {

BidEntryForm::BidEntryForm(const QString& caption, const QString& name, Board board) : TForm(caption), m_board(board)
{
    setObjectName(name);
    setFrame(Frame::FixedDialog);

    Label4 = makeLabel(this, "Label4", QStringLiteral("Государство"));
    ComboBox1 = makeCombo(this, "ComboBox1");
    Label3 = makeLabel(this, "Label3", QStringLiteral("Тип ресурса"));
    ComboBox2 = makeCombo(this, "ComboBox2", resourceNames());
    RadioButton1 = makeRadio(this, "RadioButton1", QStringLiteral("Цена за все"));
    RadioButton2 = makeRadio(this, "RadioButton2", QStringLiteral("Цена за ед."));
    Edit5 = makeEdit(this, "Edit5");
    Edit6 = makeEdit(this, "Edit6");
    Label2 = makeLabel(this, "Label2", QStringLiteral("Количество"));
    Edit1 = makeEdit(this, "Edit1");
    Button3 = makeButton(this, "Button3", QStringLiteral("Принять количество и цену"));
    Label5 = makeLabel(this, "Label5", QStringLiteral("Тип ресурса"));
    Label6 = makeLabel(this, "Label6", QStringLiteral("Количество"));
    Label7 = makeLabel(this, "Label7", QStringLiteral("Цена"));
    Edit2 = makeEdit(this, "Edit2");
    Edit3 = makeEdit(this, "Edit3");
    Edit4 = makeEdit(this, "Edit4");
    Button1 = makeButton(this, "Button1", QStringLiteral("Принять"));
    Button2 = makeButton(this, "Button2", QStringLiteral("Отменить"));
    m_resourceInfo = makeLabel(this, "ResourceInfo", QString(), {.color = Navy});
    m_resourceInfo->setMinimumHeight(m_resourceInfo->fontMetrics().lineSpacing());
    for (QLineEdit* number : {Edit5, Edit6, Edit1, Edit3, Edit4})
        number->setAlignment(Qt::AlignRight);
    RadioButton1->setChecked(true);
    setPriceMode(true);

    ComboBox1->setMinimumWidth(200);
    ComboBox2->setMinimumWidth(200);
    Edit2->setMinimumWidth(200);

    auto* input = new QGridLayout;
    input->addWidget(Label4, 0, 0);
    input->addWidget(ComboBox1, 1, 0);
    input->addWidget(Label3, 0, 1, 1, 2);
    input->addWidget(ComboBox2, 1, 1, 1, 2);
    // The radio buttons keep their own width, so that only their caption takes a click.
    input->addWidget(RadioButton1, 2, 0, Qt::AlignLeft);
    input->addWidget(Edit5, 3, 0);
    input->addWidget(RadioButton2, 2, 1, Qt::AlignLeft);
    input->addWidget(Edit6, 3, 1);
    input->addWidget(Label2, 2, 2);
    input->addWidget(Edit1, 3, 2);
    m_quantityReason = makeReasonLine(this, Edit1);
    input->addWidget(m_quantityReason, 4, 0, 1, 3);
    input->addWidget(Button3, 5, 0, 1, 3);

    auto* preview = new QGridLayout;
    preview->addWidget(Label5, 0, 0);
    preview->addWidget(Label6, 0, 1);
    preview->addWidget(Label7, 0, 2);
    preview->addWidget(Edit2, 1, 0);
    preview->addWidget(Edit3, 1, 1);
    preview->addWidget(Edit4, 1, 2);
    m_previewReason = makeReasonLine(this, Edit3);
    preview->addWidget(m_previewReason, 2, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addWidget(m_resourceInfo);
    layout->addSpacing(12);
    layout->addLayout(preview);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter in the quantity computes the preview; posting it takes Ctrl+Enter or the button, so that a
    // quantity changed after the last computation is never posted with a stale preview by a stray key.
    setLookupField(Edit1, Button3);
    setTabChain({ComboBox1, ComboBox2, RadioButton1, Edit5, RadioButton2, Edit6, Edit1, Button3, Edit2, Edit3, Edit4,
                 Button1, Button2});

    on(ComboBox2, &QComboBox::editTextChanged, &BidEntryForm::ComboBox2Change);
    on(RadioButton1, &QRadioButton::clicked, &BidEntryForm::RadioButton1Click);
    on(RadioButton2, &QRadioButton::clicked, &BidEntryForm::RadioButton2Click);
    on(Button3, &QPushButton::clicked, &BidEntryForm::Button3Click);
    on(Button1, &QPushButton::clicked, &BidEntryForm::Button1Click);
    on(Button2, &QPushButton::clicked, &BidEntryForm::Button2Click);
    on(Edit1, &QLineEdit::textChanged, &BidEntryForm::checkQuantities);
    on(Edit3, &QLineEdit::textChanged, &BidEntryForm::checkQuantities);
    setMainAction(Button1);
    on(&stateListNews(), &StateListNews::stateListChanged, &BidEntryForm::followStateList);
}

void BidEntryForm::setPriceMode(bool wholeLot)
{
    Edit5->setEnabled(wholeLot);
    Edit6->setEnabled(!wholeLot);
}

// Every activation starts a new bid: input left from before is dropped and the state picker follows
// the state list as it is now.
void BidEntryForm::FormActivate()
{
    RadioButton1->setChecked(true);
    setPriceMode(true);
    ComboBox2->setCurrentIndex(-1);
    ComboBox2Change();
    for (QLineEdit* edit : {Edit2, Edit1, Edit3, Edit4, Edit5, Edit6})
        edit->clear();
    reloadStatePicker(ComboBox1);
}

// The best bid of a board for the resource: the lowest price of one unit on the sale board, the
// highest on the purchase board.
namespace {

QString bestBid(Board board, const QString& resource)
{
    const zayavka* best = nullptr;
    double bestUnit = 0;
    exchange.forEachBid(board, [&](const zayavka& bid) {
        if (bid.resource != resource || bid.quantity <= 0)
            return;
        const double unit = bid.price / bid.quantity;
        if (!best || (board == Board::Sell ? unit < bestUnit : unit > bestUnit)) {
            best = &bid;
            bestUnit = unit;
        }
    });
    if (!best)
        return QStringLiteral("нет");
    return QStringLiteral("%1 за ед. (заявка %2)").arg(floatToText(bestUnit)).arg(best->number);
}

} // namespace

void BidEntryForm::ComboBox2Change()
{
    const int k = ComboBox2->findText(ComboBox2->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) + 1;
    if (k == 0) {
        m_resourceInfo->clear();
        return;
    }
    const QString resource = resourceName(k);
    m_resourceInfo->setText(
        QStringLiteral("Мир.цена %1; лучшая продажа: %2; лучшая покупка: %3")
            .arg(floatToText(exchange.worldPrices[k]), bestBid(Board::Sell, resource), bestBid(Board::Buy, resource)));
}

// A bid holds a whole quantity: a fraction typed or left in the preview is refused as it is typed, so
// that what is posted is exactly what the window shows. An empty field waits for its text.
void BidEntryForm::checkQuantities()
{
    const auto problem = [](const QLineEdit* field, const QLabel* caption) {
        return field->text().isEmpty() ? QString() : wholeNumberProblem(field->text(), caption->text());
    };
    const QString typed = problem(Edit1, Label2);
    const QString previewed = problem(Edit3, Label6);
    showReason(Edit1, m_quantityReason, typed);
    showReason(Edit3, m_previewReason, previewed);
    Button1->setEnabled(typed.isEmpty() && previewed.isEmpty());
}

QString BidEntryForm::bidProblem() const
{
    const QStringList states = pickerItems(ComboBox1);
    const QString state = pickedState(ComboBox1, false);
    if (QString why = stateProblem(states, state.isEmpty() ? ComboBox1->currentText() : state, Label4->text());
        !why.isEmpty())
        return why;
    const QString resource = Edit2->text();
    if (resource.isEmpty())
        return QStringLiteral("%1 не выбран: выберите его и нажмите «%2»").arg(Label3->text(), plainCaption(Button3));
    return resourceProblem(resource, Label5->text());
}

// Posting takes a computed preview with a whole quantity, a state of the list and a resource of the
// catalogue.
QString BidEntryForm::mainActionBlocked() const
{
    if (!Button1->isEnabled())
        return QStringLiteral("«%1» недоступно: %2")
            .arg(plainCaption(Button1),
                 m_quantityReason->text().isEmpty() ? m_previewReason->text() : m_quantityReason->text());
    if (Edit2->text().isEmpty() && Edit3->text().isEmpty() && Edit4->text().isEmpty())
        return QStringLiteral("Заявка не рассчитана: нажмите Enter в поле «%1»").arg(Label2->text());
    return bidProblem();
}

void BidEntryForm::RadioButton1Click()
{
    setPriceMode(true);
}

void BidEntryForm::RadioButton2Click()
{
    setPriceMode(false);
}

// Computes the price that was not typed and fills the preview. Everything is computed before any
// field changes, so a failure leaves the window as it was.
void BidEntryForm::Button3Click()
{
    if (RadioButton1->isChecked())
        Edit6->setText(unitPriceText({Edit5->text(), plainCaption(RadioButton1)}, {Edit1->text(), Label2->text()}));
    else if (RadioButton2->isChecked())
        Edit5->setText(totalPriceText({Edit6->text(), plainCaption(RadioButton2)}, {Edit1->text(), Label2->text()}));
    Edit2->setText(selectedText(ComboBox2));
    Edit3->setText(Edit1->text());
    Edit4->setText(Edit5->text());
}

// Posts the preview as it stands, hand edits included, as the next bid of this window's board. Its
// numbers are converted first; a bid that names no state of the list or no resource of the catalogue
// is then refused in the window, before any number is given out.
void BidEntryForm::Button1Click()
{
    const zayavka bid = bidFromTexts(timeTextNow(), pickedState(ComboBox1, false), Edit2->text(),
                                     {Edit3->text(), Label6->text()}, {Edit4->text(), Label7->text()});
    if (const QString why = bidProblem(); !why.isEmpty()) {
        sayWhy(why);
        return;
    }
    const std::int32_t n = postBid(exchange, m_board, bid);
    closeForm();
    showStatus(QStringLiteral("Заявка %1 выставлена %2: %3, %4, %5 шт., цена %6")
                   .arg(n)
                   .arg(m_board == Board::Buy ? QStringLiteral("на покупку") : QStringLiteral("на продажу"), bid.state,
                        bid.resource, intToText(bid.quantity), floatToText(bid.price)));
}

void BidEntryForm::followStateList()
{
    FormActivate();
    closeForm();
}

void BidEntryForm::Button2Click()
{
    closeForm();
}

} // namespace birzha
