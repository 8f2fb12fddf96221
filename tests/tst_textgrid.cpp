// The grid's model under Qt's own model tester, and what it announces checked against what changed:
// a view redraws only the cells a change announces, so a change announced too narrowly leaves stale
// text on screen.

#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/base/Error.h"
#include "core/exchange/Exchange.h"
#include "ui/framework/TextGrid.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit8.h"
#include "ui/windows/Unit9.h"

#include <QAbstractItemModelTester>
#include <QBackingStore>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// A grid watched by the model tester, with the changes its model announces since the last check.
class WatchedGrid : public QObject
{
public:
    explicit WatchedGrid(TextGrid* grid)
        : m_grid(grid), m_tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest),
          m_before(cells())
    {
        connect(
            grid->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Model row r is grid row r + 1: row 0 of the grid is the title row.
                m_data.push_back({topLeft.column(), topLeft.row() + 1, bottomRight.column(), bottomRight.row() + 1});
            });
        connect(grid->model(), &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    if (orientation == Qt::Horizontal)
                        m_data.push_back({first, 0, last, 0});
                });
    }

    // The first cell whose text changed since the last check without a change announced over it
    // ("" when every change was announced); the next check starts from here.
    QString unannounced()
    {
        const QList<QStringList> now = cells();
        QString missed;
        for (int row = 0; row < now.size() && missed.isEmpty(); ++row)
            for (int col = 0; col < now[row].size() && missed.isEmpty(); ++col)
                if (now[row][col] != m_before[row][col] && !announced(col, row))
                    missed = QStringLiteral("%1: cell (%2, %3) changed unannounced")
                                 .arg(m_grid->objectName())
                                 .arg(col)
                                 .arg(row);
        m_before = now;
        m_data.clear();
        return missed;
    }

private:
    struct Range
    {
        int firstCol, firstRow, lastCol, lastRow;
    };

    bool announced(int col, int row) const
    {
        for (const Range& r : m_data)
            if (col >= r.firstCol && col <= r.lastCol && row >= r.firstRow && row <= r.lastRow)
                return true;
        return false;
    }

    QList<QStringList> cells() const
    {
        QList<QStringList> rows;
        for (int row = 0; row < m_grid->rowCount(); ++row) {
            QStringList texts;
            for (int col = 0; col < m_grid->colCount(); ++col)
                texts << m_grid->cell(col, row);
            rows << texts;
        }
        return rows;
    }

    TextGrid* m_grid;
    QAbstractItemModelTester m_tester;
    QList<QStringList> m_before;
    std::vector<Range> m_data;
};

// A journal-like table: a column of names, a column of numbers, titles of which one is cut off.
void fillTable(QStandardItemModel& model, int rows)
{
    model.setColumnCount(3);
    model.setHorizontalHeaderLabels({u"Государство"_s, u"Количество проданного"_s, u"Тип ресурса"_s});
    model.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        model.setData(model.index(row, 0), u"Государство %1, очень длинное название"_s.arg(row));
        model.setData(model.index(row, 1), QString::number(row * 1234.5, 'f', 1));
        model.setData(model.index(row, 1), QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)),
                      Qt::TextAlignmentRole);
        model.setData(model.index(row, 2), row % 2 ? u"Нефть"_s : u"Сырьё"_s);
    }
}

