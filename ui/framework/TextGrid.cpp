/*
 * Draws tables of text cheaply: a model numbers its rows from the titles at 0, and a view, a
 * delegate and headers reuse shaped lines and finished pictures. A write goes through slot() to
 * changed(), which emits at once or, inside a batch, widens one dirty range that the outermost
 * endBatch() sends. The delegate takes plain one-line cells from a process-wide cache of shaped
 * text and hands the rest to the standard painting. The table keeps one image for the active and
 * one for the inactive window and drops both when content, selection or layout changes. Focus and
 * activation events are narrowed so that they repaint the frame or the marked cells, not the whole
 * grid.
 */
#include "ui/framework/TextGrid.h"

#include "core/base/Error.h"

#include <QAccessible>
#include <QApplication>
#include <QCache>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>

namespace birzha {

// Texts lie row after row in one list, with the titles as row 0. With 3 columns and 5 rows there
// are 15 texts, 3 of them titles, and the views see 4 rows.
TextGridModel::TextGridModel(int columns, int rows, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns), m_rows(rows), m_texts(columns * rows), m_numeric(columns)
{
}

int TextGridModel::rowCount(const QModelIndex& parent) const
{
    // The title row is served by headerData(), so the views count one row fewer than m_rows. A
    // valid parent gets 0 because the cells of a table have no children.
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
    // The source is asked with the grid's row number, where the first data row is 1, while the
    // view's index starts at 0.
    if (m_source)
        return m_source(index.column(), index.row() + 1);
    // With 4 columns, the view's row 2 and column 1 give (2 + 1) * 4 + 1, the text at position 13.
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
    const QString& title = m_texts[section];
    if (!m_titlesOnTwoLines)
        return title;
    // Looks for the space nearest the middle by comparing doubled positions, which avoids halves.
    // In a title of 13 characters with spaces at 4 and 7 the distances are 5 and 1, so the break
    // goes to 7. On a tie the earlier space stays, and a title without spaces remains on one line.
    qsizetype best = -1;
    for (qsizetype i = title.indexOf(u' '); i >= 0; i = title.indexOf(u' ', i + 1))
        if (best < 0 || std::abs(2 * i - title.size()) < std::abs(2 * best - title.size()))
            best = i;
    if (best < 0)
        return title;
    // The break is put into a copy, so cell() still returns the title as it was set.
    QString shown = title;
    shown[best] = u'\n';
    return shown;
}

void TextGridModel::setTitlesOnTwoLines(bool twoLines)
{
    m_titlesOnTwoLines = twoLines;
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void TextGridModel::setNumericColumns(std::initializer_list<int> columns)
{
    // Each call replaces the previous choice instead of adding to it; column numbers outside the
    // table are skipped.
    m_numeric.fill(false);
    for (int col : columns)
        if (col >= 0 && col < m_columns)
            m_numeric[col] = true;
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    // With the title row alone there is no data row to report, and m_rows - 2 would be -1.
    if (m_rows > 1)
        emit dataChanged(index(0, 0), index(m_rows - 2, m_columns - 1), {Qt::TextAlignmentRole});
}

Qt::Alignment TextGridModel::alignment(int col) const
{
    const bool numeric = col >= 0 && col < m_columns && m_numeric[col];
    return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The one checked way to a stored text, in grid numbering with titles at row 0. It throws Error
// for a cell outside the table and also for a row that the source supplies, since m_texts has no
// place for it. The reference holds until m_texts is resized.
QString& TextGridModel::slot(int col, int row)
{
    if (col < 0 || col >= m_columns || row < 0 || row >= m_rows)
        throw Error(QStringLiteral("Ячейка (%1, %2) вне таблицы").arg(col).arg(row));
    if (row >= storedRows())
        throw Error(QStringLiteral("Ячейка (%1, %2) не хранится: её текст даёт таблица-источник").arg(col).arg(row));
    return m_texts[row * m_columns + col];
}

QString TextGridModel::cell(int col, int row) const
{
    // Data rows inside the table come from the source when one is set. Titles and wrong
    // coordinates go on to slot(), which returns the stored title or throws. The const_cast merely
    // shares those checks; the text is returned as a copy.
    if (m_source && row > 0 && row < m_rows && col >= 0 && col < m_columns)
        return m_source(col, row);
    return const_cast<TextGridModel*>(this)->slot(col, row);
}

void TextGridModel::setCellSource(CellSource source)
{
    // The whole exchange lies inside a model reset, after which the views read everything anew. A
    // range still waiting in a batch is therefore dropped, and the later endBatch() finds nothing
    // to send.
    beginResetModel();
    m_source = std::move(source);
    m_texts.resize(qsizetype(m_columns) * storedRows());
    m_dirtyFirst = m_dirtyLast = -1;
    endResetModel();
}

void TextGridModel::setCell(int col, int row, const QString& text)
{
    QString& target = slot(col, row);
    // Writing the same text again emits nothing, so refilling a grid with unchanged data causes no
    // repaint.
    if (target == text)
        return;
    target = text;
    changed(row, row);
}

void TextGridModel::clearRowsFrom(int row)
{
    int first = -1;
    int last = -1;
    // Starts at row 1 at the earliest, so the titles survive even when row is 0. Just the cells
    // that had text are counted: with 3 columns a text at position 7 belongs to row 2. The rows
    // from the first to the last cleared cell are then reported as one change.
    for (qsizetype i = qsizetype(std::max(row, 1)) * m_columns; i < m_texts.size(); ++i) {
        if (!m_texts[i].isEmpty()) {
            m_texts[i] = QString();
            last = static_cast<int>(i / m_columns);
            if (first < 0)
                first = last;
        }
    }
    if (first > 0)
        changed(first, last);
}

void TextGridModel::setRowCount(int rows)
{
    // The count includes the title row, which cannot be removed, hence the minimum of 1.
    rows = std::max(rows, 1);
    if (rows > m_rows) {
        // The range is in the view's numbering. Growing from 5 to 8 rows announces view rows 4 to
        // 6; shrinking from 8 to 5 announces the same three. The count and the texts must change
        // between the begin and end calls, because the views may query the model as soon as the
        // end call is made.
        beginInsertRows({}, m_rows - 1, rows - 2);
        m_rows = rows;
        m_texts.resize(qsizetype(m_columns) * storedRows());
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows - 1, m_rows - 2);
        m_rows = rows;
        m_texts.resize(qsizetype(m_columns) * storedRows());
        endRemoveRows();
        // A range waiting in a batch must not name removed rows. With 5 rows left, a waiting 3..7
        // becomes 3..4, while 6..7 lies wholly in the removed part and is forgotten.
        m_dirtyLast = std::min(m_dirtyLast, m_rows - 1);
        if (m_dirtyLast < m_dirtyFirst)
            m_dirtyFirst = m_dirtyLast = -1;
    }
}

void TextGridModel::beginBatch()
{
    ++m_batchDepth;
}

void TextGridModel::endBatch()
{
    // Batches nest, and an inner end sends nothing. The depth is already 0 when changed() is
    // called below, so that call emits instead of collecting again; each beginBatch() therefore
    // needs exactly one endBatch().
    if (--m_batchDepth > 0 || m_dirtyFirst < 0)
        return;
    const int first = std::exchange(m_dirtyFirst, -1);
    const int last = std::exchange(m_dirtyLast, -1);
    changed(first, last);
}

void TextGridModel::changed(int firstRow, int lastRow)
{
    // One range covers the whole batch: changes in rows 2 and 9 are sent as 2..9, with the
    // untouched rows between them.
    if (m_batchDepth > 0) {
        m_dirtyFirst = m_dirtyFirst < 0 ? firstRow : std::min(m_dirtyFirst, firstRow);
        m_dirtyLast = std::max(m_dirtyLast, lastRow);
        return;
    }
    // Row 0 belongs to the header and has a signal of its own. A change of rows 0..3 becomes one
    // header signal and one data signal for the view's rows 0..2.
    if (firstRow == 0) {
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
        if (lastRow == 0)
            return;
        firstRow = 1;
    }
    emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, m_columns - 1), {Qt::DisplayRole});
}

