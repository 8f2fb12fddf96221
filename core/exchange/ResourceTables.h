#pragma once

#include "core/exchange/Exchange.h"

#include <functional>
#include <vector>

namespace birzha {

// The two per-resource tables of the exchange and the files they live in.
enum class TableKind { WorldPrices, Quotas };

ResourceTable& resourceTable(Exchange& exchange, TableKind kind);

// Rereads the table from "cena" or "kvota"; each value is stored as soon as it is converted, so a
// failing line leaves the lines before it read.
void loadResourceTable(Exchange& exchange, TableKind kind);

// A value of the table that an accepted edit changed.
struct TableChange
{
    int resource; // 1 to ResourceCount
    double before;
    double after;
};

// Rewrites the table's file with the values and only then puts them into the exchange state: a write
// that fails leaves both the file and the table in memory as they were. Gives the values that changed,
// in the table's order.
std::vector<TableChange> replaceResourceTable(Exchange& exchange, TableKind kind, const ResourceTable& values);

// What an accepted edit changed, for the status line: "Цены изменены: Жилье 120 → 119,4; Транспорт 50 → 55"
// in number text, or "Цены не изменены". Every change is named when the whole text fits (says `fits`);
// otherwise as many as fit, the first at least, and the rest counted: "… и ещё 3".
QString tableChangesText(TableKind kind, const std::vector<TableChange>& changes,
                         const std::function<bool(const QString&)>& fits);

} // namespace birzha
