#pragma once

// The five data files' formats: the common reading rule, and the readers and writers of the state
// list, world prices, quotas, coefficient and orders.

#include "core/exchange/Exchange.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace birzha {

// Reads a data file by the common reading rule: LF ends a line, a CR before it or anywhere else in
// the line is dropped, byte 26 ends the data, reading past the end gives empty values.
// The whole file is read and closed in the constructor. Only a regular file (after following links)
// of at most MaxDataFileBytes is read; a FIFO or device is refused without blocking. A file that
// cannot be opened throws "File not found", "File access denied", "Too many open files",
// "Invalid filename" or "I/O error %d", with the file and folder as the error's detail.
class LineReader
{
public:
    explicit LineReader(const QString& name);
    bool atEnd() const { return m_pos >= m_data.size(); }
    QByteArray readLine(); // raw Windows-1251 bytes of the next line ("" past the end)
    QString readText();    // the next line decoded
    // The next line without a copy: a view into the reader, valid until the next read. The readers
    // convert number lines straight from it.
    QByteArrayView readView();
    // The file's bytes as read (up to an end-of-data byte).
    const QByteArray& bytes() const { return m_data; }
    // Where the last line read came from: file, folder and line number, for an error's detail.
    QString where() const;

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    int m_line = 0;
    QString m_path;
    QByteArray m_scratch; // a line that had a CR to drop inside it
};

// The bytes a writer would put in a file: every value followed by CR LF. A value that the file
// cannot hold faithfully is refused with a message naming it before anything is created.
QByteArray linesBytes(const QStringList& values);
// Slots 1..nextOrder-1, seven lines each; `starts`, when given, gets where each order's lines begin.
QByteArray ordersBytes(const Exchange& exchange, std::vector<qsizetype>* starts = nullptr);
// The seven lines of order n as ordersBytes writes them.
QByteArray orderBytes(const zak& order, int n);
QByteArray tableBytes(const ResourceTable& table); // eleven values as number text

QStringList readStateList(); // "spisok", one name a line; an empty line is an empty name
void writeStateList(const QStringList& names);
void loadWorldPrices(Exchange& exchange); // "cena": exactly 11 values, each stored as soon as converted
void saveWorldPrices(const Exchange& exchange);
void loadQuotas(Exchange& exchange);             // "kvota"
void saveQuotas(const Exchange& exchange);       // written as "Kvota"
QStringList readValueTexts(const QString& name); // first 11 lines as texts, no conversion
double readCoefficient();                        // first line of "koef"
// Reads "zakaz" into slots 1.. in file order, storing each field as soon as it is converted, then
// sets nextOrder. A failure leaves nextOrder as it was. More than 1000 orders are refused. `bytes`, when
// given, gets the bytes the orders were read from (up to an end-of-data byte).
void loadOrders(Exchange& exchange, QByteArray* bytes = nullptr);
// Reads "zakaz" as loadOrders does, unless its bytes are still the very ones this console last wrote and
// the book in memory is the one it wrote: then only the bytes are read and compared, nothing converted.
void refreshOrders(Exchange& exchange);
void saveOrders(const Exchange& exchange);

} // namespace birzha