void shapeTable(QTableView& view, QAbstractItemModel* model)
{
    view.setModel(model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setWordWrap(false);
    view.setColumnWidth(0, 120);
    view.setColumnWidth(1, 60);
    view.resize(320, 200);
}

// What a window shows of a widget, read from the window's surface.
QImage shownOf(const QWidget* widget)
{
    const QPaintDevice* device = widget->window()->backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto& surface = *static_cast<const QImage*>(device);
    const qreal ratio = surface.devicePixelRatio();
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return surface.copy(QRect(at * ratio, widget->size() * ratio)).convertToFormat(QImage::Format_RGB32);
}

// What the standard painting draws of a widget now.
QImage standardOf(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QStringList texts(int columns, const QString& prefix)
{
    QStringList result;
    for (int col = 0; col < columns; ++col)
        result << QStringLiteral("%1%2").arg(prefix).arg(col);
    return result;
}

// Rows numbered from 1 in the vertical header, one column, no cells: what a long table's header shows.
class NumberedRows : public QAbstractTableModel
{
public:
    void setRows(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Vertical ? QVariant(section + 1) : QVariant(u"Номер"_s);
    }

private:
    int m_rows = 0;
};

} // namespace

class TextGridTest : public QObject
{
    Q_OBJECT
private slots:
    void everyChangeOfAGridIsAnnounced_data();
    void everyChangeOfAGridIsAnnounced();
    void windowsAnnounceWhatTheyChange();
    void aGridOfManyRowsMakesOnlyTheCellsItShows();
    void windowGrids_data();
    void cutOffTextShowsInFullAsItsTooltip_data() { windowGrids_data(); }
    void cutOffTextShowsInFullAsItsTooltip();
    void numericColumnsAreRightAligned_data() { windowGrids_data(); }
    void numericColumnsAreRightAligned();
    void cellsAndTitlesLookAsTheStandardPainting_data();
    void cellsAndTitlesLookAsTheStandardPainting();
    void tableShownAgainShowsWhatItHolds_data();
    void tableShownAgainShowsWhatItHolds();
    void rowNumbersMeasureAsTheStandardHeader();
};

void TextGridTest::everyChangeOfAGridIsAnnounced_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("board") << 6 << 201;
    QTest::newRow("booked orders") << 7 << 500;
    QTest::newRow("order window") << 7 << 2;
    QTest::newRow("summary table") << 6 << 500;
}

// The ways the windows change a grid, one after another on the same grid: titles, single cells (the
// first and the last), whole rows, batches (nested too) that clear and refill, and clearing.
void TextGridTest::everyChangeOfAGridIsAnnounced()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    TextGrid grid(columns, rows);
    grid.setObjectName(QStringLiteral("grid"));
    WatchedGrid watched(&grid);
    const int last = rows - 1;

    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"titles", [&] { grid.setTitles(texts(columns, QStringLiteral("t"))); }},
        {"first cell", [&] { grid.setCell(0, 1, QStringLiteral("a")); }},
        {"last cell", [&] { grid.setCell(columns - 1, last, QStringLiteral("z")); }},
        {"one row", [&] { grid.setRow(last, texts(columns, QStringLiteral("r"))); }},
        {"the same texts again", [&] { grid.setRow(last, texts(columns, QStringLiteral("r"))); }},
        {"batch over every row",
         [&] {
             TextGrid::Batch batch(&grid);
             for (int row = 1; row <= last; ++row)
                 grid.setRow(row, texts(columns, QStringLiteral("b%1_").arg(row)));
         }},
        {"batch of the titles alone",
         [&] {
             TextGrid::Batch batch(&grid);
             grid.setTitles(texts(columns, QStringLiteral("T")));
         }},
        {"nested batches, titles cleared and rows refilled shorter",
         [&] {
             TextGrid::Batch outer(&grid);
             grid.setTitles(texts(columns, QStringLiteral("t")));
             grid.clearData();
             TextGrid::Batch inner(&grid);
             for (int row = 1; row <= std::min(last, 3); ++row)
                 grid.setRow(row, texts(columns, QStringLiteral("n%1_").arg(row)));
         }},
        {"one cell in a batch",
         [&] {
             TextGrid::Batch batch(&grid);
             grid.setCell(columns - 1, last, QStringLiteral("y"));
         }},
        {"clearing", [&] { grid.clearData(); }},
        {"clearing an empty grid", [&] { grid.clearData(); }},
        {"batch that changes nothing", [&] { TextGrid::Batch batch(&grid); }},
    };
    for (const auto& [name, change] : steps) {
        change();
        const QString missed = watched.unannounced();
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), missed)));
    }
    QCOMPARE(grid.cell(0, 0), QStringLiteral("t0"));
    QCOMPARE(grid.cell(columns - 1, last), QString());
}

