#pragma once

#include "core/Exchange.h"

namespace birzha {

// The two per-resource tables of the exchange and the files they live in.
enum class TableKind { WorldPrices, Quotas };

ResourceTable& resourceTable(Exchange& exchange, TableKind kind);

// Rereads the table from "cena" or "kvota"; each value is stored as soon as it is converted, so a
// failing line leaves the lines before it read.
void loadResourceTable(Exchange& exchange, TableKind kind);

// Rewrites the table's file with the values and only then puts them into the exchange state: a write
// that fails leaves both the file and the table in memory as they were.
void replaceResourceTable(Exchange& exchange, TableKind kind, const ResourceTable& values);

} // namespace birzha