namespace {

// Keeps a widget from scheduling any redraw while the standard handling of an event runs, so that the
// grid can redraw only what the event changed.
class NoRedraw
{
public:
    // Remembers the earlier state so that the destructor does not switch on updates that were
    // already off. The attribute is set directly because setUpdatesEnabled(true) would itself
    // schedule a repaint of the whole widget. Set this way it does not reach child widgets, so a
    // viewport needs a guard of its own.
    explicit NoRedraw(QWidget* widget) : m_widget(widget), m_was(widget->testAttribute(Qt::WA_UpdatesDisabled))
    {
        m_widget->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    ~NoRedraw() { m_widget->setAttribute(Qt::WA_UpdatesDisabled, m_was); }
    NoRedraw(const NoRedraw&) = delete;
    NoRedraw& operator=(const NoRedraw&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

bool isActivationChange(const QEvent* event)
{
    return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
}

// The headers look the same in an active and an inactive window; telling them would only redraw them.
class ActivationBlind : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true stops the event before the header sees it; other events pass on.
    bool eventFilter(QObject*, QEvent* event) override { return isActivationChange(event); }
};

// A line of text shaped once: laying out and shaping a cell's text costs many times its drawing, and a
// window opened again draws the same texts in the same columns.
struct ShapedLine
{
    QList<QGlyphRun> glyphs; // placed as QTextLayout::draw would place them at the line's origin
    qreal natural = 0;
    int height = 0;
    // When set, glyphs stays empty and the caller must paint the cell the standard way.
    bool severalLines = false;
};

// The shapes of the texts drawn lately, shared by every grid; the oldest are forgotten first.
QCache<QString, ShapedLine>& shapedLines()
{
    // Each entry has the default cost of 1, so up to 8192 lines are kept. A reference into the
    // cache holds just as long as its entry does.
    static QCache<QString, ShapedLine> cache(8192);
    return cache;
}

// The text laid out in one line of the width, as it draws; an elided text is cut to the width first.
const ShapedLine& shapedLine(const QString& text, const QFont& font, const QString& fontKey,
                             const QTextOption& textOption, int width, Qt::TextElideMode elide = Qt::ElideNone)
{
    // The key: the font (its length first), then the width, the alignment, the direction and the eliding as characters,
    // then the text (last, so that no two keys run into each other).
    const auto number = static_cast<quint32>(width);
    const auto layoutFlags = static_cast<quint32>(textOption.alignment()) | quint32(textOption.textDirection()) << 16;
    QString key;
    // The 7 extra characters are one for the length of the font key and two for each of the three
    // numbers, which are split into 16-bit halves: a width of 300 is stored as 300 and 0.
    key.reserve(fontKey.size() + 7 + text.size());
    key += QChar(char16_t(fontKey.size()));
    key += fontKey;
    for (const quint32 part : {number, layoutFlags, static_cast<quint32>(elide)}) {
        key += QChar(char16_t(part & 0xffffU));
        key += QChar(char16_t(part >> 16));
    }
    key += text;
    if (const ShapedLine* known = shapedLines().object(key))
        return *known;
    auto shaped = std::make_unique<ShapedLine>();
    QTextLayout layout(elide == Qt::ElideNone ? text : QFontMetrics(font).elidedText(text, elide, width), font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    shaped->natural = line.naturalTextWidth();
    shaped->height = static_cast<int>(std::ceil(line.height()));
    // A second line can be created just when text is left over after the first, as with an
    // explicit line separator inside the text.
    shaped->severalLines = layout.createLine().isValid();
    layout.endLayout();
    if (!shaped->severalLines)
        shaped->glyphs = layout.glyphRuns();
    // The cache owns the object after insert(), so the reference is taken before release(). It
    // remains usable because a cost of 1 is far below the limit; QCache deletes at once an object
    // that costs more than its limit.
    const ShapedLine& result = *shaped;
    shapedLines().insert(key, shaped.release());
    return result;
}

} // namespace

void TextCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The quick way covers a cell that is neither selected, focused nor edited, does not wrap and
    // carries no look of its own. Anything else goes to the standard delegate, here and at the
    // later checks, so the quick way must give the same picture as that delegate.
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing) ||
        option.features & QStyleOptionViewItem::WrapText || !plain(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return; // an unselected cell without text draws nothing over the grid's background
    if (text.contains(u'\n')) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    Qt::Alignment alignment = option.displayAlignment;
    // An alignment given by the model takes precedence over the view's option. It is then mirrored
    // for right-to-left layouts, and anything but plain left or right, such as centred text, is
    // left to the standard painting.
    if (const QVariant value = index.data(Qt::TextAlignmentRole); value.isValid())
        alignment = Qt::Alignment(value.toInt());
    const Qt::Alignment horizontal = QStyle::visualAlignment(option.direction, alignment) &
                                     (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    if (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The same margin on either side as the standard item painting uses. With a margin of 3, a
    // cell 100 wide leaves room for 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect& cell = option.rect;
    const int room = cell.width() - 2 * margin;

    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, alignment));
    // Building a font's key is costly compared with comparing fonts, so the key is kept until a
    // cell with another font comes.
    if (option.font != m_font) {
        m_font = option.font;
        m_fontKey = option.font.key();
    }
    const ShapedLine& whole = shapedLine(text, option.font, m_fontKey, textOption, room);
    if (whole.severalLines) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal natural = whole.natural;
    const int height = whole.height;
    const bool cut = natural > room;
    // The text's own rectangle in the cell, as the style places it: as wide as the text unless
    // the whole cell shows as selected, centred in the cell's height by the cell's alignment.
    const int width = option.showDecorationSelected || cut
                          ? cell.width()
                          : std::min(int(std::ceil(natural)) + 2 * margin, cell.width());
    // With a cell 100 wide, a margin of 3 and a text 40.2 wide, the outer rectangle is 41 + 6 = 47
    // wide and the inner one 41. That differs from the room of 94, so the line is taken anew for
    // 41: a right-aligned line shaped for 94 would carry its glyphs some 53 pixels too far right.
    const QRect outer =
        option.showDecorationSelected
            ? cell
            : QStyle::alignedRect(option.direction, alignment, QSize(width, height).boundedTo(cell.size()), cell);
    const QRect inner = outer.adjusted(margin, 0, -margin, 0);
    // A text too long for its cell ends in an ellipsis, laid out in its cut form.
    const ShapedLine& drawn =
        cut ? shapedLine(text, option.font, m_fontKey, textOption, inner.width(), option.textElideMode)
        : inner.width() != room ? shapedLine(text, option.font, m_fontKey, textOption, inner.width())
                                : whole;
    const QPointF position(
        inner.x(), QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment, QSize(inner.width(), height), inner).top());

    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // The pen is put back by hand, so the dearer save() and restore() are needed just for cells
    // that must be clipped: cut texts and lines taller than the cell.
    const QPen pen = painter->pen();
    painter->setPen(option.palette.color(group, QPalette::Text));
    const bool clip = cut || height > cell.height();
    if (clip) {
        painter->save();
        painter->setClipRect(cell);
    }
    for (const QGlyphRun& run : drawn.glyphs)
        painter->drawGlyphRun(position, run);
    if (clip)
        painter->restore();
    painter->setPen(pen);
}

// True when the model gives the cell nothing but its text (and perhaps an alignment).
bool TextCellPainter::plain(const QModelIndex& index)
{
    for (const int role :
         {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole, Qt::DecorationRole, Qt::CheckStateRole})
        if (index.data(role).isValid())
            return false;
    return true;
}

namespace {

// The pictures of header sections painted lately, by what they show; their cost is their pixels.
QCache<QString, QPixmap>& sectionPictures()
{
    // The limit counts pixels: at one byte per unit it would mean nothing, but at width times
    // height a section of 100 by 20 costs 2000, and about two thousand such pictures fit.
    static QCache<QString, QPixmap> cache(4 * 1024 * 1024);
    return cache;
}

void appendNumber(QString& key, quint64 number)
{
    // Four characters of 16 bits, lowest first, so each number takes the same space in the key and
    // neighbouring numbers cannot be confused.
    for (int i = 0; i < 4; ++i, number >>= 16)
        key += QChar(char16_t(number & 0xffffU));
}

} // namespace

TextHeader::TextHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

bool TextHeader::evenDigits() const
{
    // -1 means not yet known. Digits count as even when each of the 100 pairs is as wide as "00"
    // in bold; pairs, unlike single digits, also reveal kerning. The answer is shared by font key,
    // so another header with the same font does not measure again.
    if (m_evenDigits < 0) {
        QFont bold = font();
        bold.setBold(true);
        // Known by the font, for every header that uses it.
        static QHash<QString, bool> known;
        const QString key = bold.key();
        auto found = known.constFind(key);
        if (found == known.cend()) {
            const QFontMetrics metrics(bold);
            const int pair = metrics.horizontalAdvance(QStringLiteral("00"));
            bool even = true;
            QString digits(2, u'0');
            for (char16_t a = u'0'; even && a <= u'9'; ++a)
                for (char16_t b = u'0'; even && b <= u'9'; ++b) {
                    digits[0] = QChar(a);
                    digits[1] = QChar(b);
                    even = metrics.horizontalAdvance(digits) == pair;
                }
            found = known.insert(key, even);
        }
        m_evenDigits = *found ? 1 : 0;
    }
    return m_evenDigits == 1;
}

QSize TextHeader::sectionSizeFromContents(int logicalIndex) const
{
    ensurePolished(); // the font measured is the polished one
    const QAbstractItemModel* source = model();
    if (!source)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const Qt::Orientation along = orientation();
    const QString title = source->headerData(logicalIndex, along, Qt::DisplayRole).toString();
    // Titles made of digits alone share one measured size per length: "17" and "42" both use entry
    // 2. The length check also keeps the index into m_digitSizes within MaxDigits. All other
    // titles are measured individually.
    if (title.isEmpty() || title.size() > MaxDigits ||
        !std::all_of(title.begin(), title.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // A size, font or icon of the section's own is measured as the standard header does.
    for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
        if (source->headerData(logicalIndex, along, role).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!evenDigits())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // Room for the sort arrow is part of a measured size, so the sizes are dropped when the arrow
    // is switched on or off.
    if (isSortIndicatorShown() != m_sortShownWhenMeasured) {
        m_digitSizes = {};
        m_sortShownWhenMeasured = isSortIndicatorShown();
    }
    QSize& measured = m_digitSizes[static_cast<std::size_t>(title.size())];
    if (!measured.isValid())
        measured = QHeaderView::sectionSizeFromContents(logicalIndex);
    return measured;
}

void TextHeader::changeEvent(QEvent* event)
{
    // Both the sizes and the evenness of digits depend on the font, and the sizes on the style as
    // well; keeping them would leave sections too narrow or too wide.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_digitSizes = {};
        m_evenDigits = -1;
    }
    QHeaderView::changeEvent(event);
}

void TextHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // The option as the standard painting makes it.
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    // Taken before the section's own data is filled in, so that the comparison below shows whether
    // the section brought a background of its own.
    const QBrush button = option.palette.brush(QPalette::Button);
    const QBrush window = option.palette.brush(QPalette::Window);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // A section with a background or an icon of its own, or a painter that scales or turns, takes the
    // standard painting.
    if (option.palette.brush(QPalette::Button) != button || option.palette.brush(QPalette::Window) != window ||
        !option.icon.isNull() || painter->transform().type() > QTransform::TxTranslate) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QString fontKey = painter->font().key();
    // The key must hold whatever can alter the picture; anything a style newly depends on has to
    // be added, or a stale picture is shown. The section's place is left out, so equal sections at
    // different places share one picture. The ratio enters in thousandths: 1.25 becomes 1250.
    QString key;
    key.reserve(64 + fontKey.size() + option.text.size());
    for (const quint64 part :
         {quint64(quintptr(style())), quint64(option.state.toInt()), quint64(option.position),
          quint64(option.selectedPosition), quint64(option.sortIndicator), quint64(option.orientation),
          quint64(option.textAlignment.toInt()), quint64(option.textElideMode), quint64(option.isSectionDragTarget),
          quint64(rect.width()) << 32 | quint64(rect.height()), quint64(qRound64(ratio * 1000)),
          quint64(option.palette.cacheKey()), quint64(option.palette.currentColorGroup()),
          quint64(painter->renderHints().toInt()), quint64(fontKey.size())})
        appendNumber(key, part);
    key += fontKey;
    key += option.text; // last, so that no two keys run into each other
    if (const QPixmap* known = sectionPictures().object(key)) {
        painter->drawPixmap(rect.topLeft(), *known);
        return;
    }
    // Rounded up to whole device pixels: a width of 81 at a ratio of 1.25 is 101.25, so the
    // picture is 102 wide.
    auto picture = std::make_unique<QPixmap>(QSize(qCeil(rect.width() * ratio), qCeil(rect.height() * ratio)));
    picture->setDevicePixelRatio(ratio);
    // What lies beneath a section: the header's background.
    picture->fill(viewport()->palette().color(viewport()->backgroundRole()));
    {
        // The inner block ends this painter before the picture is drawn, since a pixmap must not
        // be used while it is being painted on. The section is painted at the origin with the
        // outer painter's font, pen, brush and hints.
        QPainter local(picture.get());
        local.setFont(painter->font());
        local.setPen(painter->pen());
        local.setBrush(painter->brush());
        local.setRenderHints(painter->renderHints());
        QStyleOptionHeaderV2 placed = option;
        placed.rect = QRect(QPoint(0, 0), rect.size());
        style()->drawControl(QStyle::CE_Header, &placed, &local, this);
    }
    painter->drawPixmap(rect.topLeft(), *picture);
    // The picture is drawn before it is handed over, because the cache deletes at once a picture
    // that costs more than its limit. The cost is also read before release() empties the pointer.
    const auto cost = picture->width() * picture->height();
    sectionPictures().insert(key, picture.release(), cost);
}

void PictureTable::setModel(QAbstractItemModel* model)
{
    // Old connections are cut first, so the former model no longer clears the copies. The header
    // signals are in the same list: a header replaced later is not watched until setModel() runs
    // again.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelWatch))
        disconnect(connection);
    m_modelWatch.clear();
    forget();
    QTableView::setModel(model);
    if (!model)
        return;
    const auto changed = [this] { forget(); };
    m_modelWatch = {
        connect(model, &QAbstractItemModel::dataChanged, this, changed),
        connect(model, &QAbstractItemModel::layoutChanged, this, changed),
        connect(model, &QAbstractItemModel::modelReset, this, changed),
        connect(model, &QAbstractItemModel::rowsInserted, this, changed),
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
        connect(model, &QAbstractItemModel::rowsMoved, this, changed),
        connect(model, &QAbstractItemModel::columnsInserted, this, changed),
        connect(model, &QAbstractItemModel::columnsRemoved, this, changed),
        connect(model, &QAbstractItemModel::columnsMoved, this, changed),
    };
    for (const QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        m_modelWatch << connect(header, &QHeaderView::sectionResized, this, changed)
                     << connect(header, &QHeaderView::sectionMoved, this, changed)
                     << connect(header, &QHeaderView::sectionCountChanged, this, changed);
    }
}

void PictureTable::setSelectionModel(QItemSelectionModel* selectionModel)
{
    // QTableView::setModel() installs a new selection model through this method, so the selection
    // is watched again after each change of model without a separate call.
    for (const QMetaObject::Connection& connection : std::as_const(m_selectionWatch))
        disconnect(connection);
    m_selectionWatch.clear();
    forget();
    QTableView::setSelectionModel(selectionModel);
    if (!selectionModel)
        return;
    const auto changed = [this] { forget(); };
    m_selectionWatch = {
        connect(selectionModel, &QItemSelectionModel::selectionChanged, this, changed),
        connect(selectionModel, &QItemSelectionModel::currentChanged, this, changed),
    };
}

PictureTable::Look PictureTable::look() const
{
    // What must be equal for a kept copy to be valid: size, pixel ratio, scroll position and
    // focus. Changes of content are not compared here; they clear the copies through forget().
    return {viewport()->size(), viewport()->devicePixelRatio(),
            QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), hasFocus()};
}