// The grids of the windows as the windows fill them: the boards at every activation of the main
// window (more bids, then fewer), the booked-orders list, the order window's lookup and the summary
// tables.
void TextGridTest::windowsAnnounceWhatTheyChange()
{
    Program program;
    program.dir.writeSampleFiles();
    std::vector<std::unique_ptr<WatchedGrid>> grids;
    for (TextGrid* grid : {Form1->StringGrid1, Form1->StringGrid2, Form15->StringGrid1, Form16->StringGrid1,
                           Form8->StringGrid1, Form9->StringGrid1})
        grids.push_back(std::make_unique<WatchedGrid>(grid));
    const auto check = [&](const char* step) {
        for (const auto& grid : grids) {
            const QString missed = grid->unannounced();
            if (!missed.isEmpty())
                return QStringLiteral("%1: %2").arg(QLatin1String(step), missed);
        }
        return QString();
    };

    for (int i = 1; i <= 5; ++i) {
        exchange.appendBid(Board::Sell, bid(QStringLiteral("Альбия"), resourceName(1), i, 5));
        exchange.appendBid(Board::Buy, bid(QStringLiteral("Борея"), resourceName(1), 10 * i, 5));
    }
    Form1->FormActivate();
    QCOMPARE(Form1->StringGrid1->cell(4, 5), QStringLiteral("5"));
    QString missed = check("boards filled");
    QVERIFY2(missed.isEmpty(), qPrintable(missed));

    exchange.clearBid(Board::Sell, 2);
    exchange.clearBid(Board::Buy, 5);
    Form1->FormActivate();
    QCOMPARE(Form1->StringGrid1->cell(4, 5), QString());
    missed = check("boards after withdrawals");
    QVERIFY2(missed.isEmpty(), qPrintable(missed));

    QStringList orders;
    for (int n = 1; n <= 4; ++n)
        orders << orderLines(n == 2 ? 0 : n, purchaseOperation(2), 3, u"30"_s, QStringLiteral("Вельтания"));
    program.dir.writeLines(QStringLiteral("zakaz"), orders);
    Form15->FormActivate();
    QCOMPARE(Form15->StringGrid1->cell(0, 3), QStringLiteral("4"));
    missed = check("booked orders listed");
    QVERIFY2(missed.isEmpty(), qPrintable(missed));

    Form16->FormActivate();
    Form16->Edit1->setText(QStringLiteral("3"));
    Form16->Button1Click();
    QCOMPARE(Form16->StringGrid1->cell(0, 1), QStringLiteral("3"));
    missed = check("order looked up");
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    Form16->FormActivate();
    QCOMPARE(Form16->StringGrid1->cell(0, 1), QString());
    missed = check("order window reopened");
    QVERIFY2(missed.isEmpty(), qPrintable(missed));

    Form8->FormActivate();
    Form9->FormActivate();
    missed = check("summary tables");
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QCOMPARE(program.errors.messages, QStringList());
}

// A grid whose data cells come from a source: its rows are announced as they come and go, the titles
// stay the grid's own, and painting a grid of a hundred thousand rows makes the texts of the rows on
// screen only.
void TextGridTest::aGridOfManyRowsMakesOnlyTheCellsItShows()
{
    constexpr int Columns = 3;
    QString round = QStringLiteral("a");
    int made = 0;
    TextGrid grid(Columns, 1);
    grid.setTitles(texts(Columns, QStringLiteral("t")));
    grid.setCellSource([&](int col, int row) {
        ++made;
        return QStringLiteral("%1%2:%3").arg(round).arg(row).arg(col);
    });
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);

    grid.setRowCount(21);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 19);
    QCOMPARE(gridRow(&grid, 0), texts(Columns, QStringLiteral("t")));
    QCOMPARE(gridRow(&grid, 20), (QStringList{u"a20:0"_s, u"a20:1"_s, u"a20:2"_s}));
    QVERIFY_THROWS_EXCEPTION(Error, grid.setCell(0, 3, QStringLiteral("x")));

    // Another game: the rows go and the new ones come.
    round = QStringLiteral("b");
    grid.setRowCount(1);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][2].toInt(), 19);
    QCOMPARE(grid.rowCount(), 1);
    grid.setRowCount(100001);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(grid.cell(2, 6), QStringLiteral("b6:2"));

    grid.resize(400, grid.heightForRows(10));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int shown = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1;
    for (const bool bottom : {false, true}) {
        if (bottom)
            grid.scrollToBottom();
        made = 0;
        grid.viewport()->repaint();
        QVERIFY2(made > 0 && made <= 2 * Columns * shown, qPrintable(QString::number(made)));
    }
    QCOMPARE(grid.model()->data(grid.indexAt(QPoint(1, grid.viewport()->height() - 2))).toString(),
             QStringLiteral("b100000:0"));
}

