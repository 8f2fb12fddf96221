#pragma once

#include "core/journal/JournalEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <vector>

namespace birzha {

// The CSV text of events: the header row (when asked for) and one CRLF-terminated line each.
QByteArray journalHeader();
QByteArray journalLines(const std::vector<JournalEvent>& events);
// The same events for a spreadsheet that reads CSV by the operator's locale (a Russian Excel): UTF-8
// with a byte order mark, ';' between cells, numbers with the console's decimal separator, the header
// row first.
QByteArray spreadsheetCsv(const std::vector<JournalEvent>& events);

// Splits CSV data into lines of fields with memchr, without converting anything: the floor a reader
// is judged against. Returns the number of fields.
qsizetype splitCsv(QByteArrayView data);

// Cutting the journal's lines into fields, for its reader.
namespace journalcsv {

using Fields = std::array<QByteArrayView, JournalColumnCount>;

// The fields of one line.
struct CsvLine
{
    Fields fields;
    int count = 0;          // fields found
    bool malformed = false; // a quote still open at the line's end, or text after a closing quote
};

// Where a quoted field with doubled quotes is unescaped into, one buffer a column.
using Scratch = std::array<QByteArray, JournalColumnCount>;

// Cuts the line of the data p (n bytes) that begins at b into fields and returns where it ends: its
// first CR or LF, or -1 when the data ends before one (a torn last line). Quoted fields follow RFC 4180;
// one with doubled quotes is unescaped into its column's scratch buffer, which the field's view then
// points into until the next line. Counting stops past `limit` fields.
qsizetype splitNextLine(const char* p, qsizetype b, qsizetype n, CsvLine& line, Scratch& scratch, int limit);

// The line feeds of the data, counted sixteen bytes at a time: about the number of its lines.
qsizetype lineEnds(QByteArrayView data);

} // namespace journalcsv

} // namespace birzha