void PictureTable::forget()
{
    for (QImage& copy : m_copies)
        copy = QImage();
}

void PictureTable::paintEvent(QPaintEvent* event)
{
    const bool whole = (QRegion(viewport()->rect()) - event->region()).isEmpty();
    const int slot = isActiveWindow() ? 1 : 0;
    const Look now = look();
    // The exchange comes first, so the first paint after showing uses up the flag whether or not
    // the copy fits. A copy is used just for that paint, when the whole viewport is asked for and
    // the look is unchanged; later paints run in full and renew the copy.
    if (std::exchange(m_shown, false) && whole && !m_copies[slot].isNull() && m_looks[slot] == now) {
        QPainter painter(viewport());
        painter.drawImage(0, 0, m_copies[slot]);
        ++m_copiesPainted;
        return;
    }
    QTableView::paintEvent(event);
    if (whole) {
        // A full paint starts a new copy under the present look. A partial paint merely patches an
        // existing copy and cannot create one, as the rest of the image would be missing.
        m_copies[slot] = QImage();
        m_looks[slot] = now;
    }
    if (!m_copies[slot].isNull() || whole)
        keep(event->region(), slot, now);
}

// Copies what was just painted from the surface it was painted on, when that is an image.
void PictureTable::keep(const QRegion& painted, int slot, const Look& look)
{
    // A painter on the viewport reveals the surface beneath it and the mapping from viewport to
    // surface pixels. This works just during a paint event, so keep() must be called from
    // paintEvent().
    QPainter probe(viewport());
    const QPaintDevice* device = probe.paintEngine() ? probe.paintEngine()->paintDevice() : nullptr;
    const QTransform toDevice = probe.deviceTransform();
    // A fractional pixel ratio would place the copy's pixels on other pixels than the painting's.
    if (!device || device->devType() != QInternal::Image || toDevice.type() > QTransform::TxScale ||
        look.ratio != std::round(look.ratio) || m_looks[slot] != look) {
        m_copies[slot] = QImage();
        return;
    }
    const auto& surface = *static_cast<const QImage*>(device);
    const QRect area = toDevice.mapRect(QRectF(viewport()->rect())).toAlignedRect();
    // Outside the surface QImage::copy() would fill in blank pixels, so an area that sticks out
    // gives no copy.
    if (!surface.rect().contains(area)) {
        m_copies[slot] = QImage();
        return;
    }
    QImage& copy = m_copies[slot];
    if (copy.isNull()) {
        // The first copy takes the whole viewport: 300 by 200 at a ratio of 2 is 600 by 400
        // pixels. With the ratio set, it later draws at 300 by 200 again.
        copy = surface.copy(area);
        copy.setDevicePixelRatio(look.ratio);
        return;
    }
    QPainter patch(&copy);
    // Replaces the old pixels instead of blending over them. The target rectangles are in viewport
    // units, while the source ones are in pixels of the surface.
    patch.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : painted) {
        const QRect source = toDevice.mapRect(QRectF(rect)).toAlignedRect();
        patch.drawImage(QRectF(rect), surface, source);
    }
}

