#include "core/DataFiles.h"

#include "core/Encoding.h"
#include "core/NumberText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace birzha {

namespace {

constexpr char EndOfData = 26;
// Links are followed at most this deep, as the system itself does.
constexpr int MaxLinkDepth = 40;
// The intent record of a replacement of several files, in the data folder.
const QString IntentFile = QStringLiteral(".birzha-intent");
constexpr qint64 MaxIntentBytes = 1024 * 1024;

ReplaceStepHook s_stepHook = nullptr;

void step(ReplaceStep what, int index = 0)
{
    if (s_stepHook)
        s_stepHook(what, index);
}

} // namespace

// The messages an operator knows from the desktop: the common failures by name, anything
// else by the operating system's error code.
QString ioMessage(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("File not found");
    case EACCES:
    case EPERM:
        return QStringLiteral("File access denied");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case ENAMETOOLONG:
    case EILSEQ:
        return QStringLiteral("Invalid filename");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    case ENOMEM:
        return QStringLiteral("Недостаточно памяти");
    default:
        return QStringLiteral("I/O error %1").arg(error);
    }
}

namespace {

[[noreturn]] void throwIo(int error, const QString& path)
{
    throw Error(ioMessage(error), fileDetail(path));
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now so that a failure to close (the last chance to report a failed write) is seen.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

int openRetrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

QString absolute(const QString& path)
{
    return QDir::current().absoluteFilePath(path);
}

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("именованный канал (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("символьное устройство");
    if (S_ISBLK(mode))
        return QStringLiteral("блочное устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("сокет");
    return QStringLiteral("особый файл");
}

// Refuses what is not a regular file, naming the file and what it is. A folder keeps the system's
// own message.
void requireRegular(const QString& path, const QString& target, mode_t mode)
{
    if (S_ISREG(mode))
        return;
    if (S_ISDIR(mode))
        throwIo(EISDIR, path);
    const QString name = QFileInfo(path).fileName();
    if (target.isEmpty() || target == absolute(path))
        throw Error(QStringLiteral("«%1» — не обычный файл, а %2").arg(name, kindOf(mode)), fileDetail(path));
    throw Error(QStringLiteral("«%1» — ссылка не на обычный файл, а на %2 «%3»").arg(name, kindOf(mode), target),
                fileDetail(path));
}

[[noreturn]] void throwLinkLoop(const QString& path)
{
    throw Error(QStringLiteral("«%1» — ссылка, которая ведет по кругу или через слишком много ссылок")
                    .arg(QFileInfo(path).fileName()),
                fileDetail(path));
}

QString tooLargeMessage(const QString& path, qint64 size)
{
    return QStringLiteral("Файл «%1» слишком велик (%2 байт): файлы данных больше %3 МБ не читаются")
        .arg(QFileInfo(path).fileName())
        .arg(size)
        .arg(MaxDataFileBytes / (1024 * 1024));
}

// The whole content of a regular file of at most `limit` bytes, read from an open descriptor.
QByteArray readDescriptor(int fd, const QString& path, qint64 limit)
{
    QByteArray data;
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throwIo(errno, path);
    if (!S_ISREG(info.st_mode))
        requireRegular(path, {}, info.st_mode);
    if (info.st_size > limit)
        throw Error(tooLargeMessage(path, info.st_size), fileDetail(path));
    if (info.st_size > 0)
        data.reserve(static_cast<qsizetype>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwIo(errno, path);
        }
        if (got == 0)
            break;
        // A file that grows while it is read (or claims no size) is still read no further than the limit.
        if (data.size() + got > limit)
            throw Error(tooLargeMessage(path, data.size() + got), fileDetail(path));
        data.append(chunk, static_cast<qsizetype>(got));
    }
    return data;
}

// The whole content of a data file at `path`: only a regular file, never opened in a way that could
// block, and never more than the limit. Throws the I/O message with the file as detail.
QByteArray readRegular(const QString& path, qint64 limit = MaxDataFileBytes)
{
    const QByteArray native = nativePath(path);
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ELOOP)
            throwLinkLoop(path);
        throwIo(errno, path);
    }
    if (!S_ISREG(info.st_mode))
        requireRegular(path, QFileInfo(path).canonicalFilePath(), info.st_mode);
    if (info.st_size > limit)
        throw Error(tooLargeMessage(path, info.st_size), fileDetail(path));
    // O_NONBLOCK: should the name have become a FIFO since the check, opening it does not wait for a writer.
    const Descriptor file(openRetrying(native, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        throwIo(errno, path);
    return readDescriptor(file.get(), path, limit);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, static_cast<std::size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += done;
        left -= done;
    }
    return true;
}

// Makes the renames in a folder survive a power cut. A file system that cannot sync a folder
// (EINVAL) has nothing more to do.
int syncFolder(const QString& folder)
{
    const Descriptor dir(openRetrying(nativePath(folder), O_RDONLY | O_DIRECTORY));
    if (dir.get() < 0)
        return errno;
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

// One file being replaced: where it lives, what it held, and the temporary file beside it.
struct Replacement
{
    QString path;     // the file itself, absolute, links followed
    QString shown;    // the name as the folder holds it, for messages
    QByteArray bytes; // the new content
    bool existed = false;
    struct stat info = {};
    QByteArray oldBytes; // kept only when several files change together
    QByteArray temporary;
};

// Follows the links from a data name to the file they end at. A missing file at the end of the
// name itself is a new file; a link to nothing is refused, since writing would create a file
// wherever the link happens to point.
void resolveTarget(Replacement& r, const QString& name)
{
    const DataFileLookup found = lookUpDataFile(name);
    if (!found.exists && found.listError)
        throw Error(QStringLiteral("Папку «%1» нельзя просмотреть (%2): неизвестно, нет ли файла «%3» под другим "
                                   "написанием, поэтому файл не записан")
                        .arg(QDir::currentPath(), ioMessage(found.listError), found.path),
                    fileDetail(found.path));
    r.shown = found.path;
    QString path = absolute(found.path);
    for (int depth = 0;; ++depth) {
        struct stat info = {};
        if (::lstat(nativePath(path).constData(), &info) != 0) {
            const int error = errno;
            if (error == ENOENT && depth == 0)
                break;
            if (error == ENOENT)
                throw Error(QStringLiteral("«%1» — ссылка на несуществующий файл «%2»").arg(r.shown, path),
                            fileDetail(found.path));
            throwIo(error, found.path);
        }
        if (!S_ISLNK(info.st_mode)) {
            r.existed = true;
            r.info = info;
            break;
        }
        if (depth >= MaxLinkDepth)
            throwLinkLoop(found.path);
        const QString target = QFileInfo(path).symLinkTarget();
        if (target.isEmpty())
            throwIo(EINVAL, found.path);
        path = target;
    }
    r.path = path;
    if (!r.existed)
        return;
    if (!S_ISREG(r.info.st_mode))
        requireRegular(found.path, path, r.info.st_mode);
    // A file the operator may not write stays as it is, even though the folder would let a rename
    // replace it. Opening it for writing (without truncating) asks the system exactly that.
    const Descriptor probe(openRetrying(nativePath(path), O_WRONLY | O_NONBLOCK | O_NOCTTY));
    if (probe.get() < 0)
        throwIo(errno, found.path);
}

// Writes the new content to a fresh file in the target's folder, flushed to the disk, with the
// permissions (and, where the system allows, the owner) of the file it will replace.
void writeTemporary(Replacement& r)
{
    const QFileInfo target(r.path);
    const QString folder = target.absolutePath();
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        const QString name = QStringLiteral(".%1.%2-%3.tmp")
                                 .arg(target.fileName())
                                 .arg(::getpid())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        r.temporary = nativePath(folder + u'/' + name);
        fd = openRetrying(r.temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            r.temporary.clear();
            throw Error(QStringLiteral("В папке «%1» нельзя создать временный файл для «%2»: %3")
                            .arg(folder, target.fileName(), ioMessage(error)),
                        fileDetail(r.path));
        }
    }
    Descriptor file(fd);
    int error = 0;
    if (r.existed) {
        // Another owner's file that the operator may write keeps its owner where the system allows
        // it (as root).
        if ((r.info.st_uid != ::geteuid() || r.info.st_gid != ::getegid()) &&
            ::fchown(file.get(), r.info.st_uid, r.info.st_gid) != 0) {
            // Only root may give a file away: otherwise the new file is the operator's, as any file he makes.
        }
        if (::fchmod(file.get(), r.info.st_mode & 07777) != 0)
            error = errno;
    }
    if (!error && !writeAll(file.get(), r.bytes))
        error = errno;
    // A file system that cannot sync (EINVAL) still holds the data once the file is closed. The data
    // and the size are what the rename needs on the disk; the timestamps need no extra journal write.
    if (!error && ::fdatasync(file.get()) != 0 && errno != EINVAL)
        error = errno;
    if (file.close() != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(r.temporary.constData());
        r.temporary.clear();
        throwIo(error, r.path);
    }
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

// A text shown inside a message: on one line and not too long.
QString quoted(const QString& text)
{
    QString shown = text.left(60);
    for (QChar& c : shown)
        if (c == u'\r' || c == u'\n' || c.unicode() == EndOfData)
            c = u' ';
    return text.size() > shown.size() ? shown + u'…' : shown;
}

char* endLine(char* out)
{
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Number text as a file holds it, written at out (FloatBytesMax bytes of room). A value whose text
// could not be read back (infinity, or the largest doubles, which round up past the range at fifteen
// digits) is refused, since one such line would make the whole file unreadable.
// `what` names the value in a refusal; it is built only when there is one.
template <class What> char* putNumber(char* out, double value, What&& what)
{
    char* end = floatToBytes(value, out);
    if (!end)
        throw Error(QStringLiteral("%1 нельзя сохранить в файле: разделителя дробной части «%2» нет в кодировке "
                                   "Windows-1251")
                        .arg(what(), decimalSeparator()));
    bool readable = std::isfinite(value);
    if (readable && std::fabs(value) > 1e308) {
        try {
            bytesToFloat(std::string_view(out, static_cast<std::size_t>(end - out)));
        } catch (const Error&) {
            readable = false;
        }
    }
    if (!readable)
        throw Error(QStringLiteral("%1 нельзя сохранить в файле: число %2 вне допустимого диапазона")
                        .arg(what(), floatToText(value)));
    return end;
}

// The refusal of an order whose text a file cannot hold, naming the first such field.
void requireStorableOrder(const zak& order, int n)
{
    if (isStorable(order.time) && isStorable(order.state) && isStorable(order.operation) &&
        isStorable(order.paymentOrder))
        return;
    const QString suffix = QStringLiteral(" (заказ %1)").arg(n);
    requireStorable(order.time, QStringLiteral("Время") + suffix);
    requireStorable(order.state, QStringLiteral("Государство") + suffix);
    requireStorable(order.operation, QStringLiteral("Операция") + suffix);
    requireStorable(order.paymentOrder, QStringLiteral("Номер платежки") + suffix);
}

std::string_view bytesOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// A conversion that failed while reading keeps its message; the detail says where: the file and
// folder, the line, the field, and for a number the decimal separator in force.
[[noreturn]] void rethrowAt(const Error& e, const LineReader& reader, const QString& field, bool number)
{
    QString detail = reader.where();
    if (!field.isEmpty())
        detail += QStringLiteral(", поле «%1»").arg(field);
    detail += u'.';
    if (number)
        detail += u' ' + separatorNote();
    throw Error(e.message(), detail);
}

// `field` names the value; it is called only when the conversion fails.
template <class Field> double floatAt(LineReader& reader, Field&& field)
{
    const QByteArrayView line = reader.readView();
    try {
        return bytesToFloat(bytesOf(line));
    } catch (const Error& e) {
        rethrowAt(e, reader, field(), true);
    }
}

template <class Field> std::int32_t intAt(LineReader& reader, Field&& field)
{
    const QByteArrayView line = reader.readView();
    try {
        return bytesToInt(bytesOf(line));
    } catch (const Error& e) {
        rethrowAt(e, reader, field(), false);
    }
}

void loadTable(ResourceTable& table, const QString& name)
{
    LineReader reader(name);
    for (int k = 1; k <= ResourceCount; ++k)
        table[k] = floatAt(reader, [k] { return resourceName(k); });
}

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

const QRegularExpression& temporaryPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.[0-9]+-[0-9a-f]{8}\\.tmp$"));
    return pattern;
}

} // namespace

QByteArray readWholeFile(const QString& path)
{
    return readRegular(path);
}

QStringList dataFileNames()
{
    return {SpisokFile, CenaFile, KvotaFile, KoefFile, ZakazFile};
}

QString fileDetail(const QString& path)
{
    const QFileInfo info(absolute(path));
    return QStringLiteral("Файл «%1» в папке «%2»").arg(info.fileName(), info.absolutePath());
}

DataFileLookup lookUpDataFile(const QString& name)
{
    DataFileLookup found;
    struct stat info = {};
    if (name.isEmpty() || name.contains(u'/')) {
        found.path = name;
        found.exists = ::lstat(nativePath(name).constData(), &info) == 0;
        return found;
    }
    // The lower-case name wins whenever it is there, so one look-up answers the usual case whatever
    // the size of the folder.
    const QString lower = name.toLower();
    found.path = lower;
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
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            found.listError = errno;
            break;
        }
        const QString entryName = QFile::decodeName(entry->d_name);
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

LineReader::LineReader(const QString& name)
{
    settleInterruptedReplacement();
    const DataFileLookup found = lookUpDataFile(name);
    m_path = found.path;
    if (!found.exists && found.listError)
        throw Error(ioMessage(ENOENT),
                    fileDetail(found.path) + QStringLiteral(". Папку нельзя просмотреть (%1): файл под другим "
                                                            "написанием имени не искали.")
                                                 .arg(ioMessage(found.listError)));
    m_data = readRegular(found.path);
    const qsizetype end = m_data.indexOf(EndOfData);
    if (end >= 0)
        m_data.truncate(end);
}

QString LineReader::where() const
{
    return fileDetail(m_path) + QStringLiteral(", строка %1").arg(m_line);
}

QByteArrayView LineReader::readView()
{
    ++m_line;
    if (atEnd())
        return {};
    const char* begin = m_data.constData() + m_pos;
    const qsizetype left = m_data.size() - m_pos;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(left)));
    qsizetype length = lf ? lf - begin : left;
    m_pos += lf ? length + 1 : length;
    // The usual CR before the LF is cut off without a copy; only a line with another CR is rebuilt.
    if (length > 0 && begin[length - 1] == '\r')
        --length;
    if (length <= 0)
        return {begin, 0};
    if (!std::memchr(begin, '\r', static_cast<std::size_t>(length)))
        return {begin, length};
    m_scratch.clear();
    for (qsizetype i = 0; i < length; ++i)
        if (begin[i] != '\r')
            m_scratch += begin[i];
    return m_scratch;
}

