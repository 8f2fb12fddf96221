#include "ui/SummaryTable.h"

#include "ui/Controls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace birzha {

namespace {

constexpr int Columns = 6;
constexpr int Rows = 500; // the title row and 499 data rows
constexpr int VisibleRows = 16;

} // namespace

SummaryTableForm::SummaryTableForm(const QString& caption, Frame frame) : TForm(caption)
{
    StringGrid1 = new TextGrid(Columns, Rows, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColWidths({70, 150, 150, 190, 65, 80});
    StringGrid1->setNumericColumns({4, 5});
    StringGrid1->setMinimumHeight(StringGrid1->heightForRows(VisibleRows));
    StringGrid1->setMinimumWidth(730);
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("Закрыть"), {.color = Red, .bold = true});
    BitBtn1->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);

    setFrame(frame);
    if (frame == Frame::FixedDialog)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        setSizeGripEnabled(true);

    on(BitBtn1, &QPushButton::clicked, &SummaryTableForm::BitBtn1Click);
}

void SummaryTableForm::FormActivate()
{
    StringGrid1->setTitles({QStringLiteral("Время"), QStringLiteral("Гос-во продавец"),
                            QStringLiteral("Гос-во покупатель"), QStringLiteral("Тип ресурса"),
                            QStringLiteral("Кол-во"), QStringLiteral("Цена")});
}

void SummaryTableForm::BitBtn1Click()
{
    closeForm();
}

} // namespace birzha
