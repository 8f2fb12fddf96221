#include "ui/windows/Unit15.h"

#include "core/files/DataFiles.h"
#include "ui/framework/Controls.h"
#include "ui/windows/RecordRows.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit16.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace birzha;

birzha::LazyForm<TForm15> Form15;

namespace {

constexpr int ListRows = 500; // the title row and 499 orders
constexpr int VisibleRows = 16;

} // namespace

TForm15::TForm15() : TForm(QStringLiteral("Забронированные заказы"))
{
    setObjectName(QStringLiteral("Form15"));

    StringGrid1 = new TextGrid(OrderColumnCount, ListRows, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    setUpOrderGrid(StringGrid1);
    // A selected order is the one the order window starts with.
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setMinimumWidth(720);
    StringGrid1->setMinimumHeight(StringGrid1->heightForRows(VisibleRows));
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("Завершить заказ"), {.color = Green, .bold = true});
    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Удалить заказ"), {.color = Red, .bold = true});
    Button1 = makeButton(this, "Button1", QStringLiteral("закрыть"));
    Label1 = makeLabel(this, "Label1", QString(), Bold);
    Label1->setWordWrap(true);
    // Room for a note of two lines is kept whether a note shows or not, so that showing or clearing
    // one never resizes the list (which would repaint every row of it).
    Label1->setMinimumHeight(2 * Label1->fontMetrics().lineSpacing());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);

    setTabChain({StringGrid1, BitBtn1, BitBtn2, Button1});

    on(BitBtn1, &QPushButton::clicked, &TForm15::BitBtn1Click);
    on(BitBtn2, &QPushButton::clicked, &TForm15::BitBtn2Click);
    on(Button1, &QPushButton::clicked, &TForm15::Button1Click);
}

// The list shows the order file as it is now: it is reread at every activation (unless it is still the
// very file this console last wrote, whose orders are in memory already) and the open orders are packed
// from the first row. A file that cannot be read leaves the list as it was.
void TForm15::FormActivate()
{
    refreshOrders(exchange);

    // The selection follows its order, not its row: rows move up as orders are settled.
    const QString selected = selectedOrderNumber();
    int selectedRow = 0;
    {
        // The list is refilled in place and the rows below its last order emptied, so that rows
        // showing what they showed before are not redrawn.
        TextGrid::Batch batch(StringGrid1);
        StringGrid1->setTitles(orderTitles());
        // An order shown in its row already is not written again.
        int row = 1;
        exchange.forEachOpenOrder([&](const zak& order) {
            if (row >= ListRows)
                return;
            const auto shown = static_cast<std::size_t>(row - 1);
            if (shown >= m_shown.size() || !(m_shown[shown] == order)) {
                StringGrid1->setRow(row, orderRow(order));
                m_shown.resize(std::max(m_shown.size(), shown + 1));
                m_shown[shown] = order;
            }
            if (!selected.isEmpty() && StringGrid1->cell(0, row) == selected)
                selectedRow = row;
            ++row;
        });
        StringGrid1->clearRowsFrom(row);
        m_shown.resize(std::min(m_shown.size(), static_cast<std::size_t>(row - 1)));
    }
    StringGrid1->clearSelection();
    if (selectedRow > 0)
        StringGrid1->selectRow(selectedRow - 1);
}

QString TForm15::selectedOrderNumber() const
{
    const QModelIndexList rows = StringGrid1->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return StringGrid1->cell(0, rows.first().row() + 1);
    // With no row selected, the row of the list's cursor counts: the operator sees the cursor on that row
    // and means it, also once a button pressed by its Alt-letter or the mouse has taken the focus.
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? StringGrid1->cell(0, current.row() + 1) : QString();
}

// The order window starts with the order selected here, so that Enter looks up the order the operator
// pointed at.
void TForm15::BitBtn1Click()
{
    Label1->clear();
    Form16->openFor(CompleteOrder, selectedOrderNumber());
}

void TForm15::BitBtn2Click()
{
    Label1->clear();
    Form16->openFor(DeleteOrder, selectedOrderNumber());
}

void TForm15::Button1Click()
{
    closeForm();
}

void TForm15::showNote(const QString& note)
{
    Label1->setText(note);
}

void TForm15::hideEvent(QHideEvent* event)
{
    Label1->clear();
    TForm::hideEvent(event);
}