QByteArray LineReader::readLine()
{
    return readView().toByteArray();
}

QString LineReader::readText()
{
    return fromCp1251(readView());
}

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
        found.removeAll(used);
        std::sort(found.begin(), found.end());
        notes << QStringLiteral("Для «%1» используется файл «%2»; не используется: «%3»")
                     .arg(name, used, found.join(QStringLiteral("», «")));
    }
    return notes;
}

// Each text is checked and encoded in one pass into one buffer, sized once; the numbers are formatted
// straight into it.
QByteArray linesBytes(const QStringList& values)
{
    qsizetype size = 0;
    for (const QString& value : values)
        size += value.size() + 2;
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (const QString& value : values) {
        p = encodeStorable(value, p);
        if (!p)
            throw Error(QStringLiteral("Текст «%1» нельзя сохранить в файле: в нем перевод строки или символ, "
                                       "которого нет в кодировке Windows-1251")
                            .arg(quoted(value)));
        p = endLine(p);
    }
    return out;
}

QByteArray ordersBytes(const Exchange& exchange)
{
    if (exchange.nextOrder < 1 || exchange.nextOrder > OrderSlots + 1)
        throw Error(QStringLiteral("Внутренняя ошибка: счетчик заказов равен %1").arg(exchange.nextOrder));
    const int count = exchange.nextOrder - 1;
    qsizetype size = 0;
    for (int n = 1; n <= count; ++n) {
        const zak& order = exchange.orders[n];
        size += order.time.size() + order.state.size() + order.operation.size() + order.paymentOrder.size() +
                2 * IntBytesMax + FloatBytesMax + 7 * 2;
    }
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (int n = 1; n <= count; ++n) {
        const zak& order = exchange.orders[n];
        char* line = endLine(intToBytes(order.number, p));
        for (const QString* text : {&order.time, &order.state, &order.operation}) {
            line = encodeStorable(*text, line);
            if (!line)
                requireStorableOrder(order, n);
            line = endLine(line);
        }
        line = endLine(intToBytes(order.quantity, line));
        try {
            line = endLine(putNumber(line, order.price, [n] { return QStringLiteral("Сумму заказа %1").arg(n); }));
        } catch (const Error&) {
            // A text that cannot be stored, here or in a later order, is the refusal named first.
            for (int m = n; m <= count; ++m)
                requireStorableOrder(exchange.orders[m], m);
            throw;
        }
        line = encodeStorable(order.paymentOrder, line);
        if (!line)
            requireStorableOrder(order, n);
        p = endLine(line);
    }
    out.truncate(p - out.constData());
    return out;
}

