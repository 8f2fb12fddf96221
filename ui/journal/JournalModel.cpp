/*
 * Presents the follower's events as table rows through a list of indices, so no event is copied to
 * be shown. Both take and setFilter end in filterFrom, which runs a range of events through the
 * filter: the new tail when the journal has only grown, everything after a reset. The indices hold
 * only for the follower and generation they were made from, which is why take compares both before
 * appending and data compares the generation before reading. The follower is held by pointer and
 * has to outlive its use here.
 */
#include "ui/journal/JournalModel.h"

#include "core/base/NumberText.h"
#include "core/journal/JournalFollower.h"

#include <algorithm>
#include <numeric>

namespace birzha {

bool JournalFilter::accepts(const JournalEvent& event) const
{
    if (kind && event.kind != *kind)
        return false;
    if (!state.isEmpty() && event.state != state && event.counterparty != state)
        return false;
    return resource.isEmpty() || event.resource == resource;
}

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent) {}

const std::vector<JournalEvent>& JournalModel::events() const
{
    // Before the first take there is no follower; the static empty vector gives the returned
    // reference something lasting to refer to.
    static const std::vector<JournalEvent> none;
    return m_follower ? m_follower->events() : none;
}

void JournalModel::take(const JournalFollower& follower)
{
    // Another follower, a new generation or a shorter list means the stored indices may point at
    // different events or past the end, so the rows are built anew.
    if (m_follower != &follower || m_generation != follower.generation() || follower.events().size() < m_taken) {
        beginResetModel();
        m_follower = &follower;
        m_generation = follower.generation();
        // Set before refilter, because filterFrom stops at m_taken.
        m_taken = follower.events().size();
        refilter();
        endResetModel();
        return;
    }
    // With 100 events taken and 103 now held, only indices 100 to 102 go through the filter.
    const std::size_t from = m_taken;
    const std::size_t before = m_rows.size();
    m_taken = follower.events().size();
    filterFrom(from);
    const std::size_t added = m_rows.size() - before;
    // m_taken has already advanced, so events the filter refused are not tried again at the next
    // take.
    if (added == 0)
        return;
    // The rows were already appended to the list; the view learns of them as new rows at the top.
    std::vector<int> taken(m_rows.end() - static_cast<std::ptrdiff_t>(added), m_rows.end());
    // The list is cut back first because beginInsertRows must be called while rowCount still gives
    // the old count.
    m_rows.resize(before);
    beginInsertRows({}, 0, static_cast<int>(added) - 1);
    m_rows.insert(m_rows.end(), taken.begin(), taken.end());
    endInsertRows();
}

void JournalModel::setFilter(const JournalFilter& filter)
{
    // The window applies its filter after each take too; returning here spares the view a reset,
    // which would drop its selection.
    if (filter == m_filter)
        return;
    beginResetModel();
    m_filter = filter;
    refilter();
    endResetModel();
}

void JournalModel::refilter()
{
    m_rows.clear();
    filterFrom(0);
}

void JournalModel::filterFrom(std::size_t from)
{
    const std::vector<JournalEvent>& all = events();
    // The follower may hold more events than were taken, or fewer; the smaller count bounds the
    // reading.
    const std::size_t end = std::min(m_taken, all.size());
    if (from >= end)
        return;
    // Without a filter the indices are simply consecutive: from 3 to end 6 appends 3, 4, 5.
    if (m_filter.acceptsAll()) {
        const std::size_t before = m_rows.size();
        m_rows.resize(before + (end - from));
        std::iota(m_rows.begin() + static_cast<std::ptrdiff_t>(before), m_rows.end(), static_cast<int>(from));
        return;
    }
    for (std::size_t i = from; i < end; ++i)
        if (m_filter.accepts(all[i]))
            m_rows.push_back(static_cast<int>(i));
}

// The row must lie in 0..rowCount()-1 and is not checked here. With five rows, row 0 reads
// m_rows[4] and row 4 reads m_rows[0].
const JournalEvent& JournalModel::eventAt(int row) const
{
    return events()[static_cast<std::size_t>(m_rows[m_rows.size() - 1 - static_cast<std::size_t>(row)])];
}

std::vector<JournalEvent> JournalModel::shownEvents() const
{
    std::vector<JournalEvent> shown;
    shown.reserve(m_rows.size());
    // Walking the indices backwards gives the same order as eventAt for rising rows.
    for (auto i = m_rows.rbegin(); i != m_rows.rend(); ++i)
        shown.push_back(events()[static_cast<std::size_t>(*i)]);
    return shown;
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : JournalColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    // Another reader may have rebuilt the shared events since the last take: a row past them shows
    // nothing until the next take.
    if (!index.isValid() || index.row() >= rowCount() || m_generation != (m_follower ? m_follower->generation() : 0) ||
        static_cast<std::size_t>(m_rows[m_rows.size() - 1 - static_cast<std::size_t>(index.row())]) >= events().size())
        return {};
    const auto column = static_cast<JournalColumn>(index.column());
    const bool numeric = column == JournalColumn::Number || column == JournalColumn::Quantity ||
                         column == JournalColumn::Price || column == JournalColumn::OldValue ||
                         column == JournalColumn::NewValue;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const JournalEvent& event = eventAt(index.row());
    // Amounts are shown as the console shows numbers, with the system's decimal separator.
    switch (column) {
    case JournalColumn::Price:
        // The cell is blank only when quantity and price are both zero; a zero price with a
        // quantity of 5 is still written as a number.
        return event.quantity == 0 && event.price == 0 ? QString() : floatToText(event.price);
    case JournalColumn::OldValue:
        return event.oldValue ? floatToText(*event.oldValue) : QString();
    case JournalColumn::NewValue:
        return event.newValue ? floatToText(*event.newValue) : QString();
    default:
        return event.cell(column);
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        // The one title of two words is shown on two lines, so that its column is no wider than its
        // entries: the fourteen columns share the window's width.
        if (static_cast<JournalColumn>(section) == JournalColumn::RecordTime)
            return journalColumnTitle(JournalColumn::RecordTime).replace(u' ', u'\n');
        return journalColumnTitle(static_cast<JournalColumn>(section));
    }
    // Rows are numbered from 1 by their place in the table, so the newest shown event is 1 under
    // any filter.
    return section + 1;
}

} // namespace birzha
