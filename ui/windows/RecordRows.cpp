/*
 * Turns bids and orders into rows of display text and supplies the column titles and widths that
 * go with them. The row builders list their fields in the same order as the titles, so a column
 * added or moved in one must be changed in the other.
 */
#include "ui/windows/RecordRows.h"

#include "core/base/NumberText.h"
#include "ui/framework/TextGrid.h"

#include <QHeaderView>
#include <algorithm>

namespace birzha {

const QStringList& bidTitles()
{
    static const QStringList texts{QStringLiteral("№"),           QStringLiteral("Время"),
                                   QStringLiteral("Государство"), QStringLiteral("Тип ресурса"),
                                   QStringLiteral("Кол-во"),      QStringLiteral("Цена")};
    return texts;
}

QStringList bidRow(const zayavka& bid)
{
    // The positions follow BidColumn, so a caller may index the row with it: the row's BidQuantity
    // entry, index 4, is the quantity.
    return {intToText(bid.number), bid.time, bid.state, bid.resource, intToText(bid.quantity), floatToText(bid.price)};
}

const QStringList& orderTitles()
{
    static const QStringList texts{QStringLiteral("№ зак"),     QStringLiteral("Время"),  QStringLiteral("Государство"),
                                   QStringLiteral("Ресурс"),    QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                                   QStringLiteral("№ платежки")};
    return texts;
}

const QList<int>& orderColumnWidths()
{
    static const QList<int> widths{45, 66, 129, 220, 55, 80, 90};
    return widths;
}

void setUpOrderGrid(TextGrid* grid)
{
    grid->setTitles(orderTitles());
    // Number, quantity and price. The payment order in column 6 goes into the row as it is,
    // without a number conversion, and is not listed here.
    grid->setNumericColumns({0, 4, 5});
    // A column is never narrower than its title, whatever the font: "№ зак" is read whole.
    for (int col = 0; col < OrderColumnCount; ++col)
        grid->setColumnWidth(col, std::max(orderColumnWidths()[col], grid->horizontalHeader()->sectionSizeHint(col)));
}

QStringList orderRow(const zak& order)
{
    return {intToText(order.number),  order.time,        order.state, order.operation, intToText(order.quantity),
            floatToText(order.price), order.paymentOrder};
}

} // namespace birzha
