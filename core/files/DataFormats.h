#pragma once

// The five data files' formats: the common reading rule, and the readers and writers of the state
// list, world prices, quotas, coefficient and orders.

#include "core/exchange/Exchange.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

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
QByteArray ordersBytes(const Exchange& exchange);  // slots 1..nextOrder-1, seven lines each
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
// sets nextOrder. A failure leaves nextOrder as it was. More than 1000 orders are refused.
void loadOrders(Exchange& exchange);
void saveOrders(const Exchange& exchange);

} // namespace birzha
