#include "ui/journal/PriceChart.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPainter>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace birzha {

namespace {

constexpr qint64 MinimumSpanMs = 60 * 1000;
constexpr int TimeTicks = 5;

QDateTimeAxis* timeAxis(const QChart* chart)
{
    const auto axes = chart->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QDateTimeAxis*>(axes.first());
}

QValueAxis* priceAxis(const QChart* chart)
{
    const auto axes = chart->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

// The clock's resolution the labels need so that ticks spaced this far apart never read the same.
QString timeFormat(const QDateTime& from, const QDateTime& to)
{
    const qint64 stepMs = from.msecsTo(to) / (TimeTicks - 1);
    const QString clock = stepMs < 60 * 1000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    return from.date() == to.date() ? clock : QStringLiteral("dd.MM ") + clock;
}

// A line of many more points than the chart has pixels costs its drawing much and shows nothing more:
// beyond MaxPoints, each of Buckets equal spans of time keeps its first, lowest, highest and last
// point, so the line's outline stays exactly as drawn.
QList<QPointF> thinned(const QList<QPointF>& points)
{
    constexpr qsizetype MaxPoints = 600;
    constexpr int Buckets = 150;
    if (points.size() <= MaxPoints)
        return points;
    const qreal from = points.front().x();
    const qreal span = std::max<qreal>(points.back().x() - from, 1);
    QList<QPointF> kept;
    kept.reserve(4 * Buckets + 2);
    qsizetype i = 0;
    while (i < points.size()) {
        const int bucket = std::min(Buckets - 1, static_cast<int>((points[i].x() - from) / span * Buckets));
        qsizetype low = i;
        qsizetype high = i;
        qsizetype last = i;
        while (last + 1 < points.size() &&
               std::min(Buckets - 1, static_cast<int>((points[last + 1].x() - from) / span * Buckets)) == bucket) {
            ++last;
            if (points[last].y() < points[low].y())
                low = last;
            if (points[last].y() > points[high].y())
                high = last;
        }
        for (qsizetype j : {i, std::min(low, high), std::max(low, high), last})
            if (kept.isEmpty() || kept.back() != points[j])
                kept.append(points[j]);
        i = last + 1;
    }
    return kept;
}

} // namespace

QChart* makePriceChart(const std::vector<PricePoint>& history, const QString& resource, const PriceChartSpan& span)
{
    auto* chart = new QChart;
    auto* series = new QLineSeries(chart);
    series->setName(QStringLiteral("Мировая цена"));
    QPen pen = series->pen();
    pen.setWidth(2);
    series->setPen(pen);
    chart->addSeries(series);
    chart->legend()->hide();
    auto* time = new QDateTimeAxis(chart);
    time->setTickCount(TimeTicks);
    // Upright, the times of a narrow chart run into each other and are cut short; turned, each shows whole.
    time->setLabelsAngle(-90);
    time->setTitleText(QStringLiteral("Время"));
    auto* price = new QValueAxis(chart);
    price->setTitleText(QStringLiteral("Мировая цена"));
    price->setLabelFormat(QStringLiteral("%.6g"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(price, Qt::AlignLeft);
    series->attachAxis(time);
    series->attachAxis(price);
    drawPriceChart(chart, history, resource, span);
    return chart;
}

QLineSeries* priceChartSeries(const QChart* chart)
{
    const auto all = chart->series();
    return all.isEmpty() ? nullptr : qobject_cast<QLineSeries*>(all.first());
}

void drawPriceChart(QChart* chart, const std::vector<PricePoint>& history, const QString& resource,
                    const PriceChartSpan& span)
{
    std::vector<PriceMoment> moments;
    moments.reserve(history.size());
    for (const PricePoint& point : history)
        moments.push_back({point.when.toMSecsSinceEpoch(), point.price});
    drawPriceChart(chart, moments, resource, span);
}

void drawPriceChart(QChart* chart, std::span<const PriceMoment> history, const QString& resource,
                    const PriceChartSpan& span)
{
    QLineSeries* series = priceChartSeries(chart);
    QDateTimeAxis* time = timeAxis(chart);
    QValueAxis* price = priceAxis(chart);
    if (!series || !time || !price)
        return;
    chart->setTitle(resource.isEmpty() ? QString() : QStringLiteral("Мировая цена: %1").arg(resource));

    std::optional<qint64> from;
    std::optional<qint64> to;
    if (span.from.isValid())
        from = span.from.toMSecsSinceEpoch();
    if (span.to.isValid())
        to = span.to.toMSecsSinceEpoch();
    if (!history.empty()) {
        if (!from || *from > history.front().msecs)
            from = history.front().msecs;
        if (!to || *to < history.back().msecs)
            to = history.back().msecs;
    }
    if (!to)
        to = QDateTime::currentMSecsSinceEpoch();
    if (!from || *from > *to)
        from = to;

    // The price before the first change holds from the start; each change steps at its moment.
    QList<QPointF> points;
    points.reserve(2 * static_cast<qsizetype>(history.size()) + 2);
    auto add = [&points](qint64 when, double value) { points.append(QPointF(static_cast<qreal>(when), value)); };
    if (!history.empty()) {
        add(*from, history.front().price);
        for (std::size_t i = 1; i < history.size(); ++i) {
            add(history[i].msecs, history[i - 1].price);
            add(history[i].msecs, history[i].price);
        }
        add(*to, history.back().price);
    } else if (span.price) {
        add(*from, *span.price);
        add(*to, *span.price);
    }
    series->replace(thinned(points));

    // A span too short to read is widened to a minute around it.
    if (*to - *from < MinimumSpanMs) {
        const qint64 widen = (MinimumSpanMs - (*to - *from)) / 2;
        from = *from - widen;
        to = *from + MinimumSpanMs;
    }
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(*from);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(*to);
    time->setRange(start, end);
    time->setFormat(timeFormat(start, end));

    double low = 0;
    double high = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        low = i == 0 ? points[i].y() : std::min(low, points[i].y());
        high = i == 0 ? points[i].y() : std::max(high, points[i].y());
    }
    const double margin = high > low ? (high - low) * 0.1 : std::max(std::abs(high) * 0.1, 1.0);
    price->setRange(low - margin, high + margin);
    price->applyNiceNumbers();
}

PriceChartView::PriceChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
{
    // The scene tells of every change of its items once per pass of the event loop, before the view
    // is painted for it.
    connect(scene(), &QGraphicsScene::changed, this, [this] { m_stale = true; });
}

bool PriceChartView::viewportEvent(QEvent* event)
{
    // The chart looks the same in an active and an inactive window and takes no input: the scene is not
    // told of activation (which would redraw every item, and so the picture, at every opening).
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
        // The graphics view's own handling of these events is what passes them to the scene.
        return QAbstractScrollArea::viewportEvent(event); // NOLINT(bugprone-parent-virtual-call)
    default:
        return QChartView::viewportEvent(event);
    }
}

void PriceChartView::paintEvent(QPaintEvent*)
{
    const qreal ratio = viewport()->devicePixelRatio();
    const QSize size = viewport()->size();
    if (m_stale || m_picture.devicePixelRatio() != ratio || m_picture.deviceIndependentSize().toSize() != size) {
        QPixmap picture(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
        picture.setDevicePixelRatio(ratio);
        // As the view paints: its background, then the scene.
        picture.fill(viewport()->palette().color(viewport()->backgroundRole()));
        QPainter painter(&picture);
        painter.setRenderHints(renderHints());
        render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), viewport()->rect());
        m_picture = std::move(picture);
        m_stale = false;
        ++m_drawings;
    }
    QPainter painter(viewport());
    painter.drawPixmap(0, 0, m_picture);
}

void PriceChartView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange)
        m_stale = true;
    QChartView::changeEvent(event);
}

} // namespace birzha
