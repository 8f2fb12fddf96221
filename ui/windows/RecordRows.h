#pragma once

#include "core/exchange/Exchange.h"

#include <QList>
#include <QStringList>

namespace birzha {

class TextGrid;

// A bid as the windows show it, column by column: the row of a board in the main window, and the
// fields of the windows that look a bid up by its number.
enum BidColumn { BidNumber, BidTime, BidState, BidResource, BidQuantity, BidPrice, BidColumnCount };
const QStringList& bidTitles(); // "№", "Время", "Государство", "Тип ресурса", "Кол-во", "Цена"
QStringList bidRow(const zayavka& bid);

// An order as the booked-orders list and the order window show it: the titles, the column widths
// and the texts of one order's row.
constexpr int OrderColumnCount = 7;
const QStringList& orderTitles(); // "№ зак", "Время", "Государство", "Ресурс", "Кол-во", "Цена", "№ платежки"
const QList<int>& orderColumnWidths();
// Gives the grid the order titles and column widths.
void setUpOrderGrid(TextGrid* grid);
QStringList orderRow(const zak& order);

} // namespace birzha