void TextGridTest::windowGrids_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("stateColumn");
    QTest::addColumn<QStringList>("numeric"); // the titles of the columns of numbers
    const QStringList bidNumbers{u"№"_s, u"Кол-во"_s, u"Цена"_s};
    const QStringList orderNumbers{u"№ зак"_s, u"Кол-во"_s, u"Цена"_s};
    QTest::newRow("sale board") << 0 << 2 << bidNumbers;
    QTest::newRow("purchase board") << 1 << 2 << bidNumbers;
    QTest::newRow("booked orders") << 2 << 2 << orderNumbers;
    QTest::newRow("order window") << 3 << 2 << orderNumbers;
}

// A name longer than its column is cut off on screen and shows in full when the pointer rests on it;
// a name that fits, and a number, show no tooltip.
void TextGridTest::cutOffTextShowsInFullAsItsTooltip()
{
    QFETCH(int, grid);
    QFETCH(int, stateColumn);
    Program program;
    program.dir.writeSampleFiles();
    TForm* forms[] = {Form1, Form1, Form15, Form16};
    TextGrid* grids[] = {Form1->StringGrid1, Form1->StringGrid2, Form15->StringGrid1, Form16->StringGrid1};
    TForm* form = forms[grid];
    TextGrid* g = grids[grid];
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    const QString longName = u"Соединённые Провинции Верхней и Нижней Альбии"_s.repeated(2).left(80);
    QStringList row(g->colCount(), u"7"_s);
    row[stateColumn] = longName;
    g->setRow(1, row);
    const auto tooltipAt = [&](int col, const QString& text) {
        g->setCell(col, 1, text);
        return tooltipOver(g, g->model()->index(0, col));
    };
    QCOMPARE(tooltipAt(stateColumn, longName), longName);
    QCOMPARE(tooltipAt(stateColumn, u"Альбия"_s), QString());
    QCOMPARE(tooltipAt(0, u"7"_s), QString());
    QCOMPARE(tooltipAt(stateColumn, longName), longName);
    QToolTip::hideText();
}

void TextGridTest::numericColumnsAreRightAligned()
{
    QFETCH(int, grid);
    QFETCH(QStringList, numeric);
    Program program;
    TextGrid* grids[] = {Form1->StringGrid1, Form1->StringGrid2, Form15->StringGrid1, Form16->StringGrid1};
    TextGrid* g = grids[grid];
    Form16->FormActivate(); // the order window sets its titles when it comes up
    const QAbstractItemModel* model = g->model();
    QStringList right;
    for (int col = 0; col < g->colCount(); ++col) {
        const auto horizontal = [](const QVariant& alignment) {
            return Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask;
        };
        const Qt::Alignment cell = horizontal(model->data(model->index(0, col), Qt::TextAlignmentRole));
        const Qt::Alignment title = horizontal(model->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole));
        QCOMPARE(title, cell); // a title stands over its column
        if (cell == Qt::AlignRight)
            right << g->cell(col, 0);
        else
            QCOMPARE(cell, Qt::AlignLeft);
    }
    QCOMPARE(right, numeric);
}

// The console's cell and title painting draws what Qt's standard painting draws, pixel for pixel:
// names cut off with an ellipsis, numbers to the right, a selected row, a title too long for its column.
void TextGridTest::cellsAndTitlesLookAsTheStandardPainting_data()
{
    QTest::addColumn<int>("selectedRow");
    QTest::newRow("nothing selected") << -1;
    QTest::newRow("a row selected") << 2;
}

void TextGridTest::cellsAndTitlesLookAsTheStandardPainting()
{
    QFETCH(int, selectedRow);
    QStandardItemModel model;
    fillTable(model, 8);
    QTableView standard;
    shapeTable(standard, &model);
    QTableView ours;
    useTextHeaders(&ours);
    ours.setItemDelegate(new TextCellPainter(&ours));
    shapeTable(ours, &model);
    if (selectedRow >= 0) {
        standard.selectRow(selectedRow);
        ours.selectRow(selectedRow);
    }
    // Twice: the second painting draws from the shapes and pictures the first one kept.
    for (int pass = 0; pass < 2; ++pass) {
        const QImage expected = standard.grab().toImage();
        const QImage drawn = ours.grab().toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(drawn, expected);
    }
}