bool PictureTable::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Marks the next paint as the first after showing, the one that may use a copy.
        m_shown = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        // Pointer events can change the look, for instance by hovering, without any signal from
        // the model or the selection, so the copies are given up.
        forget();
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void PictureTable::changeEvent(QEvent* event)
{
    // Activation is excepted because the active and the inactive window have a copy each.
    if (event->type() != QEvent::ActivationChange)
        forget(); // palette, style, font, enabled, ...
    QTableView::changeEvent(event);
}

void useTextHeaders(QTableView* view)
{
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        // The old header is read before the new one is installed, as installing deletes the view's
        // former header. Just these two settings are carried over; others must be made afterwards.
        const QHeaderView* standard = orientation == Qt::Horizontal ? view->horizontalHeader() : view->verticalHeader();
        auto* header = new TextHeader(orientation, view);
        header->setSectionsClickable(standard->sectionsClickable());
        header->setHighlightSections(standard->highlightSections());
        if (orientation == Qt::Horizontal)
            view->setHorizontalHeader(header);
        else
            view->setVerticalHeader(header);
    }
}

TextGrid::TextGrid(int columns, int rows, QWidget* parent)
    : PictureTable(parent), m_model(new TextGridModel(columns, rows, this))
{
    // The headers are replaced before setModel(), which connects to the headers present at that
    // time.
    useTextHeaders(this);
    setModel(m_model);
    // The view does not own its delegate; the parent given here deletes it.
    setItemDelegate(new TextCellPainter(this));
    auto* blind = new ActivationBlind(this);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        // Both the header and its viewport receive activation events, so the filter sits on both.
        header->installEventFilter(blind);
        header->viewport()->installEventFilter(blind);
    }
    // Tab walking a thousand cells would never reach a button.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    // Gathers the row's changes into one notification. Columns beyond the end of the list keep
    // their text.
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

