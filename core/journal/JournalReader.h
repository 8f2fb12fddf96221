#pragma once

#include "core/files/FileAccess.h"
#include "core/journal/JournalEvent.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace birzha {

// Reading. A line that is not a complete event (the torn last line of a crash, a line edited by
// hand into something else) is skipped, never an error.
struct JournalReading
{
    std::vector<JournalEvent> events; // in file order
    qsizetype skipped = 0;            // lines that were not events (the header not counted)
    qsizetype completeBytes = 0;      // where the last complete line ends
    // The longest cell of each column among the events read, in bytes as the file holds it.
    std::array<qsizetype, JournalColumnCount> longest{};
};
// A line ends at CR LF, LF or CR; a quote still open at the line's end makes that line one that is
// not an event. `fileStart` says whether the data begins the file, where the header row may stand.
JournalReading parseJournal(QByteArrayView data, bool fileStart = true);
// Reads the data as parseJournal does, adding its events, skipped lines and longest cells to what the
// reading holds already; its completeBytes become the bytes of this data taken.
void appendParsed(QByteArrayView data, bool fileStart, JournalReading& reading);
// The journal in the current directory, however long: read a piece at a time (JournalPieceBytes), never
// held whole beside its events. A missing file is an empty journal. Throws the I/O message.
JournalReading readJournal();
JournalReading readJournal(const QString& path);

// Opening the journal to read, shared by its readers: never waiting on the file. The descriptor is -1
// when there is no such file; anything else that cannot be opened, and anything but a regular file, is
// refused with the journal's message ("Журнал операций «jurnal.csv» не прочитан: …"), `info` filled
// otherwise.
fileio::Descriptor openJournalToRead(const QString& path, struct stat& info);
[[noreturn]] void refuseJournal(const QString& reason, const QString& path);

// How much of the journal is read at a time, and how many of the last bytes taken a follower keeps to
// recognise the file.
constexpr qint64 JournalPieceBytes = 1024 * 1024;
constexpr qsizetype JournalTailBytes = 64;
// Reads the file's bytes from `from` up to `to` a piece at a time into the reading, so that a journal of any
// length is never held whole beside its events; a line cut by a piece's end is carried into the next piece,
// and the reading's events get room once for the events the bytes may hold (event lines are seldom shorter
// than 64 bytes; memory reserved but never written is not taken from the system). Returns the bytes taken,
// up to the end of the last complete line, and leaves the last JournalTailBytes of them in `tail`. Stops
// early when `stop` becomes true. With `handOver`, each piece's events are handed over as soon as the piece is
// read (the reading's events then hold that piece's alone; `end` is where the file's bytes taken so far end,
// `tail` their last bytes): the events get room for a piece at a time, and the sink moves them out.
using JournalPieceSink = std::function<void(JournalReading& reading, qint64 end, const QByteArray& tail)>;
qint64 readJournalPieces(int fd, qint64 from, qint64 to, JournalReading& reading, QByteArray& tail, const QString& path,
                         const std::atomic<bool>* stop = nullptr, const JournalPieceSink& handOver = {});

} // namespace birzha
