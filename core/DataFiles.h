#pragma once

#include "core/Exchange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace birzha {

// File names as the windows use them. Names are matched without regard to letter case in the
// current directory: an existing "Cena" serves "cena".
inline const QString SpisokFile = QStringLiteral("spisok");
inline const QString CenaFile = QStringLiteral("cena");
inline const QString KvotaFile = QStringLiteral("kvota");
inline const QString KoefFile = QStringLiteral("koef");
inline const QString ZakazFile = QStringLiteral("zakaz");

// The path to open for a data-file name: an existing file in the current directory whose name
// equals it without regard to case (an exact match preferred), else the name as asked.
QString dataFilePath(const QString& name);

// Reads a data file by the common reading rule: LF ends a line, a CR before it or anywhere else in
// the line is dropped, byte 26 ends the data, reading past the end gives empty values.
// The whole file is read and closed in the constructor. A file that cannot be opened throws
// "File not found", "File access denied", "Too many open files", "Invalid filename" or "I/O error %d".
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

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    QByteArray m_scratch; // a line that had a CR to drop inside it
};

// Replaces a data file atomically with the given bytes (temporary file in the same folder, then
// rename). A write that fails leaves the old file whole and throws the I/O message.
void replaceFile(const QString& name, const QByteArray& bytes);
// Replaces several files so that either all change or none does.
void replaceFiles(const std::vector<std::pair<QString, QByteArray>>& files);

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
