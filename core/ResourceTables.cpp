#include "core/ResourceTables.h"

#include "core/DataFiles.h"

namespace birzha {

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
}

} // namespace birzha
