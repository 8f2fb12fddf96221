#pragma once

#include "core/Journal.h"
#include "ui/Forms.h"

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QTableView;

namespace birzha {

// What the journal window shows: an event kind, a state (as either party) and a resource; an empty
// field lets every event through.
struct JournalFilter
{
    std::optional<EventKind> kind;
    QString state;
    QString resource;
    bool accepts(const JournalEvent& event) const;
};

// The events of the journal as a table, newest first, through a filter. The events are kept once;
// the filter keeps only the list of rows it lets through, and cells are made as the view asks for them.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit JournalModel(QObject* parent = nullptr);

    void setEvents(std::vector<JournalEvent> events);
    void setFilter(const JournalFilter& filter);
    const std::vector<JournalEvent>& events() const { return m_events; }
    // The events shown, in the order shown.
    std::vector<JournalEvent> shownEvents() const;
    const JournalEvent& eventAt(int row) const
    {
        return m_events[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(row)])];
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void refilter();

    std::vector<JournalEvent> m_events; // file order
    std::vector<int> m_rows;            // indices into m_events, newest first
    JournalFilter m_filter;
};

} // namespace birzha

// "Журнал операций": the history of the game from the operations journal, with filters, export of
// what is shown, and the world price of a resource over the game.
class TJournalForm : public TForm
{
    Q_OBJECT
public:
    TJournalForm();

    QComboBox* KindFilter;
    QComboBox* StateFilter;
    QComboBox* ResourceFilter;
    QPushButton* ExportButton;
    QLabel* CountLabel;
    QTableView* EventTable;
    QComboBox* ChartResource;
    QChartView* PriceChart;
    QPushButton* CloseButton;

    birzha::JournalModel* model() const { return m_model; }
    QLineSeries* priceSeries() const;

    // Asks the operator where to export; an empty answer cancels. Tests answer instead of the dialog.
    std::function<QString()> chooseExportFile;

public slots:
    // Every opening rereads the journal; the filters and the chart's resource stay as picked.
    void FormActivate() override;
    void FilterChange();
    void ExportButtonClick();
    void ChartResourceChange();
    void CloseButtonClick();

protected:
    // The table's tooltips: a text cut off by its column shows in full.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillPicker(QComboBox* picker, const QString& all, const QStringList& items);

    birzha::JournalModel* m_model;
    QChart* m_chart;
    // Until the operator picks a resource for the chart, it follows the latest price move.
    bool m_chartPicked = false;
};

extern birzha::LazyForm<TJournalForm> FormJournal;
