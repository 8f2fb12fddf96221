// The intent record of a replacement of several files: the input is the whole ".birzha-intent".
//
// Parsing: a record that parses writes back (as the current version) to a record that parses to the
// same claims. Recovery: in a folder that holds the five data files and no prepared file, no record
// whatever it says changes a data file or leaves the record in place: it is finished (nothing was
// waiting) or set aside.

#include "core/files/DataFiles.h"
#include "core/files/IntentRecord.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <sys/stat.h>

using namespace birzha;

namespace {

QByteArray contentOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::enterScratchFolder();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<IntentRecord> record = parseIntentRecord(bytes)) {
        fuzz::check(record->version == 1 || record->version == 2, "a known version");
        fuzz::check(!record->entries.isEmpty(), "at least one file");
        for (const IntentEntry& e : record->entries)
            fuzz::check(!e.file.isEmpty() && !e.prepared.isEmpty() && !e.file.contains('\0') &&
                            !e.prepared.contains('\0'),
                        "paths are never empty and hold no NUL");
        if (record->version == 2) {
            const std::optional<IntentRecord> again = parseIntentRecord(intentRecordBytes(record->entries));
            fuzz::check(again.has_value() && again->entries.size() == record->entries.size(),
                        "a written record parses");
            for (qsizetype i = 0; i < record->entries.size(); ++i) {
                const IntentEntry& a = record->entries[i];
                const IntentEntry& b = again->entries[i];
                fuzz::check(a.file == b.file && a.prepared == b.prepared && a.device == b.device && a.inode == b.inode,
                            "a written record reads back unchanged", QString::number(i + 1));
            }
        }
    }

    const QStringList names = dataFileNames();
    for (const QString& name : names)
        fuzz::writeFile(QFile::encodeName(name).constData(), QFile::encodeName(name) + "\r\n");
    fuzz::writeFile(".birzha-intent", data, size);
    Recovery recovery;
    try {
        recovery = finishInterruptedReplacement();
    } catch (const Error& e) {
        fuzz::fail("the recovery reports in its result, never by throwing", e.message());
    }
    fuzz::check(recovery.found, "the record is found");
    struct stat info = {};
    fuzz::check(::lstat(".birzha-intent", &info) != 0, "the record is finished or set aside");
    for (const QString& name : names)
        fuzz::check(contentOf(name) == QFile::encodeName(name) + "\r\n", "no data file changes", name);
    return 0;
}
