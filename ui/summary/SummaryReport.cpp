/*
 * Turns a game's deals and totals into cell texts and lays them out, with price charts, as a paged
 * report. The text functions give plain strings, so the summary window's grids and the report's
 * tables show the same values. paintReport feeds them block by block to one ReportPainter, whose
 * blocks share a vertical position: a block asks for room, draws there and moves the position
 * down, so the order of calls is the order on the page. The painter must already be begun on the
 * same device, since sizes are measured in that device's units. writeReportPdf supplies a PDF
 * device, while the window's print button passes a printer to paintReport directly.
 */
#include "ui/summary/SummaryReport.h"

#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "ui/framework/TextWrap.h"
#include "ui/journal/PriceChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace birzha {

namespace {

// Two digits of a clock or a date, without the cost of a formatted conversion per cell: a table of
// a hundred thousand deals formats its times in one pass.
void twoDigits(QChar* out, int value)
{
    // The value must lie in 0..99, as no third digit is written: 7 gives "07", 42 gives "42".
    out[0] = QChar(u'0' + value / 10);
    out[1] = QChar(u'0' + value % 10);
}

QString count(std::int64_t value)
{
    return QString::number(value);
}

} // namespace

// The date is added only when both days are valid and differ, so an unknown day on either side
// leaves the time alone.
QString dealTimeText(const Deal& deal, const QDate& firstDay)
{
    const QTime time = deal.time;
    const QDate day = deal.date;
    const bool dated = day.isValid() && firstDay.isValid() && day != firstDay;
    // Filling the text with colons puts the separators of the time in place beforehand, so only
    // the digits and the date's own separators are written. The lengths are exact: "09:07:30" is 8
    // characters and "03.05 09:07:30" is 14.
    QString text(dated ? 14 : 8, u':');
    QChar* out = text.data();
    if (dated) {
        twoDigits(out, day.day());
        out[2] = u'.';
        twoDigits(out + 3, day.month());
        out[5] = u' ';
        // The time is written at the same offsets in both forms; a date and its space move its
        // start by 6.
        out += 6;
    }
    twoDigits(out, time.hour());
    twoDigits(out + 3, time.minute());
    twoDigits(out + 6, time.second());
    return text;
}

// The case numbers are the column order that the titles, the figures' columns and DealColumns rely
// on, so a new column has to be added to all of them. A column outside 0..5 gives an empty text.
// The window's grid calls this for single cells as it paints them.
QString dealCell(const Deal& deal, int column, const QDate& firstDay)
{
    switch (column) {
    case 0:
        return dealTimeText(deal, firstDay);
    case 1:
        return deal.seller;
    case 2:
        return deal.buyer;
    case 3:
        return deal.resource;
    case 4:
        return QString::number(deal.quantity);
    case 5:
        return floatToText(deal.price);
    default:
        return {};
    }
}

// Going through dealCell keeps the report's rows the same as the window's.
QStringList dealCells(const Deal& deal, const QDate& firstDay)
{
    QStringList cells;
    cells.reserve(DealColumns);
    for (int column = 0; column < DealColumns; ++column)
        cells << dealCell(deal, column, firstDay);
    return cells;
}

// The order must match stateTotalsCells, and so must the column widths and figures' column numbers
// given wherever these titles are used.
QStringList stateTotalsTitles()
{
    return {QStringLiteral("Государство"),     QStringLiteral("Куплено у гос-в"), QStringLiteral("на сумму"),
            QStringLiteral("Продано гос-вам"), QStringLiteral("на сумму"),        QStringLiteral("Куплено у биржи"),
            QStringLiteral("на сумму"),        QStringLiteral("Продано бирже"),   QStringLiteral("на сумму")};
}

QStringList stateTotalsCells(const StateTotals& totals)
{
    return {totals.state,
            count(totals.boughtFromStates.count),
            floatToText(totals.boughtFromStates.sum),
            count(totals.soldToStates.count),
            floatToText(totals.soldToStates.sum),
            count(totals.boughtFromExchange.count),
            floatToText(totals.boughtFromExchange.sum),
            count(totals.soldToExchange.count),
            floatToText(totals.soldToExchange.sum)};
}

QStringList resourceTotalsTitles()
{
    return {QStringLiteral("Ресурс"),   QStringLiteral("Объём, ед."),    QStringLiteral("Сделок"),
            QStringLiteral("На сумму"), QStringLiteral("Цена в начале"), QStringLiteral("Цена сейчас")};
}

