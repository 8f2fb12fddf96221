#include "core/exchange/ResourceTables.h"

#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"

namespace birzha {

namespace {

std::vector<TableChange> tableChanges(const ResourceTable& before, const ResourceTable& after)
{
    std::vector<TableChange> changes;
    for (int k = 1; k <= ResourceCount; ++k)
        if (before[k] != after[k])
            changes.push_back({k, before[k], after[k]});
    return changes;
}

// One event for each value that changed; a table accepted unchanged leaves nothing.
std::vector<JournalEvent> changeEvents(TableKind kind, const std::vector<TableChange>& changes)
{
    std::vector<JournalEvent> events;
    events.reserve(changes.size());
    const EventKind event = kind == TableKind::WorldPrices ? EventKind::PriceChanged : EventKind::QuotaChanged;
    for (const TableChange& c : changes)
        events.push_back(valueEvent(event, c.resource, c.before, c.after));
    return events;
}

} // namespace

ResourceTable& resourceTable(Exchange& exchange, TableKind kind)
{
    return kind == TableKind::WorldPrices ? exchange.worldPrices : exchange.quotas;
}

void loadResourceTable(Exchange& exchange, TableKind kind)
{
    if (kind == TableKind::WorldPrices)
        loadWorldPrices(exchange);
    else
        loadQuotas(exchange);
}

std::vector<TableChange> replaceResourceTable(Exchange& exchange, TableKind kind, const ResourceTable& values)
{
    // The writers take the table from the exchange state: the new values go in for the write and
    // the old ones come back if it fails.
    ResourceTable& table = resourceTable(exchange, kind);
    const ResourceTable previous = table;
    table = values;
    try {
        if (kind == TableKind::WorldPrices)
            saveWorldPrices(exchange);
        else
            saveQuotas(exchange);
    } catch (...) {
        table = previous;
        throw;
    }
    std::vector<TableChange> changes = tableChanges(previous, values);
    journal(changeEvents(kind, changes));
    return changes;
}

QString tableChangesText(TableKind kind, const std::vector<TableChange>& changes,
                         const std::function<bool(const QString&)>& fits)
{
    const bool prices = kind == TableKind::WorldPrices;
    if (changes.empty())
        return prices ? QStringLiteral("Цены не изменены") : QStringLiteral("Квоты не изменены");
    QString text = prices ? QStringLiteral("Цены изменены: ") : QStringLiteral("Квоты изменены: ");
    // The whole text, the end of each change noted: a shorter text is a beginning of it.
    std::vector<qsizetype> ends;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const TableChange& c = changes[i];
        if (i > 0)
            text += QStringLiteral("; ");
        text += resourceName(c.resource) + u' ' + floatToText(c.before) + QStringLiteral(" → ") + floatToText(c.after);
        ends.push_back(text.size());
    }
    if (changes.size() == 1 || fits(text))
        return text;
    for (std::size_t named = changes.size() - 1;; --named) {
        QString shorter = text.left(ends[named - 1]) + QStringLiteral(" и ещё %1").arg(changes.size() - named);
        if (named == 1 || fits(shorter))
            return shorter;
    }
}

} // namespace birzha
