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

// The five data names, for the steps that look at the whole folder.
QStringList dataFileNames();

// The largest data file the console reads. The biggest file it writes, 1000 orders whose every text
// is a few thousand characters, stays well below it; anything larger is refused unread.
constexpr qint64 MaxDataFileBytes = 64LL * 1024 * 1024;

// Where a data name lives in the current directory. Every spelling of a name leads to the same one
// file: the all-lower-case name when it exists (one look-up, whatever the size of the folder), else
// the first existing spelling in name order (found by listing the folder), else the lower-case name.
struct DataFileLookup
{
    QString path; // the name to open, in the current directory
    bool exists = false;
    int listError = 0; // the folder had to be listed and could not be (errno), so another spelling may exist
};
DataFileLookup lookUpDataFile(const QString& name);
QString dataFilePath(const QString& name);
// True when the data file is there (under any spelling).
bool dataFileExists(const QString& name);
// The whole content of a file in the data folder: only a regular file (after following links), never
// opened in a way that could block, at most MaxDataFileBytes. Throws the I/O message with the file as
// detail.
QByteArray readWholeFile(const QString& path);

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

// The message an operator sees for an operating-system error code ("Disk full", "I/O error 5", ...).
QString ioMessage(int error);

// The detail of an error about a data file: its name and folder.
QString fileDetail(const QString& path);

// Replaces a data file atomically with the given bytes (temporary file in the same folder, synced,
// renamed, folder synced). A file the operator may not write, and anything but a regular file, is
// refused with the file unchanged; a replaced file keeps its permission bits, and a link keeps
// pointing to the file it names. A write that fails leaves the old file whole and throws the I/O
// message, with the file and folder as detail.
void replaceFile(const QString& name, const QByteArray& bytes);
// Replaces several files so that either all change or none does, even across a crash: the prepared
// files and an intent record are on the disk before the first rename, and a start after a crash
// finishes the renames (finishInterruptedReplacement).
void replaceFiles(const std::vector<std::pair<QString, QByteArray>>& files);

// What a start found of a replacement of several files that a crash interrupted.
struct Recovery
{
    bool found = false; // there was one
    QStringList files;  // the files it concerned
    QString problem;    // empty when it was finished; otherwise what could not be done
};
// Finishes an interrupted replacement: renames the prepared files that are still waiting and removes
// the intent record. Called at start, and before every reading and writing of a data file, so that
// nothing is computed from or written over a half-finished change.
Recovery finishInterruptedReplacement();

// Removes the temporary files that killed writes left in the current directory: only names of the
// form the writers make (".zakaz.<process>-<random>.tmp" and the like) are touched. Returns their names.
// Call only while this console holds the folder's lock, after finishInterruptedReplacement.
QStringList removeLeftoverTemporaries();

// For every data name written in more than one spelling: which file is used and which are not.
// Also says when the folder cannot be listed.
QStringList spellingNotes();

// Test seam: called at each step of a replacement of several files, so that a test can stop the
// process exactly there. The program never sets it.
enum class ReplaceStep {
    TemporariesWritten,
    IntentWritten,
    Renamed, // index: the file just renamed
    FoldersSynced,
    IntentRemoved,
};
using ReplaceStepHook = void (*)(ReplaceStep step, int index);
void setReplaceStepHook(ReplaceStepHook hook);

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
