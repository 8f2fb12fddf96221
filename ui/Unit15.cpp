#include "ui/Unit15.h"

#include "core/DataFiles.h"
#include "core/NumberText.h"
#include "ui/Controls.h"
#include "ui/Unit1.h"
#include "ui/Unit16.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace birzha;

birzha::LazyForm<TForm15> Form15;

namespace {

constexpr int ListColumns = 7;
constexpr int ListRows = 500; // the title row and 499 orders
constexpr int VisibleRows = 16;

const QStringList& titles()
{
    static const QStringList texts{QStringLiteral("№ зак"),     QStringLiteral("Время"),  QStringLiteral("Государство"),
                                   QStringLiteral("Ресурс"),    QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                                   QStringLiteral("№ платежки")};
    return texts;
}

} // namespace

TForm15::TForm15() : TForm(QStringLiteral("Забронированные заказы"))
{
    setObjectName(QStringLiteral("Form15"));

    StringGrid1 = new TextGrid(ListColumns, ListRows, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColWidths({45, 66, 129, 220, 55, 80, 90});
    StringGrid1->setTitles(titles());
    StringGrid1->setMinimumWidth(720);
    StringGrid1->setMinimumHeight(StringGrid1->heightForRows(VisibleRows));
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("Завершить заказ"), {Green, true, 0});
    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Удалить заказ"), {Red, true, 0});
    Button1 = makeButton(this, "Button1", QStringLiteral("закрыть"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);

    setTabChain({StringGrid1, BitBtn1, BitBtn2, Button1});

    on(BitBtn1, &QPushButton::clicked, &TForm15::BitBtn1Click);
    on(BitBtn2, &QPushButton::clicked, &TForm15::BitBtn2Click);
    on(Button1, &QPushButton::clicked, &TForm15::Button1Click);
}

// The list shows the order file as it is now: it is reread at every activation and the open orders
// are packed from the first row. A file that cannot be read leaves the list as it was.
void TForm15::FormActivate()
{
    loadOrders(exchange);

    // The list is refilled in place and the rows below its last order emptied, so that rows showing
    // what they showed before are not redrawn.
    TextGrid::Batch batch(StringGrid1);
    StringGrid1->setTitles(titles());
    int row = 1;
    exchange.forEachOpenOrder([&](const zak& order) {
        if (row >= ListRows)
            return;
        StringGrid1->setCell(0, row, intToText(order.number));
        StringGrid1->setCell(1, row, order.time);
        StringGrid1->setCell(2, row, order.state);
        StringGrid1->setCell(3, row, order.operation);
        StringGrid1->setCell(4, row, intToText(order.quantity));
        StringGrid1->setCell(5, row, floatToText(order.price));
        StringGrid1->setCell(6, row, order.paymentOrder);
        ++row;
    });
    StringGrid1->clearRowsFrom(row);
}

// The action is chosen before the order window comes up, because its activation reads it; an order
// window that is open already comes to the front and switches to the new action.
void TForm15::BitBtn1Click()
{
    exchange.orderAction = 1;
    Form16->makeVisible();
    Form16->bringToFront();
}

void TForm15::BitBtn2Click()
{
    exchange.orderAction = 2;
    Form16->makeVisible();
    Form16->bringToFront();
}

void TForm15::Button1Click()
{
    closeForm();
}