QStringList resourceTotalsCells(const ResourceTotals& totals)
{
    // A price that is not known leaves its cell empty, so that it cannot be read as a price of
    // zero.
    const auto price = [](const std::optional<double>& value) { return value ? floatToText(*value) : QString(); };
    return {totals.resource,
            count(totals.volume()),
            count(totals.betweenStates.count + totals.boughtFromExchange.count + totals.soldToExchange.count),
            floatToText(totals.betweenStates.sum + totals.boughtFromExchange.sum + totals.soldToExchange.sum),
            price(totals.startPrice),
            price(totals.price)};
}

QString balanceText(const GameSummary& summary)
{
    const TradeTotals& between = summary.betweenStates();
    // One call of arg fills all seven markers, so the arguments must stay in the order of their
    // numbers.
    return QStringLiteral("Между государствами: сделок %1, куплено = продано: %2 ед. на сумму %3. "
                          "С биржей: куплено %4 ед. на сумму %5, продано %6 ед. на сумму %7.")
        .arg(count(between.count), count(between.quantity), floatToText(between.sum),
             count(summary.boughtFromExchange().quantity), floatToText(summary.boughtFromExchange().sum),
             count(summary.soldToExchange().quantity), floatToText(summary.soldToExchange().sum));
}

namespace {

// The price axis of a chart in the console's number text: the chart's own labels write the point
// whatever the separator, so the same ticks are labelled again, each as floatToText writes it.
void labelPricesAsNumberText(QChart* chart)
{
    const auto vertical = chart->axes(Qt::Vertical);
    auto* values = vertical.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(vertical.first());
    // With fewer than two ticks the division by ticks - 1 below would have no meaning, so such a
    // chart keeps its own axis.
    if (!values || values->tickCount() < 2)
        return;
    const double low = values->min();
    const double high = values->max();
    const int ticks = values->tickCount();
    auto* labels = new QCategoryAxis(chart);
    labels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The start is set before the first category is appended, because each category begins where
    // the one before it ends.
    labels->setStartValue(low);
    // The ticks are spread evenly with both ends included: from 10 to 30 with 5 ticks they fall on
    // 10, 15, 20, 25 and 30. The label stands on the value itself, not in the middle of its
    // category.
    for (int i = 0; i < ticks; ++i)
        labels->append(floatToText(low + (high - low) * i / (ticks - 1)), low + (high - low) * i / (ticks - 1));
    labels->setTitleText(values->titleText());
    labels->setLabelsFont(values->labelsFont());
    labels->setTitleFont(values->titleFont());
    // The series are noted before the old axis goes, and are then attached to the new one; without
    // an attached price axis the line would not be scaled by the labels beside it. removeAxis
    // hands the old axis back to the caller, hence the delete, and its titles and fonts must be
    // copied before that.
    const auto series = chart->series();
    chart->removeAxis(values);
    delete values;
    chart->addAxis(labels, Qt::AlignLeft);
    for (QAbstractSeries* line : series)
        line->attachAxis(labels);
    // The old range is set again at the end so that the line keeps the scale it was drawn with.
    labels->setRange(low, high);
}

// The widths of a table's columns in `width`: each column its share by weight but never less than its
// least; what the columns held to their least take comes out of the others' shares. When the least
// widths alone pass the width, each column gets its least scaled down to fit.
std::vector<double> reportColumnWidths(double width, const std::vector<double>& weights,
                                       const std::vector<double>& least)
{
    // Both vectors must have one entry for each column.
    const std::size_t n = weights.size();
    std::vector<double> widths(n, 0);
    const double needed = std::accumulate(least.begin(), least.end(), 0.0);
    // Scaling keeps the proportions: least widths of 150 and 50 in a width of 100 become 75 and
    // 25. The equal split serves only a width of zero or less with no least widths, where the
    // scaling would divide by zero.
    if (needed >= width) {
        for (std::size_t c = 0; c < n; ++c)
            widths[c] = needed > 0 ? least[c] * width / needed : width / static_cast<double>(n);
        return widths;
    }
    // Each round holds at least one more column to its least; the shares of the others always leave
    // one of them its least, so the rounds end.
    std::vector<bool> held(n, false);
    // For a width of 100, weights 1, 1, 2 and least widths 40, 10, 10, the first round shares out
    // 25, 25, 50 and holds the first column to 40. The second shares the remaining 60 by weights 1
    // and 2, giving 20 and 40, and holds nothing, so the result is 40, 20, 40.
    for (bool more = true; more;) {
        double free = width;
        double weight = 0;
        for (std::size_t c = 0; c < n; ++c) {
            if (held[c])
                free -= least[c];
            else
                weight += weights[c];
        }
        // Columns held during this pass do not change the shares of the others until the next
        // round, which is why any new hold asks for one more.
        more = false;
        for (std::size_t c = 0; c < n; ++c) {
            if (held[c])
                continue;
            widths[c] = weight > 0 ? free * weights[c] / weight : 0;
            if (widths[c] < least[c]) {
                held[c] = true;
                more = true;
            }
        }
    }
    // A held column still carries the too small share from the round that held it, so its least is
    // put in only now.
    for (std::size_t c = 0; c < n; ++c)
        if (held[c])
            widths[c] = least[c];
    return widths;
}

// Lays the report out top to bottom, starting a new page where the next block does not fit.
class ReportPainter
{
public:
    // All measures are in device units and follow its resolution: at 300 dots per inch the margin
    // is 180. Fonts are measured against the device too, otherwise the line height would be that
    // of the screen. The body font is left set on the painter, and the blocks count on finding it
    // there.
    ReportPainter(QPagedPaintDevice& device, QPainter& painter) : m_device(device), m_painter(painter)
    {
        const double dpi = device.logicalDpiY();
        m_margin = dpi * 0.6;
        m_width = device.width() - 2 * m_margin;
        m_bottom = device.height() - m_margin;
        m_y = m_margin;
        m_body = painter.font();
        m_body.setPointSizeF(9);
        m_heading = m_body;
        m_heading.setBold(true);
        m_heading.setPointSizeF(12);
        m_bold = m_body;
        m_bold.setBold(true);
        m_painter.setFont(m_body);
        m_line = QFontMetricsF(m_body, &device).height() * 1.25;
    }

