/*
 * Keeps a table of texts whose row 0 is the title row and shows it in a Qt view. Callers count
 * rows with the titles included, while Qt sees the titles as the horizontal header and the data
 * rows from 0, so the code shifts by one wherever the two meet. Texts go from setRow and setCell
 * into one flat array, and changed() tells the view what to redraw. Inside a batch changed() only
 * widens a range of rows, which the outermost endBatch reports once.
 */
#include "ui/TextGrid.h"

#include "core/Error.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

namespace birzha {

TextGridModel::TextGridModel(int columns, int rows, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns), m_rows(rows), m_texts(columns * rows), m_numeric(columns)
{
}

int TextGridModel::rowCount(const QModelIndex& parent) const
{
    // The title row is not a model row: 13 stored rows give 12. Cells have no children, so a valid
    // parent gives 0.
    return parent.isValid() ? 0 : m_rows - 1;
}

int TextGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TextGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(index.column()));
    if (role != Qt::DisplayRole)
        return {};
    // Skips the title row: with 6 columns, model row 2 and column 3 is entry (2 + 1) * 6 + 3 = 21.
    return m_texts[(index.row() + 1) * m_columns + index.column()];
}

QVariant TextGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    if (role != Qt::DisplayRole)
        return {};
    return m_texts[section];
}

void TextGridModel::setNumericColumns(std::initializer_list<int> columns)
{
    m_numeric.fill(false);
    // Column numbers outside the table are ignored; columns not listed go back to left alignment.
    for (int col : columns)
        if (col >= 0 && col < m_columns)
            m_numeric[col] = true;
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    // The last model row is m_rows - 2; a table of titles alone has no cells to report.
    if (m_rows > 1)
        emit dataChanged(index(0, 0), index(m_rows - 2, m_columns - 1), {Qt::TextAlignmentRole});
}

Qt::Alignment TextGridModel::alignment(int col) const
{
    const bool numeric = col >= 0 && col < m_columns && m_numeric[col];
    return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString& TextGridModel::slot(int col, int row)
{
    if (col < 0 || col >= m_columns || row < 0 || row >= m_rows)
        throw Error(QStringLiteral("Ячейка (%1, %2) вне таблицы").arg(col).arg(row));
    return m_texts[row * m_columns + col];
}

const QString& TextGridModel::cell(int col, int row) const
{
    // The cast lets reading share the range check of slot(); the text goes out as const and is not
    // changed.
    return const_cast<TextGridModel*>(this)->slot(col, row);
}

void TextGridModel::setCell(int col, int row, const QString& text)
{
    QString& target = slot(col, row);
    // An unchanged text sends no signal, so refilling a grid with the same values redraws nothing.
    if (target == text)
        return;
    target = text;
    changed(row, row);
}

void TextGridModel::clearData()
{
    int last = -1;
    // Starts behind the titles, which stay. Rows are walked downwards, so last ends as the lowest
    // row that lost a text, or -1 when all were empty already.
    for (int i = m_columns; i < m_texts.size(); ++i) {
        if (!m_texts[i].isEmpty()) {
            m_texts[i] = QString();
            last = i / m_columns;
        }
    }
    if (last > 0)
        changed(1, last);
}

void TextGridModel::beginBatch()
{
    ++m_batchDepth;
}

void TextGridModel::endBatch()
{
    // Only the outermost end reports, and a negative m_dirtyFirst means that nothing changed in
    // the batch.
    if (--m_batchDepth > 0 || m_dirtyFirst < 0)
        return;
    // The range is reset before the signals go out, so a batch begun by a receiver starts with an
    // empty one.
    const int first = std::exchange(m_dirtyFirst, -1);
    const int last = std::exchange(m_dirtyLast, -1);
    changed(first, last);
}

void TextGridModel::changed(int firstRow, int lastRow)
{
    if (m_batchDepth > 0) {
        // Changes to rows 5, 2 and 9 merge into the single range 2 to 9; rows between them are
        // reported too.
        m_dirtyFirst = m_dirtyFirst < 0 ? firstRow : std::min(m_dirtyFirst, firstRow);
        m_dirtyLast = std::max(m_dirtyLast, lastRow);
        return;
    }
    // The titles need the header's own signal. A range of 0 to 4 sends that first and then model
    // rows 0 to 3.
    if (firstRow == 0) {
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
        if (lastRow == 0)
            return;
        firstRow = 1;
    }
    emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, m_columns - 1), {Qt::DisplayRole});
}

TextGrid::TextGrid(int columns, int rows, QWidget* parent)
    : QTableView(parent), m_model(new TextGridModel(columns, rows, this))
{
    setModel(m_model);
    // Tab walking a thousand cells would never reach a button.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered before the row height is set, because the header would raise 18 pixels to a larger
    // minimum of the style.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TextGrid::setTitles(const QStringList& titles)
{
    setRow(0, titles);
}

void TextGrid::setRow(int row, const QStringList& texts)
{
    // A list shorter than the table leaves the remaining cells of the row as they were.
    Batch batch(this);
    for (int col = 0; col < texts.size(); ++col)
        setCell(col, row, texts[col]);
}

void TextGrid::setColWidths(std::initializer_list<int> widths)
{
    int col = 0;
    for (int width : widths)
        setColumnWidth(col++, width);
}

bool TextGrid::isCutOff(int col, int row) const
{
    if (row < 1 || row >= rowCount() || col < 0 || col >= colCount())
        return false;
    const QString& text = cell(col, row);
    if (text.isEmpty())
        return false;
    // The item delegate keeps a margin of the style's focus frame on either side of the text.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // With a focus margin of 2 the allowance is 2 * (2 + 1) = 6, so a text 60 pixels wide counts
    // as cut off in a column of 65.
    return fontMetrics().horizontalAdvance(text) + margin > columnWidth(col);
}

bool TextGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && isCutOff(index.column(), index.row() + 1))
        QToolTip::showText(help->globalPos(), cell(index.column(), index.row() + 1), viewport(), visualRect(index));
    else
        QToolTip::hideText();
    // Handled in either case, so the base view shows no tip of its own.
    return true;
}

int TextGrid::heightForRows(int dataRows) const
{
    // Twelve rows of 18 pixels take 216, plus the header and the frame above and below.
    return horizontalHeader()->sizeHint().height() + dataRows * verticalHeader()->defaultSectionSize() +
           2 * frameWidth();
}

int TextGrid::widthForColumns() const
{
    // Room for the vertical scroll bar is counted even while it is hidden.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < colCount(); ++col)
        width += columnWidth(col);
    return width;
}

} // namespace birzha
