#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>
#include <array>
#include <functional>
#include <initializer_list>

class QHelpEvent;

namespace birzha {

// Paints a cell's text as the standard cell painting does, in one pass: the text is laid out once
// and drawn from that layout (the standard painting lays it out three times and asks every role of
// the model). A cell in any other state (selected, the current cell with focus, a text with a
// colour, font, background, icon or check box of its own) is left to the standard painting.
class TextCellPainter : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static bool plain(const QModelIndex& index);
    mutable QFont m_font;      // the font of the cells drawn last
    mutable QString m_fontKey; // and its key, which the shaped lines are known by
};

// Paints header sections as the standard header does, each from a picture kept while its text, size,
// state, font, palette and style stay the same: a header's titles are laid out and shaped afresh at
// every standard painting, and a window opened again paints the same titles. The pictures are shared
// by every header; the least recently painted are forgotten first.
class TextHeader : public QHeaderView
{
public:
    TextHeader(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // A section whose title is digits alone (a row's number) is as large as any other of as many digits
    // when the header's font draws every digit, and every pair of them, equally wide: its size is
    // measured once for each count of digits. The header measures its first and last hundred sections
    // whenever its rows change, which for a long table is most of its work.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent* event) override;

private:
    // Whether the header's font (bold, as sections are measured) draws every digit pair equally wide.
    bool evenDigits() const;
    static constexpr int MaxDigits = 12;
    mutable std::array<QSize, MaxDigits + 1> m_digitSizes{}; // by the count of digits; invalid: not measured
    mutable bool m_sortShownWhenMeasured = false;
    mutable int m_evenDigits = -1; // -1: not known yet
};

// Gives a table both headers painted by TextHeader, behaving as the standard ones do (sections that
// select their column or row when clicked, and show the selection).
void useTextHeaders(QTableView* view);

// A table whose cells, when its window is shown again, are painted from a copy of what was painted
// last, while nothing they show has changed: no change of the model, the selection, the current cell,
// the columns, rows or scrolling, the size, palette, style, font or focus, and no input over the
// cells. Any other painting is the standard one, copied as it is painted (from the window's surface,
// where that is an image). Each look of the window (active or not) keeps its own copy.
class PictureTable : public QTableView
{
public:
    using QTableView::QTableView;
    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    // How many paintings came from a copy (for tests).
    int copiesPainted() const { return m_copiesPainted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Look
    {
        QSize size;
        qreal ratio = 0;
        QPoint scrolled;
        bool focus = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void forget();
    void keep(const QRegion& painted, int slot, const Look& look);

    QImage m_copies[2]; // the cells as painted, in an inactive and an active window
    Look m_looks[2];
    bool m_shown = false; // shown since the last painting
    int m_copiesPainted = 0;
    QList<QMetaObject::Connection> m_modelWatch;
    QList<QMetaObject::Connection> m_selectionWatch;
};

// A text longer than its column is cut off on screen; resting the pointer on it shows it in full as a
// tooltip, and a text that fits shows none. Every table of the console answers its tooltip events with
// showCutOffText (the text grids, the journal's table).
bool isCutOff(const QTableView* view, const QModelIndex& index);
bool showCutOffText(const QTableView* view, const QHelpEvent* help);

// Makes the text of a data cell (column, row from 1) when it is read.
using CellSource = std::function<QString(int col, int row)>;

// Texts of a grid: the title row (row 0) and the data rows (1..rows-1), stored flat; or, with a cell
// source, only the titles, the data rows' texts made as they are read (painted, measured, looked up).
class TextGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TextGridModel(int columns, int rows, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString cell(int col, int row) const;
    // A cell that already holds the text is left alone: refilling a grid with what it shows changes nothing.
    // With a cell source, only the titles are set.
    void setCell(int col, int row, const QString& text);
    // From now on the data rows' texts come from the source; the rows stored so far are dropped.
    void setCellSource(CellSource source);
    // Empties the data rows from the given one down; only rows that had text are reported changed.
    void clearRowsFrom(int row);
    void clearData() { clearRowsFrom(1); }
    // Grows or shrinks the grid to the given number of rows (the title row counted); new rows are empty.
    void setRowCount(int rows);

    // Changes made between beginBatch and endBatch are announced to the view once.
    void beginBatch();
    void endBatch();

    // Columns whose texts are numbers, set right-aligned.
    void setNumericColumns(std::initializer_list<int> columns);
    Qt::Alignment alignment(int col) const;
    // Titles of several words are shown on two lines, broken at the space nearest their middle; the
    // title row's texts stay as they are.
    void setTitlesOnTwoLines(bool twoLines);

private:
    QString& slot(int col, int row);
    void changed(int firstRow, int lastRow);
    int storedRows() const { return m_source ? 1 : m_rows; }

    int m_columns;
    int m_rows;
    QVector<QString> m_texts; // the stored rows: the titles' row, then the data rows unless a source makes them
    CellSource m_source;
    int m_batchDepth = 0;
    int m_dirtyFirst = -1;
    int m_dirtyLast = -1;
    QVector<bool> m_numeric;
    bool m_titlesOnTwoLines = false;
};

// A text grid whose row 0 is the fixed title row (the horizontal header) and whose data rows start
// at 1. Cells are addressed as (column, row). Model/view: no per-cell objects, so large grids cost
// almost nothing to create and redraw; a window shown again paints its cells from their copy while they
// are unchanged. Tab and Shift+Tab leave the grid for the next and previous
// control; the arrow keys move within it.
class TextGrid : public PictureTable
{
    Q_OBJECT
public:
    // rows counts the title row too: a grid of 200 rows has 199 data rows.
    TextGrid(int columns, int rows, QWidget* parent = nullptr);

    int colCount() const { return m_model->columnCount(); }
    int rowCount() const { return m_model->rowCount() + 1; }
    QString cell(int col, int row) const { return m_model->cell(col, row); }
    void setCell(int col, int row, const QString& text) { m_model->setCell(col, row, text); }
    // A grid of many rows makes its data cells' texts only as they are read (in practice, the rows
    // painted): source(col, row) for row 1..rowCount()-1, whose number setRowCount gives. Its titles
    // are set as in any grid; setCell, setRow and clearData no longer reach the data rows.
    void setCellSource(CellSource source) { m_model->setCellSource(std::move(source)); }
    void setTitles(const QStringList& titles);
    void setRow(int row, const QStringList& texts);
    // Empties every data row; the title row stays.
    void clearData() { m_model->clearData(); }
    // Empties the data rows from the given one down: a grid refilled in place from row 1 clears only the
    // rows past its last entry, so that rows showing the same texts as before are not redrawn.
    void clearRowsFrom(int row) { m_model->clearRowsFrom(row); }
    // A grid that holds as many rows as it has entries grows and shrinks with them (the title row counted).
    void setRowCount(int rows) { m_model->setRowCount(rows); }
    void setColWidths(std::initializer_list<int> widths);
    // Columns of numbers: right-aligned, title included.
    void setNumericColumns(std::initializer_list<int> columns) { m_model->setNumericColumns(columns); }
    Qt::Alignment alignment(int col) const { return m_model->alignment(col); }
    // Titles of several words on two lines, so that narrow columns show them whole.
    void setTitlesOnTwoLines(bool twoLines) { m_model->setTitlesOnTwoLines(twoLines); }
    // Whether the text of a data cell is wider than its column shows (and so is cut off).
    bool isCutOff(int col, int row) const;
    // Height of the grid that shows the title row and the given number of data rows.
    int heightForRows(int dataRows) const;
    // Width of the grid that shows every column and the vertical scroll bar.
    int widthForColumns() const;

    // Groups changes so that the view redraws once.
    class Batch
    {
    public:
        explicit Batch(TextGrid* grid) : m_model(grid->m_model) { m_model->beginBatch(); }
        ~Batch() { m_model->endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TextGridModel* m_model;
    };

protected:
    // A change of several cells redraws the rectangle they cover, not the whole grid.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    // Gaining or losing activation or focus redraws only the cells whose look depends on it (the
    // selected and the current cell), not the whole grid.
    bool event(QEvent* event) override;
    // The same for the cells' area; and a text cut off by its column shows in full as the cell's tooltip.
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateMarkedCells(const QModelIndex& previousCurrent = {});

    TextGridModel* m_model;
};

} // namespace birzha
