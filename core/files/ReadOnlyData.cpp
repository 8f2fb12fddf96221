/*
 * Reads a numeric table from a data file and takes stamps that tell one version of a file from
 * another, with lookUpDataFile turning a data name into a path. An Error while reading a table
 * gives no table, and a failed stat gives a default stamp.
 */
#include "core/files/ReadOnlyData.h"

#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"

#include <QFile>
#include <string_view>
#include <sys/stat.h>

namespace birzha {

std::optional<ResourceTable> readTableAsItStands(const QString& name)
{
    try {
        const DataFileLookup found = lookUpDataFile(name);
        if (!found.exists)
            return std::nullopt;
        QByteArray data = readWholeFile(found.path);
        const qsizetype end = data.indexOf('\x1a');
        if (end >= 0)
            data.truncate(end);
        ResourceTable table;
        qsizetype pos = 0;
        for (int k = 1; k <= ResourceCount; ++k) {
            // Past the end every line reads as empty, which is not a number.
            qsizetype lineEnd = pos < data.size() ? data.indexOf('\n', pos) : -1;
            if (lineEnd < 0)
                lineEnd = data.size();
            QByteArray line = pos < data.size() ? data.mid(pos, lineEnd - pos) : QByteArray();
            // Drops a CR anywhere in the line, not just before the LF.
            line.replace('\r', QByteArray());
            table[k] = bytesToFloat(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
            // After a last line with no LF this is one past the data's size, so the search and the
            // mid above both test pos first.
            pos = lineEnd + 1;
        }
        return table;
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool FileStamp::operator==(const FileStamp& other) const
{
    // Two stamps of missing files are equal, so a file that stays missing counts as unchanged.
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileStamp stampOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
}

FileStamp dataFileStamp(const QString& name)
{
    return stampOf(lookUpDataFile(name).path);
}

} // namespace birzha