QByteArray tableBytes(const ResourceTable& table)
{
    QByteArray out(ResourceCount * (FloatBytesMax + 2), Qt::Uninitialized);
    char* p = out.data();
    for (int k = 1; k <= ResourceCount; ++k)
        p = endLine(putNumber(p, table[k], [k] { return QStringLiteral("Значение для «%1»").arg(resourceName(k)); }));
    out.truncate(p - out.constData());
    return out;
}

QStringList readStateList()
{
    LineReader reader(SpisokFile);
    QStringList names;
    while (!reader.atEnd())
        names << reader.readText();
    return names;
}

void writeStateList(const QStringList& names)
{
    replaceFile(SpisokFile, linesBytes(names));
}

void loadWorldPrices(Exchange& exchange)
{
    loadTable(exchange.worldPrices, CenaFile);
}

void saveWorldPrices(const Exchange& exchange)
{
    replaceFile(CenaFile, tableBytes(exchange.worldPrices));
}

void loadQuotas(Exchange& exchange)
{
    loadTable(exchange.quotas, KvotaFile);
}

void saveQuotas(const Exchange& exchange)
{
    replaceFile(QStringLiteral("Kvota"), tableBytes(exchange.quotas));
}

QStringList readValueTexts(const QString& name)
{
    LineReader reader(name);
    QStringList texts;
    for (int k = 1; k <= ResourceCount; ++k)
        texts << reader.readText();
    return texts;
}

