#pragma once

#include "core/Journal.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <span>
#include <vector>

class QChart;
class QLineSeries;

namespace birzha {

// What a price chart spans: from the game's start to now. An invalid end is taken from the history.
// `price` is the level drawn when the history holds no change (the world price as it stands).
struct PriceChartSpan
{
    QDateTime from;
    QDateTime to;
    std::optional<double> price;
};

// The world price of a resource over the game, drawn as a step line: the price at the start, then each
// change as a vertical step at its moment, held to the end of the span. The time axis always spans
// at least a minute and labels each tick distinctly; the price axis has round ticks.
// The journal window and the game summary's report draw it the same way.
QChart* makePriceChart(const std::vector<PricePoint>& history, const QString& resource, const PriceChartSpan& span);
// Redraws a chart made by makePriceChart for another history.
void drawPriceChart(QChart* chart, const std::vector<PricePoint>& history, const QString& resource,
                    const PriceChartSpan& span);
// A history whose moments are already milliseconds since the epoch, as the journal window keeps one
// for each resource while it takes events.
struct PriceMoment
{
    qint64 msecs = 0;
    double price = 0;
};
void drawPriceChart(QChart* chart, std::span<const PriceMoment> history, const QString& resource,
                    const PriceChartSpan& span);
// The line of a chart made by makePriceChart.
QLineSeries* priceChartSeries(const QChart* chart);

} // namespace birzha
