#pragma once

// Replacing data files: one file atomically, or several so that either all change or none does,
// even across a crash (the intent record, its recovery at the next start, and the removal of the
// temporary files that killed writes leave behind).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace birzha {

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

// Off, every replacement is refused with a message and an interrupted one is left as it is: a console
// that may not write its data folder changes nothing there, not even a data file that a link leads
// to a writable place. On by default.
void setDataWritable(bool writable);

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

namespace fileio {
// Finishes a change of several files that a crash or a failed restore left half done, before any
// file is read or written; throws what could not be finished.
void settleInterruptedReplacement();
} // namespace fileio

} // namespace birzha
