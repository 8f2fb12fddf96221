#pragma once

#include "core/files/FileAccess.h"
#include "core/journal/JournalEvent.h"

#include <QByteArrayView>
#include <QString>
#include <array>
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
// The journal in the current directory; a missing file is an empty journal. Throws the I/O message.
JournalReading readJournal();
JournalReading readJournal(const QString& path);

// Opening the journal to read, shared by its readers: never waiting on the file. The descriptor is -1
// when there is no such file; anything else that cannot be opened, and anything but a regular file, is
// refused with the journal's message ("Журнал операций «jurnal.csv» не прочитан: …"), `info` filled
// otherwise.
fileio::Descriptor openJournalToRead(const QString& path, struct stat& info);
[[noreturn]] void refuseJournal(const QString& reason, const QString& path);

} // namespace birzha