bool isCutOff(const QTableView* view, const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    // The item delegate keeps a margin of the style's focus frame on either side of the text.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // Measures the uncut text in the view's font. With a focus margin of 2, both sides take 6: a
    // text 90 wide needs 96 and is cut off in a column of 95.
    return view->fontMetrics().horizontalAdvance(text) + margin > view->columnWidth(index.column());
}

bool showCutOffText(const QTableView* view, const QHelpEvent* help)
{
    const QModelIndex index = view->indexAt(help->pos());
    if (isCutOff(view, index))
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                           view->visualRect(index));
    else
        QToolTip::hideText();
    // The event counts as handled even when no tip is shown; over a cell that fits, the tip of the
    // previous cell is taken away.
    return true;
}

bool TextGrid::isCutOff(int col, int row) const
{
    // Rows are in grid numbering, so the titles in row 0 and cells outside the table answer false.
    if (row < 1 || row >= rowCount() || col < 0 || col >= colCount())
        return false;
    return birzha::isCutOff(this, m_model->index(row - 1, col));
}

bool TextGrid::viewportEvent(QEvent* event)
{
    // Ends here with true, so the standard handling does not repaint the whole viewport; just the
    // current and the selected cells are redrawn.
    if (isActivationChange(event)) {
        updateMarkedCells();
        return true;
    }
    if (event->type() != QEvent::ToolTip)
        return PictureTable::viewportEvent(event);
    return showCutOffText(this, static_cast<QHelpEvent*>(event));
}

