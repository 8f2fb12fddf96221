#include "core/ResourceTables.h"

#include "core/DataFiles.h"
#include "core/Journal.h"

namespace birzha {

namespace {

// One event for each value that changed; a table accepted unchanged leaves nothing.
std::vector<JournalEvent> tableChanges(TableKind kind, const ResourceTable& before, const ResourceTable& after)
{
    std::vector<JournalEvent> events;
    const EventKind event = kind == TableKind::WorldPrices ? EventKind::PriceChanged : EventKind::QuotaChanged;
    for (int k = 1; k <= ResourceCount; ++k)
        if (before[k] != after[k])
            events.push_back(valueEvent(event, k, before[k], after[k]));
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

void replaceResourceTable(Exchange& exchange, TableKind kind, const ResourceTable& values)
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
    journal(tableChanges(kind, previous, values));
}

} // namespace birzha