    double width() const { return m_width; }
    double line() const { return m_line; }

    void room(double height)
    {
        // At the top of a page no new one is started, so a block higher than a page does not leave
        // an empty page before it.
        if (m_y + height > m_bottom && m_y > m_margin) {
            m_device.newPage();
            m_y = m_margin;
        }
    }

    void heading(const QString& text)
    {
        m_painter.setFont(m_heading);
        const double height = QFontMetricsF(m_heading, &m_device).height() * 1.5;
        // Three body lines are asked for beyond the heading itself, so that it is not left alone
        // at the foot of a page.
        room(height + 3 * m_line);
        m_y += height * 0.3;
        m_painter.drawText(QRectF(m_margin, m_y, m_width, height), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += height;
        m_painter.setFont(m_body);
    }

    void paragraph(const QString& text)
    {
        // The text is measured in a box of practically unlimited height, and before room() is
        // called, since the height decides whether a new page is needed. Only the height is used,
        // so the box's top does not matter.
        const QRectF bounds = m_painter.boundingRect(QRectF(m_margin, 0, m_width, 1e6), Qt::TextWordWrap, text);
        room(bounds.height());
        m_painter.drawText(QRectF(m_margin, m_y, m_width, bounds.height()), Qt::TextWordWrap, text);
        m_y += bounds.height() + m_line * 0.3;
    }

    // A table: the titles wrap between their words, each column at least as wide as the longest word of
    // its title (and a figures' column as its widest figure), the rest shared by the weights; a name too
    // long for its column wraps over more lines. The titles repeat on every page the table runs over.
    void table(const QStringList& titles, const std::vector<QStringList>& rows, const std::vector<double>& weights,
               const std::vector<int>& numeric)
    {
        const double pad = m_line * 0.2;
        const auto isNumeric = [&numeric](std::size_t c) {
            return std::find(numeric.begin(), numeric.end(), static_cast<int>(c)) != numeric.end();
        };
        const QFontMetricsF titleMetrics(m_bold, &m_device);
        const QFontMetricsF cellMetrics(m_body, &m_device);
        // The least widths are taken over all the rows before anything is drawn, so the columns
        // keep the same widths on every page.
        std::vector<double> least(weights.size(), 0);
        for (std::size_t c = 0; c < least.size(); ++c) {
            for (const QString& word : titles.value(static_cast<qsizetype>(c)).split(u' ', Qt::SkipEmptyParts))
                least[c] = std::max(least[c], titleMetrics.horizontalAdvance(word));
            if (isNumeric(c))
                for (const QStringList& row : rows)
                    least[c] = std::max(least[c], cellMetrics.horizontalAdvance(row.value(static_cast<qsizetype>(c))));
            // The padding on both sides is included because cellWidth takes it off again; the
            // extra unit leaves a little slack around the widest word.
            least[c] += 2 * pad + 1;
        }
        const std::vector<double> widths = reportColumnWidths(m_width, weights, least);
        // These are the column edges, one more than there are columns, so that x[c + 1] is valid
        // for the last column.
        std::vector<double> x{m_margin};
        for (double w : widths)
            x.push_back(x.back() + w);
        const auto cellWidth = [&](std::size_t c) { return x[c + 1] - x[c] - 2 * pad; };

        // Lines of a row's cells: figures stay on one line, names and titles wrap.
        const auto cellLines = [&](const QStringList& cells, const QFont& font, bool wrapFigures) {
            std::vector<QStringList> lines;
            for (std::size_t c = 0; c < widths.size(); ++c) {
                // A row shorter than the table gives empty cells rather than an index out of
                // range.
                const QString cell = cells.value(static_cast<qsizetype>(c));
                lines.push_back(isNumeric(c) && !wrapFigures ? QStringList{cell}
                                                             : wrappedLines(cell, font, cellWidth(c), &m_device));
            }
            return lines;
        };
        const auto drawLines = [&](const std::vector<QStringList>& lines, double height, bool bottom) {
            for (std::size_t c = 0; c < lines.size(); ++c) {
                const auto count = static_cast<double>(lines[c].size());
                // Titles stand on the bottom of their row and cells on its top: in a title row of
                // 3 lines, a title of one line starts 2 lines down.
                double y = m_y + (bottom ? height - count * m_line : 0);
                for (const QString& line : lines[c]) {
                    // Trimming keeps spaces at the ends of a wrapped line from moving the text
                    // away from the edge it is aligned to.
                    m_painter.drawText(QRectF(x[c] + pad, y, cellWidth(c), m_line),
                                       (isNumeric(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                                       line.trimmed());
                    y += m_line;
                }
            }
        };
        const auto height = [this](const std::vector<QStringList>& lines) {
            // A row takes at least one line, even when it has no cells.
            qsizetype most = 1;
            for (const QStringList& cell : lines)
                most = std::max(most, cell.size());
            return static_cast<double>(most) * m_line;
        };

        const std::vector<QStringList> titleLines = cellLines(titles, m_bold, true);
        const double titleHeight = height(titleLines);
        // Draws at the current position and moves it past the titles, so it can be called again on
        // each new page. The body font is restored for the rows that follow.
        const auto titleRow = [&] {
            m_painter.setFont(m_bold);
            drawLines(titleLines, titleHeight, true);
            m_painter.setFont(m_body);
            m_y += titleHeight;
            m_painter.drawLine(QPointF(m_margin, m_y), QPointF(m_margin + m_width, m_y));
        };
        // Room for the titles and one more line keeps the titles from closing a page without a row
        // under them.
        room(titleHeight + m_line);
        titleRow();
        for (const QStringList& row : rows) {
            const std::vector<QStringList> lines = cellLines(row, m_body, false);
            const double rowHeight = height(lines);
            if (m_y + rowHeight > m_bottom) {
                // The row is already known not to fit, so this starts a new page; the titles'
                // height is counted because they are drawn again above the row.
                room(titleHeight + rowHeight);
                titleRow();
            }
            drawLines(lines, rowHeight, false);
            m_y += rowHeight;
        }
        m_y += m_line * 0.5;
    }

    // The world price of one resource over the game, drawn as the journal window draws it, scaled into
    // its box.
    void chart(const QRectF& box, const std::vector<PricePoint>& history, const QString& resource,
               const PriceChartSpan& span)
    {
        // The scene lives only for this call and takes the chart with it when it goes, so nothing
        // is kept between charts.
        QGraphicsScene scene;
        QChart* chart = makePriceChart(history, resource, span);
        labelPricesAsNumberText(chart);
        scene.addItem(chart); // the scene owns it from here
        // The chart is laid out at one fixed size and then scaled, so its text and lines keep
        // their proportions at any device resolution. The box made in charts() has the same 480 to
        // 300 ratio, so the chart fills it.
        const QSizeF size(480, 300);
        chart->resize(size);
        scene.render(&m_painter, box, QRectF(QPointF(0, 0), size), Qt::KeepAspectRatio);
    }

    // Charts two abreast, each spanning the game from the journal's first event to now.
    void charts(const GameReport& report)
    {
        // With a page width of 1000 and a line of 40, each chart is 480 wide and 300 high, and the
        // second starts 520 from the margin.
        const double gap = m_line;
        const double half = (m_width - gap) / 2;
        const double height = half * 300 / 480;
        PriceChartSpan span;
        // An empty journal leaves the start invalid, and the chart then takes it from the history.
        // The end is read once, so all the charts share the same time span.
        if (!report.journal.empty())
            span.from = QDateTime(report.journal.front().date, report.journal.front().time);
        span.to = QDateTime::currentDateTime();
        const QStringList& names = resourceNames();
        for (int k = 0; k < names.size(); k += 2) {
            room(height);
            // With an odd number of resources the last row holds a single chart.
            for (int j = k; j < std::min(k + 2, int(names.size())); ++j) {
                // The price table's index is one above the name's place in the list. This price is
                // the level drawn for a resource whose price never changed.
                span.price = report.worldPrices[j + 1];
                chart(QRectF(m_margin + (j - k) * (half + gap), m_y, half, height),
                      priceHistory(report.journal, names[j]), names[j], span);
            }
            m_y += height + gap * 0.5;
        }
    }

private:
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    QFont m_body;
    QFont m_heading;
    QFont m_bold;
    double m_margin = 0;
    double m_width = 0;
    // The lowest position a block may reach, with the bottom margin already taken off.
    double m_bottom = 0;
    // Where the next block starts on the current page; room() sets it back to the top margin on a
    // new page.
    double m_y = 0;
    double m_line = 0;
};

} // namespace

void paintReport(QPainter& painter, QPagedPaintDevice& device, const GameReport& report)
{
    ReportPainter out(device, painter);
    const GameSummary& summary = report.summary;

    out.heading(QStringLiteral("Отчёт об игре"));
    out.paragraph(QStringLiteral("Папка данных: %1\nСоставлен: %2\nСделок: %3")
                      .arg(QDir::toNativeSeparators(report.folder),
                           QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")))
                      .arg(summary.deals().size()));

    out.heading(QStringLiteral("Итоги по государствам"));
    std::vector<QStringList> rows;
    for (const StateTotals& totals : summary.states())
        rows.push_back(stateTotalsCells(totals));
    // The totals of the whole game close the table as one more row of the same columns.
    rows.push_back(stateTotalsCells(summary.gameTotals()));
    // The weights need one entry for each title, and the last list holds the zero-based columns of
    // figures, which are aligned right and kept on one line.
    out.table(stateTotalsTitles(), rows, {3, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6}, {1, 2, 3, 4, 5, 6, 7, 8});
    out.paragraph(balanceText(summary));

    out.heading(QStringLiteral("Итоги по ресурсам"));
    rows.clear();
    for (const ResourceTotals& totals : summary.resources(report.worldPrices))
        rows.push_back(resourceTotalsCells(totals));
    out.table(resourceTotalsTitles(), rows, {4, 1.5, 1.2, 1.8, 1.8, 1.8}, {1, 2, 3, 4, 5});

    out.heading(QStringLiteral("Мировые цены за игру"));
    out.charts(report);

    out.heading(QStringLiteral("Сделки"));
    rows.clear();
    rows.reserve(summary.deals().size());
    // The first deal's day is the one shown without a date, as in the window; with no deals the
    // table has only its titles.
    const QDate firstDay = summary.deals().empty() ? QDate() : summary.deals().front().date;
    for (const Deal& deal : summary.deals())
        rows.push_back(dealCells(deal, firstDay));
    out.table({QStringLiteral("Время"), QStringLiteral("Гос-во продавец"), QStringLiteral("Гос-во покупатель"),
               QStringLiteral("Тип ресурса"), QStringLiteral("Кол-во"), QStringLiteral("Цена")},
              rows, {1.4, 2.2, 2.2, 3, 1, 1.4}, {4, 5});
}

void writeReportPdf(const QString& path, const GameReport& report)
{
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Отчёт об игре"));
    writer.setCreator(QStringLiteral("БИРЖА"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The page size and resolution are set before the painter begins, as ReportPainter works out
    // its margins and line height from them once.
    writer.setResolution(300);
    QPainter painter;
    // Beginning the painter is what opens the file, so a path that cannot be written shows up
    // here.
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Отчёт не записан: файл «%1» не открыт").arg(QDir::toNativeSeparators(path)));
    paintReport(painter, writer, report);
    // The painter is ended explicitly so that a failure to finish is reported as an error; left to
    // its destructor, the result would be lost.
    if (!painter.end())
        throw Error(QStringLiteral("Отчёт не записан: файл «%1»").arg(QDir::toNativeSeparators(path)));
}

} // namespace birzha
