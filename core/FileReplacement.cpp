#include "core/FileReplacement.h"

#include "core/DataNames.h"
#include "core/Error.h"
#include "core/FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace birzha {

using namespace fileio;

namespace {

// The intent record of a replacement of several files, in the data folder.
const QString IntentFile = QStringLiteral(".birzha-intent");
constexpr qint64 MaxIntentBytes = 1024 * 1024;

ReplaceStepHook s_stepHook = nullptr;

void step(ReplaceStep what, int index = 0)
{
    if (s_stepHook)
        s_stepHook(what, index);
}

void discardTemporaries(std::vector<Replacement>& targets)
{
    for (Replacement& r : targets) {
        if (!r.temporary.isEmpty())
            ::unlink(r.temporary.constData());
        r.temporary.clear();
    }
}

void syncFolders(const std::vector<Replacement>& targets)
{
    QStringList folders;
    for (const Replacement& r : targets) {
        const QString folder = QFileInfo(r.path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        syncFolder(folder);
}

// Puts back a file that an earlier rename of the same batch replaced. Returns why it could not,
// empty when the old file is back.
QString restore(const Replacement& r)
{
    if (!r.existed)
        return ::unlink(nativePath(r.path).constData()) == 0 || errno == ENOENT ? QString() : ioMessage(errno);
    Replacement back;
    back.path = r.path;
    back.bytes = r.oldBytes;
    back.existed = true;
    back.info = r.info;
    try {
        writeTemporary(back);
    } catch (const Error& e) {
        return e.message();
    }
    if (::rename(back.temporary.constData(), nativePath(r.path).constData()) != 0) {
        const int error = errno;
        ::unlink(back.temporary.constData());
        return ioMessage(error);
    }
    return {};
}

QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray encodedPath(const QByteArray& native)
{
    return native.toPercentEncoding();
}

// The intent record: one line per file, "<digest of the new content> <file> <prepared file>", paths
// percent-encoded, between a first line and an "end" line, so that a record cut short is never taken
// for a whole one.
QByteArray intentBytes(const std::vector<Replacement>& targets)
{
    QByteArray out = "birzha-intent 1\n";
    for (const Replacement& r : targets)
        out += digest(r.bytes) + ' ' + encodedPath(nativePath(r.path)) + ' ' + encodedPath(r.temporary) + '\n';
    out += "end\n";
    return out;
}

// Writes the intent record beside the data, synced, under its final name only once it is whole.
void writeIntent(const std::vector<Replacement>& targets)
{
    Replacement intent;
    intent.path = absolute(IntentFile);
    intent.bytes = intentBytes(targets);
    writeTemporary(intent);
    if (::rename(intent.temporary.constData(), nativePath(intent.path).constData()) != 0) {
        const int error = errno;
        ::unlink(intent.temporary.constData());
        throwIo(error, intent.path);
    }
    if (const int error = syncFolder(QDir::currentPath()); error != 0) {
        ::unlink(nativePath(intent.path).constData());
        throwIo(error, intent.path);
    }
}

void removeIntent()
{
    ::unlink(nativePath(absolute(IntentFile)).constData());
    syncFolder(QDir::currentPath());
}

const QRegularExpression& temporaryPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.[0-9]+-[0-9a-f]{8}\\.tmp$"));
    return pattern;
}

} // namespace

namespace fileio {

// Finishes a change of several files that a crash or a failed restore left half done, before any
// file is read or written, so that nothing is computed from or written over half of it.
void settleInterruptedReplacement()
{
    struct stat info = {};
    if (::lstat(nativePath(IntentFile).constData(), &info) != 0)
        return;
    const Recovery recovery = finishInterruptedReplacement();
    if (!recovery.problem.isEmpty())
        throw Error(recovery.problem);
}

} // namespace fileio

void setReplaceStepHook(ReplaceStepHook hook)
{
    s_stepHook = hook;
}

void replaceFile(const QString& name, const QByteArray& bytes)
{
    replaceFiles({{name, bytes}});
}

void replaceFiles(const std::vector<std::pair<QString, QByteArray>>& files)
{
    settleInterruptedReplacement();

    const bool several = files.size() > 1;
    std::vector<Replacement> targets;
    targets.reserve(files.size());
    for (const auto& [name, bytes] : files) {
        Replacement r;
        resolveTarget(r, name);
        r.bytes = bytes;
        if (several && r.existed)
            r.oldBytes = readRegular(r.path);
        targets.push_back(std::move(r));
    }

    try {
        for (Replacement& r : targets)
            writeTemporary(r);
        step(ReplaceStep::TemporariesWritten);
        if (several) {
            writeIntent(targets);
            step(ReplaceStep::IntentWritten);
        }
    } catch (...) {
        discardTemporaries(targets);
        throw;
    }

    for (std::size_t i = 0; i < targets.size(); ++i) {
        Replacement& r = targets[i];
        if (::rename(r.temporary.constData(), nativePath(r.path).constData()) != 0) {
            const int error = errno;
            QString restoreError;
            for (std::size_t j = 0; j < i && restoreError.isEmpty(); ++j)
                restoreError = restore(targets[j]);
            if (!restoreError.isEmpty()) {
                // The files already replaced could not be put back: the intent record and the
                // prepared files stay, and the change is finished before anything else is written.
                QStringList done;
                for (std::size_t j = 0; j < i; ++j)
                    done << QStringLiteral("«%1»").arg(targets[j].shown);
                throw Error(QStringLiteral("Файл «%1» не заменен (%2), а %3 уже заменен и прежний вернуть не удалось "
                                           "(%4). Изменение будет доведено до конца перед следующей записью или при "
                                           "следующем запуске программы.")
                                .arg(r.shown, ioMessage(error), done.join(QStringLiteral(", ")), restoreError),
                            fileDetail(r.path));
            }
            syncFolders(targets);
            if (several)
                removeIntent();
            discardTemporaries(targets);
            throwIo(error, r.shown);
        }
        r.temporary.clear();
        step(ReplaceStep::Renamed, int(i));
    }
    syncFolders(targets);
    step(ReplaceStep::FoldersSynced);
    if (several) {
        removeIntent();
        step(ReplaceStep::IntentRemoved);
    }
}

Recovery finishInterruptedReplacement()
{
    Recovery result;
    struct stat info = {};
    if (::lstat(nativePath(IntentFile).constData(), &info) != 0)
        return result;
    result.found = true;
    QByteArray record;
    try {
        record = readRegular(IntentFile, MaxIntentBytes);
    } catch (const Error& e) {
        result.problem =
            QStringLiteral("Запись о прерванном изменении файлов «%1» не читается: %2").arg(IntentFile, e.message());
        return result;
    }
    QList<QByteArray> lines = record.split('\n');
    const bool whole = lines.size() >= 3 && lines.first() == "birzha-intent 1" && lines.last().isEmpty() &&
                       lines[lines.size() - 2] == "end";
    struct Entry
    {
        QByteArray digest;
        QString path;
        QByteArray temporary;
    };
    QList<Entry> entries;
    if (whole) {
        for (qsizetype i = 1; i < lines.size() - 2; ++i) {
            const QList<QByteArray> parts = lines[i].split(' ');
            if (parts.size() != 3) {
                entries.clear();
                break;
            }
            entries.append({parts[0], QFile::decodeName(QByteArray::fromPercentEncoding(parts[1])),
                            QByteArray::fromPercentEncoding(parts[2])});
        }
    }
    if (entries.isEmpty()) {
        // Written whole and synced before its rename, a record can only be cut short by hand: the
        // prepared files it named are left to the clean-up of leftovers, and no file has been renamed
        // yet under a record that was not whole.
        removeIntent();
        result.problem =
            QStringLiteral("Запись о прерванном изменении файлов «%1» повреждена и удалена").arg(IntentFile);
        return result;
    }
    for (const Entry& entry : entries)
        result.files << QFileInfo(entry.path).fileName();

    QStringList folders;
    for (const Entry& entry : entries) {
        const QString folder = QFileInfo(entry.path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
        struct stat prepared = {};
        if (::lstat(entry.temporary.constData(), &prepared) == 0) {
            if (::rename(entry.temporary.constData(), nativePath(entry.path).constData()) != 0) {
                result.problem = QStringLiteral("Прерванное изменение файлов не закончено: «%1» не заменен (%2)")
                                     .arg(QFileInfo(entry.path).fileName(), ioMessage(errno));
                return result;
            }
            continue;
        }
        // The prepared file is gone: it was renamed already, and the file holds the new content.
        QByteArray now;
        try {
            now = readRegular(entry.path);
        } catch (const Error&) {
        }
        if (digest(now) != entry.digest) {
            // Neither prepared nor replaced: the change was being undone, or a file was changed by hand.
            // Nothing more can be finished; the record goes, so that the console can go on, and the
            // operator is told to check the files.
            result.problem = QStringLiteral("Прерванное изменение файлов не закончено: «%1» не содержит новых данных, "
                                            "а подготовленного файла нет. Проверьте файлы %2")
                                 .arg(QFileInfo(entry.path).fileName(), result.files.join(QStringLiteral(", ")));
            removeIntent();
            return result;
        }
    }
    for (const QString& folder : folders)
        syncFolder(folder);
    removeIntent();
    return result;
}

QStringList removeLeftoverTemporaries()
{
    // The writers name a temporary file after the file it replaces: a data file (in any spelling) or
    // the intent record.
    QStringList owners = dataFileNames();
    owners << IntentFile;
    QStringList removed;
    const QStringList entries =
        QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = temporaryPattern().match(entry);
        if (!match.hasMatch())
            continue;
        const QString owner = match.captured(1);
        const bool ours = std::any_of(owners.cbegin(), owners.cend(), [&](const QString& name) {
            return owner.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (ours && ::unlink(nativePath(entry).constData()) == 0)
            removed << entry;
    }
    if (!removed.isEmpty())
        syncFolder(QDir::currentPath());
    return removed;
}

} // namespace birzha