// A table shown again paints its cells from the copy it kept only while nothing they show changed; what
// the window shows is always what the standard painting draws now.
void TextGridTest::tableShownAgainShowsWhatItHolds_data()
{
    QTest::addColumn<std::function<void(QTableView&, QStandardItemModel&)>>("change");
    QTest::addColumn<bool>("copyUsed");
    QTest::newRow("nothing") << std::function<void(QTableView&, QStandardItemModel&)>(
                                    [](QTableView&, QStandardItemModel&) {})
                             << true;
    QTest::newRow("a cell's text") << std::function<void(QTableView&, QStandardItemModel&)>(
                                          [](QTableView&, QStandardItemModel& model) {
                                              model.setData(model.index(1, 2), u"Уголь"_s);
                                          })
                                   << false;
    QTest::newRow("a row added") << std::function<void(QTableView&, QStandardItemModel&)>(
                                        [](QTableView&, QStandardItemModel& model) { model.insertRow(0); })
                                 << false;
    QTest::newRow("the selection") << std::function<void(QTableView&, QStandardItemModel&)>(
                                          [](QTableView& view, QStandardItemModel&) { view.selectRow(3); })
                                   << false;
    QTest::newRow("scrolled") << std::function<void(QTableView&, QStandardItemModel&)>(
                                     [](QTableView& view, QStandardItemModel&) { view.scrollToBottom(); })
                              << false;
    QTest::newRow("a column's width") << std::function<void(QTableView&, QStandardItemModel&)>(
                                             [](QTableView& view, QStandardItemModel&) { view.setColumnWidth(0, 70); })
                                      << false;
}

void TextGridTest::tableShownAgainShowsWhatItHolds()
{
    QFETCH(std::function<void(QTableView&, QStandardItemModel&)>, change);
    QFETCH(bool, copyUsed);
    QStandardItemModel model;
    fillTable(model, 40);
    PictureTable table;
    table.setItemDelegate(new TextCellPainter(&table));
    shapeTable(table, &model);
    // Shown, then shown again: the first showing sets the current cell, which changes what it shows.
    for (int showing = 0; showing < 2; ++showing) {
        table.hide();
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCoreApplication::processEvents();
    }
    const QImage first = shownOf(table.viewport());
    if (first.isNull())
        QSKIP("the window's surface is not an image on this platform");
    // On a real X server the window manager's activation may still be painting: the window settles.
    QTRY_COMPARE(shownOf(table.viewport()), standardOf(table.viewport()));
    const QImage settled = shownOf(table.viewport());

    table.hide();
    change(table, model);
    const int copies = table.copiesPainted();
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // A real X server paints an exposed window a little later.
    if (copyUsed)
        QTRY_VERIFY(table.copiesPainted() > copies);
    QCoreApplication::processEvents();
    if (!copyUsed)
        QCOMPARE(table.copiesPainted(), copies);
    QTRY_COMPARE(shownOf(table.viewport()), standardOf(table.viewport()));
    QCOMPARE(shownOf(table.viewport()) == settled, copyUsed);
}

// The header of a table's row numbers measures each count of digits once, and is as wide and as high
// as the standard header at every length of the table and after a change of font.
void TextGridTest::rowNumbersMeasureAsTheStandardHeader()
{
    NumberedRows model;
    QTableView standard;
    QTableView measured;
    useTextHeaders(&measured);
    standard.setModel(&model);
    measured.setModel(&model);
    for (const int rows : {0, 9, 10, 150, 99999, 100000}) {
        model.setRows(rows);
        QCOMPARE(measured.verticalHeader()->sizeHint(), standard.verticalHeader()->sizeHint());
    }
    // The same counts of digits again in a larger font: none is taken from before.
    const QSize before = standard.verticalHeader()->sizeHint();
    QFont larger = standard.font();
    larger.setPointSize(larger.pointSize() * 2);
    standard.setFont(larger);
    measured.setFont(larger);
    model.setRows(100001);
    QVERIFY(standard.verticalHeader()->sizeHint().width() > before.width());
    QCOMPARE(measured.verticalHeader()->sizeHint(), standard.verticalHeader()->sizeHint());
}

QTEST_MAIN(TextGridTest)
#include "tst_textgrid.moc"
