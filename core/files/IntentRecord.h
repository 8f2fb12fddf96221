#pragma once

// The intent record of a replacement of several files: what a start after a crash needs to finish
// the renames. It is written whole and synced before the first rename, and read back as untrusted
// input: parsing only says what the record claims, and the recovery checks every claim against the
// folder before it acts on any.
//
// Format (version 2), one line per file between a first line and an "end" line, so that a record
// cut short is never taken for a whole one; paths are percent-encoded native bytes:
//     birzha-intent 2
//     <device> <inode> <file> <prepared file>
//     end
// The device and inode are those of the prepared file, which the rename keeps: a file that holds
// them holds the new content. Version 1 records, written by earlier versions, carry the SHA-256 of
// the new content (hex) in place of the device and inode and are still read.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

namespace birzha {

struct IntentEntry
{
    QByteArray file;     // the file replaced, native path bytes
    QByteArray prepared; // the prepared temporary file, native path bytes
    QByteArray digest;   // version 1: SHA-256 of the new content, 64 lower-case hex digits
    quint64 device = 0;  // version 2: the prepared file's device and inode
    quint64 inode = 0;
};

struct IntentRecord
{
    int version = 0;
    QList<IntentEntry> entries;
};

// The record as written (version 2).
QByteArray intentRecordBytes(const QList<IntentEntry>& entries);

// The record's claims, or nothing when the bytes are not a whole record of a known version: a first
// line, at least one entry, every field well formed (no empty or NUL-holding path, numbers in range),
// and the "end" line last.
std::optional<IntentRecord> parseIntentRecord(QByteArrayView bytes);

} // namespace birzha
