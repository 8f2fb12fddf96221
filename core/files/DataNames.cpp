/*
 * Finds which file in the current directory serves a data name, whatever the case of its letters.
 * Paths, existence checks and the notes on rival spellings all rest on lookUpDataFile, which lists
 * the folder only when the lower-case name is missing. Nothing is cached, so each call asks the
 * file system again.
 */
#include "core/files/DataNames.h"

#include "core/files/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace birzha {

using fileio::nativePath;

QStringList dataFileNames()
{
    return {SpisokFile, CenaFile, KvotaFile, KoefFile, ZakazFile};
}

DataFileLookup lookUpDataFile(const QString& name)
{
    DataFileLookup found;
    struct stat info = {};
    // An empty name or one with a slash is taken as written, with no change of case and no
    // listing.
    if (name.isEmpty() || name.contains(u'/')) {
        found.path = name;
        found.exists = ::lstat(nativePath(name).constData(), &info) == 0;
        return found;
    }
    // The lower-case name wins whenever it is there, so one look-up answers the usual case whatever
    // the size of the folder.
    const QString lower = name.toLower();
    found.path = lower;
    // lstat does not follow links, so a link to nothing still counts as present here.
    if (::lstat(nativePath(lower).constData(), &info) == 0 || errno != ENOENT) {
        // Present, or not to be looked at (no search permission): opening it reports what is wrong.
        found.exists = true;
        return found;
    }
    DIR* folder = ::opendir(".");
    if (!folder) {
        found.listError = errno;
        return found;
    }
    QString first;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            found.listError = errno;
            break;
        }
        const QString entryName = QFile::decodeName(entry->d_name);
        // Keeping the smallest name makes the choice independent of listing order: of "Cena" and
        // "CENA", "CENA" wins, since capitals sort first.
        if (entryName.compare(lower, Qt::CaseInsensitive) == 0 && (first.isEmpty() || entryName < first))
            first = entryName;
    }
    ::closedir(folder);
    if (!first.isEmpty()) {
        found.path = first;
        found.exists = true;
        found.listError = 0;
    }
    return found;
}

QString dataFilePath(const QString& name)
{
    return lookUpDataFile(name).path;
}

bool dataFileExists(const QString& name)
{
    return lookUpDataFile(name).exists;
}

QStringList spellingNotes()
{
    DIR* folder = ::opendir(".");
    if (!folder)
        return {QStringLiteral("Папку данных «%1» нельзя просмотреть (%2): файлы ищутся только по точному имени")
                    .arg(QDir::currentPath(), ioMessage(errno))};
    QMap<QString, QStringList> spellings;
    const QStringList names = dataFileNames();
    while (const dirent* entry = ::readdir(folder)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        for (const QString& name : names)
            if (entryName.compare(name, Qt::CaseInsensitive) == 0)
                spellings[name] << entryName;
    }
    ::closedir(folder);
    QStringList notes;
    for (const QString& name : names) {
        QStringList found = spellings.value(name);
        if (found.size() < 2)
            continue;
        const QString used = dataFilePath(name);
        // What remains are the spellings passed over: with "cena" and "Cena" present, only "Cena"
        // is left.
        found.removeAll(used);
        std::sort(found.begin(), found.end());
        notes << QStringLiteral("Для «%1» используется файл «%2»; не используется: «%3»")
                     .arg(name, used, found.join(QStringLiteral("», «")));
    }
    return notes;
}

} // namespace birzha
