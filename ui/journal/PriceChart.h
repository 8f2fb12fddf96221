#pragma once

#include "core/journal/Journal.h"

#include <QChartView>
#include <QDateTime>
#include <QPixmap>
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

// A chart view that paints a picture of its chart, drawn again only when something in the chart
// changed (its line, axes, titles or layout), or the view's size, palette, style or font did: a
// window shown again repaints the same chart, and drawing a chart costs many times copying it.
class PriceChartView : public QChartView
{
public:
    PriceChartView(QChart* chart, QWidget* parent);
    // How many times the chart has been drawn into the picture.
    int drawings() const { return m_drawings; }

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_picture;
    bool m_stale = true; // the chart changed since the picture was drawn
    int m_drawings = 0;
};

} // namespace birzha
