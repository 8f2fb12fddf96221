#pragma once

#include "core/journal/Journal.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace birzha {

class JournalFollower;

// What the journal window shows: an event kind, a state (as either party) and a resource; an empty
// field lets every event through.
struct JournalFilter
{
    std::optional<EventKind> kind;
    QString state;
    QString resource;
    bool accepts(const JournalEvent& event) const;
    bool acceptsAll() const { return !kind && state.isEmpty() && resource.isEmpty(); }
    bool operator==(const JournalFilter&) const = default;
};

// The events of the journal as a table, newest first, through a filter. The events stay where the
// follower keeps them; the model keeps only how far it has taken them and the list of those its
// filter lets through, and makes cells as the view asks for them. Events appended since the last
// take are inserted as rows at the top; a rebuilt journal or another filter resets the model.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit JournalModel(QObject* parent = nullptr);

    // Takes what the follower holds: the events appended since the last take, or all of them when
    // the follower was rebuilt or is another one.
    void take(const JournalFollower& follower);
    // Another filter refills the rows; the same one changes nothing.
    void setFilter(const JournalFilter& filter);
    // Every event taken, in file order.
    const std::vector<JournalEvent>& events() const;
    // The events shown, in the order shown.
    std::vector<JournalEvent> shownEvents() const;
    const JournalEvent& eventAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void refilter();
    // Lets the events from `from` to the taken end through the filter, appending their indices.
    void filterFrom(std::size_t from);

    const JournalFollower* m_follower = nullptr;
    quint64 m_generation = 0;
    std::size_t m_taken = 0;
    std::vector<int> m_rows; // indices into the events, oldest first: row r shows m_rows[size - 1 - r]
    JournalFilter m_filter;
};

} // namespace birzha