double readCoefficient()
{
    LineReader reader(KoefFile);
    return floatAt(reader, [] { return QStringLiteral("коэффициент"); });
}

void loadOrders(Exchange& exchange)
{
    LineReader reader(ZakazFile);
    std::int32_t i = 1;
    while (!reader.atEnd()) {
        if (i > OrderSlots)
            throw Error(
                QStringLiteral("В файле «zakaz» больше %1 заказов: книга заказов вмещает не более %1").arg(OrderSlots),
                fileDetail(dataFilePath(ZakazFile)) + u'.');
        // The texts are decoded into the slot's own strings: a slot that already holds the text keeps it.
        zak& slot = exchange.orders[i];
        slot.number = intAt(reader, [i] { return QStringLiteral("заказ %1, номер").arg(i); });
        assignFromCp1251(slot.time, reader.readView());
        assignFromCp1251(slot.state, reader.readView());
        assignFromCp1251(slot.operation, reader.readView());
        slot.quantity = intAt(reader, [i] { return QStringLiteral("заказ %1, количество").arg(i); });
        slot.price = floatAt(reader, [i] { return QStringLiteral("заказ %1, сумма").arg(i); });
        assignFromCp1251(slot.paymentOrder, reader.readView());
        ++i;
    }
    exchange.nextOrder = i;
}

void saveOrders(const Exchange& exchange)
{
    replaceFile(ZakazFile, ordersBytes(exchange));
}

} // namespace birzha
