/*
 * Turns the game journal into a window of deals and totals, and sends the same figures to a PDF
 * file or a printer. Activation and both report buttons run takeNewEvents and then showTotals: the
 * first feeds the events not yet taken into m_summary and appends the new deals to the grid, the
 * second rebuilds the totals from m_summary. The order matters, as totals drawn first would lack
 * the newest events. m_taken and m_lastTaken remember how far the journal has been read.
 */
#include "ui/SummaryTable.h"

#include "core/JournalFollower.h"
#include "ui/Controls.h"
#include "ui/SummaryReport.h"
#include "ui/Unit1.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace birzha {

namespace {

constexpr int Columns = 6;
constexpr int VisibleRows = 12;

// Whether two events are the same line of the journal, as far as telling a journal read again from
// its start goes.
bool sameEvent(const JournalEvent& a, const JournalEvent& b)
{
    // Two separate events that agree in all six fields count as the same one.
    return a.date == b.date && a.time == b.time && a.kind == b.kind && a.number == b.number && a.state == b.state &&
           a.price == b.price;
}

// The grid starts with the title row alone and fillGrid sizes it later. The number of titles sets
// the number of columns; widths and numeric go by column index from 0.
TextGrid* totalsGrid(QWidget* parent, const char* name, const QStringList& titles, std::initializer_list<int> widths,
                     std::initializer_list<int> numeric)
{
    auto* grid = new TextGrid(int(titles.size()), 1, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColWidths(widths);
    grid->setNumericColumns(numeric);
    grid->setTitles(titles);
    return grid;
}

void fillGrid(TextGrid* grid, const std::vector<QStringList>& rows)
{
    const TextGrid::Batch batch(grid);
    // Row 0 holds the titles, so three rows of data need a row count of 4 and rows[0] lands in
    // grid row 1. An empty list leaves the titles alone.
    grid->setRowCount(int(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        grid->setRow(int(r) + 1, rows[r]);
}

} // namespace

SummaryTableForm::SummaryTableForm(const QString& name, const QString& caption, Frame frame) : TForm(caption)
{
    setObjectName(name); // before the buttons: their Alt-letters are looked up by window
    StringGrid1 = new TextGrid(Columns, 1, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColWidths({70, 150, 150, 190, 65, 80});
    StringGrid1->setNumericColumns({4, 5});
    StringGrid1->setMinimumHeight(StringGrid1->heightForRows(VisibleRows));
    StringGrid1->setMinimumWidth(730);

    StateTotalsGrid = totalsGrid(this, "StateTotalsGrid", stateTotalsTitles(),
                                 {150, 100, 80, 100, 80, 100, 80, 100, 80}, {1, 2, 3, 4, 5, 6, 7, 8});
    ResourceTotalsGrid =
        totalsGrid(this, "ResourceTotalsGrid", resourceTotalsTitles(), {210, 90, 70, 110, 110, 110}, {1, 2, 3, 4, 5});
    StateTotalsGrid->setMinimumHeight(StateTotalsGrid->heightForRows(5));
    ResourceTotalsGrid->setMinimumHeight(ResourceTotalsGrid->heightForRows(5));
    BalanceLabel = makeLabel(this, "BalanceLabel", QString());
    BalanceLabel->setWordWrap(true);
    ReportLabel = makeLabel(this, "ReportLabel", QString());
    ReportLabel->setWordWrap(true);
    ReportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Отчёт об игре…"), Bold);
    BitBtn3 = makeButton(this, "BitBtn3", QStringLiteral("Печать…"), Bold);
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("Закрыть"), {.color = Red, .bold = true});
    BitBtn1->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(makeLabel(this, "Label1", QStringLiteral("По государствам"), Bold));
    layout->addWidget(StateTotalsGrid);
    layout->addWidget(makeLabel(this, "Label2", QStringLiteral("По ресурсам"), Bold));
    layout->addWidget(ResourceTotalsGrid);
    layout->addWidget(BalanceLabel);
    layout->addWidget(ReportLabel);
    layout->addLayout(buttons);

    setFrame(frame);
    // The layout holds a fixed dialog at its size hint; any other frame can be resized and gets a
    // grip.
    if (frame == Frame::FixedDialog)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        setSizeGripEnabled(true);

    // BitBtn2Click takes an empty path as a cancelled dialog, so whatever is assigned here must
    // keep to that.
    chooseReportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Отчёт об игре"), QStringLiteral("otchet.pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    };
    // The dialog works on the caller's own printer object, so the choices made in it reach the
    // printing in BitBtn3Click.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Печать отчёта об игре"));
        return dialog.exec() == QDialog::Accepted;
    };

    on(BitBtn1, &QPushButton::clicked, &SummaryTableForm::BitBtn1Click);
    on(BitBtn2, &QPushButton::clicked, &SummaryTableForm::BitBtn2Click);
    on(BitBtn3, &QPushButton::clicked, &SummaryTableForm::BitBtn3Click);
}

void SummaryTableForm::FormActivate()
{
    StringGrid1->setTitles({QStringLiteral("Время"), QStringLiteral("Гос-во продавец"),
                            QStringLiteral("Гос-во покупатель"), QStringLiteral("Тип ресурса"),
                            QStringLiteral("Кол-во"), QStringLiteral("Цена")});
    takeNewEvents();
    showTotals();
}

// The deals the journal gained since the last opening become rows at the end of the table; a journal
// that was replaced or cut short is taken again from its start.
void SummaryTableForm::takeNewEvents()
{
    // The shared journal may have been read again from its start (another folder, a replaced file) by
    // another window's refresh, which this refresh does not report: the last event taken tells.
    JournalFollower& journal = consoleJournal();
    const JournalFollower::Update update = journal.refresh();
    const std::vector<JournalEvent>& events = journal.events();
    // With 40 events taken, a journal of 30 was cut short, and one of 50 whose 40th event differs
    // was replaced; both start over. The size test comes before the comparison and keeps
    // events[m_taken - 1] within the list.
    if (update.reset || events.size() < m_taken || (m_taken > 0 && !sameEvent(events[m_taken - 1], m_lastTaken))) {
        m_summary.clear();
        m_taken = 0;
    }
    // Counted after the possible clear: a journal taken afresh has its rows written from the first
    // one, otherwise only deals added below are written.
    const std::size_t shown = m_summary.deals().size();
    for (; m_taken < events.size(); ++m_taken)
        m_summary.add(events[m_taken]);
    // Kept for the check at the next call. While nothing is taken the old value may stay, because
    // the check looks at it only when m_taken is above 0.
    if (m_taken > 0)
        m_lastTaken = events[m_taken - 1];

    const std::vector<Deal>& deals = m_summary.deals();
    const TextGrid::Batch batch(StringGrid1);
    // This also drops surplus rows after a restart; with no deals only the titles remain.
    StringGrid1->setRowCount(int(deals.size()) + 1);
    if (deals.empty())
        return;
    // Needs at least one deal, hence the return above. Every row is formatted against the day of
    // the first deal.
    const QDate firstDay = deals.front().when.date();
    for (std::size_t d = shown; d < deals.size(); ++d)
        StringGrid1->setRow(int(d) + 1, dealCells(deals[d], firstDay));
}

void SummaryTableForm::showTotals()
{
    std::vector<QStringList> rows;
    for (const StateTotals& totals : m_summary.states())
        rows.push_back(stateTotalsCells(totals));
    // The totals of the whole game follow the states as the last row, so this grid has a data row
    // even before the first deal.
    rows.push_back(stateTotalsCells(m_summary.gameTotals()));
    fillGrid(StateTotalsGrid, rows);

    rows.clear();
    // The world prices are read from the shared exchange at each call, so a changed price shows
    // here even when the journal gained nothing.
    for (const ResourceTotals& totals : m_summary.resources(exchange.worldPrices))
        rows.push_back(resourceTotalsCells(totals));
    fillGrid(ResourceTotalsGrid, rows);
    BalanceLabel->setText(balanceText(m_summary));
}

void SummaryTableForm::BitBtn1Click()
{
    closeForm();
}

// The report of what the window shows, as a PDF file the operator names.
void SummaryTableForm::BitBtn2Click()
{
    // The window is brought up to date before the file is asked for, so it stays refreshed even if
    // the operator cancels.
    takeNewEvents();
    showTotals();
    const QString path = chooseReportFile();
    if (path.isEmpty())
        return;
    writeReportPdf(path, {m_summary, exchange.worldPrices, consoleJournal().events(), QDir::currentPath()});
    // Set only once the writing has returned; an exception from it leaves the earlier text
    // standing.
    ReportLabel->setText(
        QStringLiteral("Отчёт записан: %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

// The same report on a printer the operator picks.
void SummaryTableForm::BitBtn3Click()
{
    takeNewEvents();
    showTotals();
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog, so that A4 is the starting choice and the operator's own choice comes
    // after it.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Отчёт об игре"));
    if (!choosePrinter(printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("Отчёт не напечатан: принтер «%1» не открылся").arg(printer.printerName()));
    paintReport(painter, printer, {m_summary, exchange.worldPrices, consoleJournal().events(), QDir::currentPath()});
    // Ends the print job before the label reports it.
    painter.end();
    ReportLabel->setText(
        printer.outputFileName().isEmpty()
            ? QStringLiteral("Отчёт отправлен на печать: %1").arg(printer.printerName())
            : QStringLiteral("Отчёт записан: %1").arg(QDir::toNativeSeparators(printer.outputFileName())));
}

} // namespace birzha
