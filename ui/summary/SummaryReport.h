#pragma once

#include "core/journal/GameSummary.h"

#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace birzha {

// The texts of the summary, shared by its window and its report.
QString dealTimeText(const Deal& deal, const QDate& firstDay); // a deal of a later day shows its date too
// A deal's row: Время, Гос-во продавец, Гос-во покупатель, Тип ресурса, Кол-во, Цена.
constexpr int DealColumns = 6;
QString dealCell(const Deal& deal, int column, const QDate& firstDay);
QStringList dealCells(const Deal& deal, const QDate& firstDay);
QStringList stateTotalsTitles();
QStringList stateTotalsCells(const StateTotals& totals);
QStringList resourceTotalsTitles();
QStringList resourceTotalsCells(const ResourceTotals& totals);
// "Между государствами: 3 сделки, куплено = продано, 12 ед. на 340"
QString balanceText(const GameSummary& summary);

// The report of the game for its debriefing, page by page: the totals per state and per resource, the
// world price of each resource over the game, and every deal.
struct GameReport
{
    const GameSummary& summary;
    const ResourceTable& worldPrices;         // the prices now
    const std::vector<JournalEvent>& journal; // the whole journal, for the prices' history
    QString folder;                           // the data folder the game was played in
};
// Paints it with a painter begun on the device (a PDF writer, a printer).
void paintReport(QPainter& painter, QPagedPaintDevice& device, const GameReport& report);
// Writes the report as a PDF file; throws the message when the file cannot be written.
void writeReportPdf(const QString& path, const GameReport& report);

} // namespace birzha
