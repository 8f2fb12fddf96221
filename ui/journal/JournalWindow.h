#pragma once

#include "core/journal/Journal.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/Forms.h"
#include "ui/framework/ReadingProgress.h"
#include "ui/journal/JournalModel.h"
#include "ui/journal/PriceChart.h"

#include <QRect>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QTableView;

// "Журнал операций": the history of the game from the operations journal, with filters, export of
// what is shown, and the world price of a resource over the game.
namespace birzha {
// Where the journal window opens (its frame): to the right of the main window where the screen has
// room for it, otherwise from the screen's left edge up to the main window's column of buttons (at x
// `column`), so that the column stays within reach; on a screen too small for both, on the screen.
QRect journalWindowPlace(const QRect& area, const QRect& main, int column, QSize preferred, QSize minimum);
} // namespace birzha

class TJournalForm : public TForm
{
    Q_OBJECT
public:
    TJournalForm();

    QComboBox* KindFilter;
    QComboBox* StateFilter;
    QComboBox* ResourceFilter;
    QPushButton* ExportButton;      // "Экспорт в CSV…": the journal's own format
    QPushButton* ExcelExportButton; // "CSV для Excel…": ';', a byte order mark, the decimal separator
    QLabel* CountLabel;
    birzha::ReadingProgress* ReadingLine; // "Чтение журнала… 45 %" while the history is read
    QTableView* EventTable;
    QLabel* ChartResourceLabel; // "Мировая цена ресурса:"
    QComboBox* ChartResource;
    QChartView* PriceChart;
    QPushButton* CloseButton;

    birzha::JournalModel* model() const { return m_model; }
    QLineSeries* priceSeries() const;

    // Asks the operator where to export (exportingForExcel() says which format); an empty answer
    // cancels. Tests answer instead of the dialog.
    std::function<QString()> chooseExportFile;
    bool exportingForExcel() const { return m_exportForExcel; }

public slots:
    // Every opening takes what was appended to the journal since the last one (all of it when the
    // file was replaced); the filters and the chart's resource stay as picked. While the history is
    // still read on its thread, what has been read is shown, and the rest is taken when the reading ends.
    void FormActivate() override;
    void FilterChange();
    void ExportButtonClick();
    void ExcelExportButtonClick();
    void ChartResourceChange();
    void CloseButtonClick();

protected:
    // The table's tooltips: a text cut off by its column shows in full.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exportShown(bool forExcel);
    void takeNewEvents(birzha::JournalFollower::Ahead ahead);
    void fillPicker(QComboBox* picker, const QString& all, const QStringList& items);
    // Notes what the events from `from` on add to the pickers, the chart's default and the columns'
    // widths; true when a picker gained an item.
    bool note(std::size_t from);
    // Measures what each column needs, then spreads the columns over the table's width.
    void fitColumns();
    void spreadColumns();

    // What the events taken so far hold, gathered as they are taken.
    quint64 m_generation = 0;
    bool m_exportForExcel = false;
    std::size_t m_noted = 0;
    std::set<QString> m_states;
    std::set<QString> m_otherResources;
    // The names already noted, by the text they share with every event that names them (a journal's
    // names are converted once), so that a name is looked at once, not at every event.
    std::unordered_set<const QChar*> m_notedStates;
    std::unordered_map<const QChar*, bool> m_inCatalogue;
    QString m_lastMoved;                                           // the resource whose world price moved last
    std::array<qsizetype, birzha::JournalColumnCount> m_longest{}; // characters of each column's longest entry
    // Each column's width with room to spare, the least that shows its entries whole, and the least it
    // may have: its title for names and free texts, its entries for dates, times and numbers.
    std::array<int, birzha::JournalColumnCount> m_roomy{};
    std::array<int, birzha::JournalColumnCount> m_whole{};
    std::array<int, birzha::JournalColumnCount> m_least{};
    // The world price of every resource over the events noted, as the chart draws it.
    std::map<QString, std::vector<birzha::PriceMoment>> m_histories;
    std::unordered_map<const QChar*, std::vector<birzha::PriceMoment>*> m_historyOf; // by the name's text
    QString m_drawnResource; // the chart's resource when it was last drawn
    // Local time to milliseconds since the epoch, one system conversion per minute of the journal.
    qint64 m_clockMinute = -1;
    qint64 m_clockBase = 0;
    qint64 msecsOf(QDate date, QTime time);

    birzha::JournalModel* m_model;
    QChart* m_chart;
    // Until the operator picks a resource for the chart, it follows the latest price move.
    bool m_chartPicked = false;
};

extern birzha::LazyForm<TJournalForm> FormJournal;
