#include "ui/summary/SummaryTable.h"

#include "core/journal/JournalFollower.h"
#include "ui/framework/Controls.h"
#include "ui/framework/SaveFolder.h"
#include "ui/summary/SummaryReport.h"
#include "ui/windows/Unit1.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace birzha {

namespace {

constexpr int VisibleRows = 12;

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
    grid->setRowCount(int(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        grid->setRow(int(r) + 1, rows[r]);
}

} // namespace

SummaryTableForm::SummaryTableForm(const QString& name, const QString& caption, Frame frame) : TForm(caption)
{
    setObjectName(name); // before the buttons: their Alt-letters are looked up by window
    StringGrid1 = new TextGrid(DealColumns, 1, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // A long game has a hundred thousand deals: a row's texts are made only when it is painted.
    StringGrid1->setCellSource([this](int col, int row) {
        const std::vector<Deal>& deals = m_summary.deals();
        const auto d = static_cast<std::size_t>(row - 1);
        return d < deals.size() ? dealCell(deals[d], col, deals.front().date) : QString();
    });
    StringGrid1->setColWidths({70, 150, 150, 190, 65, 80});
    StringGrid1->setNumericColumns({4, 5});
    StringGrid1->setMinimumHeight(StringGrid1->heightForRows(VisibleRows));
    StringGrid1->setMinimumWidth(730);

    StateTotalsGrid = totalsGrid(this, "StateTotalsGrid", stateTotalsTitles(), {150, 60, 85, 60, 85, 60, 85, 60, 85},
                                 {1, 2, 3, 4, 5, 6, 7, 8});
    // Nine columns beside the deals' width: the titles on two lines, each column as wide as its title
    // needs, and the grid as wide as its columns, so that it never scrolls sideways.
    StateTotalsGrid->setTitlesOnTwoLines(true);
    for (int col = 0; col < StateTotalsGrid->colCount(); ++col)
        StateTotalsGrid->setColumnWidth(col, std::max(StateTotalsGrid->columnWidth(col),
                                                      StateTotalsGrid->horizontalHeader()->sectionSizeHint(col)));
    StateTotalsGrid->setMinimumWidth(StateTotalsGrid->widthForColumns());
    ResourceTotalsGrid =
        totalsGrid(this, "ResourceTotalsGrid", resourceTotalsTitles(), {210, 90, 70, 110, 110, 110}, {1, 2, 3, 4, 5});
    StateTotalsGrid->setMinimumHeight(StateTotalsGrid->heightForRows(5));
    ResourceTotalsGrid->setMinimumHeight(ResourceTotalsGrid->heightForRows(5));
    BalanceLabel = makeLabel(this, "BalanceLabel", QString());
    BalanceLabel->setWordWrap(true);
    ReportLabel = makeLabel(this, "ReportLabel", QString());
    ReportLabel->setWordWrap(true);
    ReportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ReadingLine = new ReadingProgress(this, [this] {
        takeNewEvents(JournalFollower::Ahead::SoFar);
        showTotals();
    });

    BitBtn2 = makeButton(this, "BitBtn2", QStringLiteral("Отчёт об игре…"), Bold);
    BitBtn3 = makeButton(this, "BitBtn3", QStringLiteral("Печать…"), Bold);
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("Закрыть"), {.color = Red, .bold = true});
    BitBtn1->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(ReadingLine);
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
    if (frame == Frame::FixedDialog)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        setSizeGripEnabled(true);

    // The dialog opens in the user's documents, then where the operator last saved a report.
    chooseReportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Отчёт об игре"),
                                            saveDialogPath(ReportFolderKey, QStringLiteral("otchet.pdf")),
                                            QStringLiteral("PDF (*.pdf)"));
    };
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
    takeNewEvents(JournalFollower::Ahead::SoFar);
    showTotals();
}

// The deals the journal gained since the last opening become rows at the end of the table; a journal
// that was replaced or cut short is taken again from its start.
void SummaryTableForm::takeNewEvents(JournalFollower::Ahead ahead)
{
    // Another window's refresh of the shared journal may be the one that read it again from its start:
    // the journal's generation tells, not this refresh's own report.
    JournalFollower& journal = consoleJournal();
    ReadingLine->follow(journal.refresh(ahead).reading);
    const bool rebuilt = m_taken.rebuilt(journal);
    if (rebuilt)
        m_summary.clear();
    const std::vector<JournalEvent>& events = journal.events();
    std::size_t from = m_taken.next(journal);
    // Nothing taken yet: the events the reading thread added up are not added up again here.
    if (std::size_t read = 0; from == 0)
        if (const GameSummary* summary = journal.summaryRead(read)) {
            m_summary = *summary;
            from = read;
        }
    for (std::size_t i = from; i < events.size(); ++i)
        m_summary.add(events[i]);
    m_taken.takeAll(journal);

    // The rows shown before stay as they are unless the game was taken again from its start.
    if (rebuilt)
        StringGrid1->setRowCount(1);
    StringGrid1->setRowCount(int(m_summary.deals().size()) + 1);
}

void SummaryTableForm::showTotals()
{
    std::vector<QStringList> rows;
    for (const StateTotals& totals : m_summary.states())
        rows.push_back(stateTotalsCells(totals));
    rows.push_back(stateTotalsCells(m_summary.gameTotals()));
    fillGrid(StateTotalsGrid, rows);

    rows.clear();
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
    takeNewEvents(JournalFollower::Ahead::Wait);
    showTotals();
    const QString path = chooseReportFile();
    if (path.isEmpty())
        return;
    writeReportPdf(path, {m_summary, exchange.worldPrices, consoleJournal().events(), QDir::currentPath()});
    rememberSaveFolder(ReportFolderKey, path);
    ReportLabel->setText(
        QStringLiteral("Отчёт записан: %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

// The same report on a printer the operator picks.
void SummaryTableForm::BitBtn3Click()
{
    takeNewEvents(JournalFollower::Ahead::Wait);
    showTotals();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Отчёт об игре"));
    if (!choosePrinter(printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("Отчёт не напечатан: принтер «%1» не открылся").arg(printer.printerName()));
    paintReport(painter, printer, {m_summary, exchange.worldPrices, consoleJournal().events(), QDir::currentPath()});
    painter.end();
    ReportLabel->setText(
        printer.outputFileName().isEmpty()
            ? QStringLiteral("Отчёт отправлен на печать: %1").arg(printer.printerName())
            : QStringLiteral("Отчёт записан: %1").arg(QDir::toNativeSeparators(printer.outputFileName())));
}

} // namespace birzha
