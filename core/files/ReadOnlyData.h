#pragma once

#include "core/exchange/Exchange.h"

#include <QString>
#include <ctime>
#include <optional>
#include <sys/types.h>

namespace birzha {

// Reading the data folder as an onlooker: the network board follows "cena" and "kvota" while the
// console owns the folder. Nothing here settles a pending intent record, takes the folder's lock,
// creates, renames or opens any file for writing: a change of several files that a crash left half
// done stays for the console to finish. Each file is replaced whole by a rename, so a file read here
// is always one whole version of itself.

// A table of eleven values ("cena", "kvota") as it stands now, by the common reading rule (LF ends a
// line, CR dropped, byte 26 ends the data). Empty when the file is missing, unreadable, too large, or
// one of its first eleven lines is not a number: the board then shows the values as unknown.
std::optional<ResourceTable> readTableAsItStands(const QString& name);

// What a cheap stat of a file says of its version: a rewrite changes the size or the time, a rename
// over it the inode. Two equal stamps mean the file has not changed, as far as stat can tell.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const;
};
// The stamp of a path (following links); a path that cannot be stat'ed has the stamp of no file.
FileStamp stampOf(const QString& path);
// The stamp of a data name under whatever spelling the folder holds it.
FileStamp dataFileStamp(const QString& name);

} // namespace birzha