int TextGrid::heightForRows(int dataRows) const
{
    // With a header of 24, 10 rows of 18 and a frame of 1, this gives 24 + 180 + 2 = 206. No room
    // is added for a horizontal scroll bar.
    return horizontalHeader()->sizeHint().height() + dataRows * verticalHeader()->defaultSectionSize() +
           2 * frameWidth();
}

int TextGrid::widthForColumns() const
{
    // Room for the vertical scroll bar is included whether or not it is showing.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < colCount(); ++col)
        width += columnWidth(col);
    return width;
}

void TextGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // One cell, or a change that assistive technology is told about, takes the standard way.
    if (topLeft == bottomRight || !topLeft.isValid() || !bottomRight.isValid() || QAccessible::isActive()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // One rectangle from the first to the last changed cell is scheduled, so a whole batch costs a
    // single update.
    viewport()->update(visualRect(topLeft).united(visualRect(bottomRight)));
}

void TextGrid::updateMarkedCells(const QModelIndex& previousCurrent)
{
    // The current cell may have moved during the event, so the former one is redrawn as well to
    // remove its old marking.
    if (previousCurrent.isValid())
        update(previousCurrent);
    if (currentIndex().isValid())
        update(currentIndex());
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            update(index);
}

bool TextGrid::event(QEvent* event)
{
    // Activation skips QTableView::event(), which would repaint the whole widget. Its other task,
    // passing the event on to the visible child widgets, is done by hand below; the viewport's
    // share arrives in viewportEvent().
    if (!isActivationChange(event))
        return QTableView::event(event);
    // The frame looks the same in an active and an inactive window: the parts inside are told, and
    // the cells redraw where their look changes.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isVisible() && !widget->isWindow())
            QCoreApplication::sendEvent(widget, event);
    }
    return true;
}

void TextGrid::focusInEvent(QFocusEvent* event)
{
    // Taken before the standard handling, which may choose a current cell when there is none yet.
    const QModelIndex previous = currentIndex();
    {
        // The guards must end before the updates below, since update() does nothing while updates
        // are disabled.
        const NoRedraw grid(this);
        const NoRedraw cells(viewport());
        QTableView::focusInEvent(event);
    }
    update(QRegion(rect()).subtracted(contentsRect())); // the frame
    updateMarkedCells(previous);
}

void TextGrid::focusOutEvent(QFocusEvent* event)
{
    const QModelIndex previous = currentIndex();
    {
        const NoRedraw grid(this);
        const NoRedraw cells(viewport());
        QTableView::focusOutEvent(event);
    }
    // As on gaining focus, the frame strip and the marked cells are redrawn after the guards have
    // ended.
    update(QRegion(rect()).subtracted(contentsRect()));
    updateMarkedCells(previous);
}

} // namespace birzha
