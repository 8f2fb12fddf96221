#include "core/files/FileReplacement.h"

#include "core/base/Error.h"
#include "core/files/DataNames.h"
#include "core/files/FileAccess.h"
#include "core/files/IntentRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace birzha {

using namespace fileio;

namespace {

// The intent record of a replacement of several files, in the data folder.
const QString IntentFile = QStringLiteral(".birzha-intent");
// Where a record that cannot be honoured is set aside, kept for inspection.
const QString RejectedIntentFile = QStringLiteral(".birzha-intent.rejected");
constexpr qint64 MaxIntentBytes = 1024 * 1024;

ReplaceStepHook s_stepHook = nullptr;
bool s_writable = true;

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

// The record of this replacement: each file with its prepared file and that file's identity.
QByteArray intentBytes(const std::vector<Replacement>& targets)
{
    QList<IntentEntry> entries;
    for (const Replacement& r : targets)
        entries.append({nativePath(r.path), r.temporary, {}, quint64(r.preparedDevice), quint64(r.preparedInode)});
    return intentRecordBytes(entries);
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
    if (!s_writable)
        return;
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

void setDataWritable(bool writable)
{
    s_writable = writable;
}

void replaceFiles(const std::vector<std::pair<QString, QByteArray>>& files)
{
    if (!s_writable)
        throw Error(QStringLiteral("Папка данных «%1» открыта только для чтения: изменение не сохранено")
                        .arg(QDir::currentPath()),
                    files.empty() ? QString() : fileDetail(files.front().first));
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

namespace {

// A record that was set aside could not be renamed (a read-only folder): it is said once per run.
dev_t s_keptDevice = 0;
ino_t s_keptInode = 0;

// One claim of a record, checked against the folder.
struct Claim
{
    QString path;  // the data file, as the writer resolves it now
    QString shown; // its name in the folder
    QByteArray prepared;
    bool pending = false; // the prepared file is still waiting for its rename
};

// The data files as a writer would resolve them now (links followed): final path → name shown.
QMap<QString, QString> resolvedDataFiles()
{
    QMap<QString, QString> files;
    for (const QString& name : dataFileNames()) {
        Replacement r;
        try {
            resolveTarget(r, name);
        } catch (const Error&) {
            continue; // not writable as it stands: no replacement of it can be waiting
        }
        files.insert(r.path, r.shown);
    }
    return files;
}

QString named(const QByteArray& native)
{
    return QStringLiteral("«%1»").arg(QFile::decodeName(native));
}

// Checks every claim of the record before anything is renamed. Returns what is wrong, empty when the
// record can be honoured; `claims` gets the files it names, recognised or not, for the message.
QString checkRecord(const IntentRecord& record, std::vector<Claim>& claims, QStringList& files)
{
    const QMap<QString, QString> dataFiles = resolvedDataFiles();
    for (const IntentEntry& entry : record.entries) {
        const QString path = QFile::decodeName(entry.file);
        files << dataFiles.value(path, QFileInfo(path).fileName());
    }
    if (record.entries.size() > dataFiles.size())
        return QStringLiteral("в ней больше файлов, чем файлов данных");
    for (const IntentEntry& entry : record.entries) {
        Claim claim;
        claim.path = QFile::decodeName(entry.file);
        if (!dataFiles.contains(claim.path))
            return QStringLiteral("%1 — не файл данных этой папки").arg(named(entry.file));
        claim.shown = dataFiles.value(claim.path);
        for (const Claim& earlier : claims)
            if (earlier.path == claim.path)
                return QStringLiteral("файл «%1» назван в ней дважды").arg(claim.shown);

        // The prepared file is named as the writer names it, beside its own file and after it.
        const QFileInfo target(claim.path);
        const QString prepared = QFile::decodeName(entry.prepared);
        const QString folder = target.absolutePath() + u'/';
        const QString preparedName = prepared.mid(folder.size());
        static const QRegularExpression stamp(QStringLiteral("^\\.[0-9]+-[0-9a-f]{8}\\.tmp$"));
        const QString ownName = u'.' + target.fileName();
        if (!prepared.startsWith(folder) || !preparedName.startsWith(ownName) ||
            !stamp.match(preparedName.mid(ownName.size())).hasMatch() || nativePath(prepared) != entry.prepared)
            return QStringLiteral("%1 — не подготовленный файл для «%2»").arg(named(entry.prepared), claim.shown);
        claim.prepared = entry.prepared;

        struct stat info = {};
        if (::lstat(entry.prepared.constData(), &info) == 0) {
            if (!S_ISREG(info.st_mode))
                return QStringLiteral("%1 — не обычный файл").arg(named(entry.prepared));
            if (record.version >= 2 && (quint64(info.st_dev) != entry.device || quint64(info.st_ino) != entry.inode))
                return QStringLiteral("%1 — не тот файл, что был подготовлен").arg(named(entry.prepared));
            claim.pending = true;
        } else if (errno != ENOENT) {
            return QStringLiteral("%1: %2").arg(named(entry.prepared), ioMessage(errno));
        } else {
            // The prepared file is gone: it was renamed already, and the file holds the new content.
            bool replaced = false;
            if (record.version >= 2) {
                replaced = ::lstat(entry.file.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
                           quint64(info.st_dev) == entry.device && quint64(info.st_ino) == entry.inode;
            } else {
                try {
                    replaced = QCryptographicHash::hash(readRegular(claim.path), QCryptographicHash::Sha256).toHex() ==
                               entry.digest;
                } catch (const Error&) {
                }
            }
            // Neither prepared nor replaced: the change was being undone, or a file was changed by hand.
            if (!replaced)
                return QStringLiteral("«%1» не содержит новых данных, а подготовленного файла нет").arg(claim.shown);
        }
        claims.push_back(claim);
    }
    return {};
}

// Sets a record that cannot be honoured aside, kept for inspection, and says so once.
Recovery setAside(Recovery result, const QString& reason, const struct stat& record)
{
    QString kept;
    if (::rename(nativePath(IntentFile).constData(), nativePath(RejectedIntentFile).constData()) == 0) {
        syncFolder(QDir::currentPath());
        kept = QStringLiteral("она сохранена как «%1»").arg(RejectedIntentFile);
    } else {
        kept = QStringLiteral("отложить ее как «%1» не удалось (%2)").arg(RejectedIntentFile, ioMessage(errno));
        s_keptDevice = record.st_dev;
        s_keptInode = record.st_ino;
    }
    const QString which = result.files.isEmpty()
                              ? QStringLiteral("Файлы данных не изменены.")
                              : QStringLiteral("Файлы данных не изменены; не полностью заменены могут быть: %1 — "
                                               "проверьте их.")
                                    .arg(result.files.join(QStringLiteral(", ")));
    result.problem = QStringLiteral("Запись о прерванном изменении файлов «%1» не выполнена (%2), %3. %4")
                         .arg(IntentFile, reason, kept, which);
    return result;
}

} // namespace

Recovery finishInterruptedReplacement()
{
    Recovery result;
    struct stat info = {};
    if (::lstat(nativePath(IntentFile).constData(), &info) != 0)
        return result;
    if (info.st_dev == s_keptDevice && info.st_ino == s_keptInode)
        return result; // said already, and kept where it is
    result.found = true;
    if (!S_ISREG(info.st_mode))
        return setAside(result, QStringLiteral("это не обычный файл"), info);
    QByteArray bytes;
    try {
        bytes = readRegular(IntentFile, MaxIntentBytes);
    } catch (const Error& e) {
        return setAside(result, e.message(), info);
    }
    // Written whole and synced before its rename, a record can only be cut short or changed by hand,
    // and no file has been renamed under a record that was not whole.
    const std::optional<IntentRecord> record = parseIntentRecord(bytes);
    if (!record)
        return setAside(result, QStringLiteral("она неполна или повреждена"), info);
    std::vector<Claim> claims;
    const QString wrong = checkRecord(*record, claims, result.files);
    if (!wrong.isEmpty())
        return setAside(result, wrong, info);

    QStringList folders;
    for (const Claim& claim : claims) {
        const QString folder = QFileInfo(claim.path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
        if (claim.pending && ::rename(claim.prepared.constData(), nativePath(claim.path).constData()) != 0) {
            result.problem = QStringLiteral("Прерванное изменение файлов не закончено: «%1» не заменен (%2)")
                                 .arg(claim.shown, ioMessage(errno));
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
