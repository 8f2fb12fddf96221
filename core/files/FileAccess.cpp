#include "core/files/FileAccess.h"

#include "core/base/Error.h"
#include "core/files/DataNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace birzha {

namespace {

// Links are followed at most this deep, as the system itself does.
constexpr int MaxLinkDepth = 40;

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

namespace fileio {

[[noreturn]] void throwIo(int error, const QString& path)
{
    throw Error(ioMessage(error), fileDetail(path));
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

int openRetrying(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int openToRead(const QByteArray& path)
{
    return openRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

qsizetype readAt(int fd, char* into, qint64 offset, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, into + done, static_cast<std::size_t>(size - done), static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QString absolute(const QString& path)
{
    return QDir::current().absoluteFilePath(path);
}

} // namespace fileio

using namespace fileio;

namespace {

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

QString tooLargeMessage(const QString& path, qint64 size, qint64 limit)
{
    if (limit != MaxDataFileBytes)
        return QStringLiteral("Файл «%1» слишком велик (%2 байт): больше %3 байт не читается")
            .arg(QFileInfo(path).fileName())
            .arg(size)
            .arg(limit);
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
        throw Error(tooLargeMessage(path, info.st_size, limit), fileDetail(path));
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
            throw Error(tooLargeMessage(path, data.size() + got, limit), fileDetail(path));
        data.append(chunk, static_cast<qsizetype>(got));
    }
    return data;
}

} // namespace

namespace fileio {

// The whole content of a data file at `path`: only a regular file, never opened in a way that could
// block, and never more than the limit. Throws the I/O message with the file as detail.
QByteArray readRegular(const QString& path, qint64 limit)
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
        throw Error(tooLargeMessage(path, info.st_size, limit), fileDetail(path));
    // O_NONBLOCK: should the name have become a FIFO since the check, opening it does not wait for a writer.
    const Descriptor file(openToRead(native));
    if (file.get() < 0)
        throwIo(errno, path);
    return readDescriptor(file.get(), path, limit);
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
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
    struct stat prepared = {};
    if (::fstat(file.get(), &prepared) != 0)
        error = errno;
    r.preparedDevice = prepared.st_dev;
    r.preparedInode = prepared.st_ino;
    if (!error && r.existed) {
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

// A private file: the operator's own regular file, not a link, that no one else may read or write.
QByteArray readPrivate(const QString& path, qint64 limit)
{
    const Descriptor file(openRetrying(nativePath(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (file.get() < 0) {
        if (errno == ELOOP)
            throw Error(
                QStringLiteral("«%1» — ссылка, а такой файл читается только сам").arg(QFileInfo(path).fileName()),
                fileDetail(path));
        throwIo(errno, path);
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0)
        throwIo(errno, path);
    if (!S_ISREG(info.st_mode))
        requireRegular(path, {}, info.st_mode);
    if (info.st_uid != ::geteuid())
        throw Error(QStringLiteral("«%1» принадлежит другому пользователю").arg(QFileInfo(path).fileName()),
                    fileDetail(path));
    if ((info.st_mode & 077) != 0)
        throw Error(QStringLiteral("«%1» доступен не только владельцу (права %2)")
                        .arg(QFileInfo(path).fileName())
                        .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0')),
                    fileDetail(path));
    return readDescriptor(file.get(), path, limit);
}

int createPrivateTemporary(const QString& path, QByteArray& temporary)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    for (int attempt = 0;; ++attempt) {
        const QString name = QStringLiteral(".%1.%2-%3.tmp")
                                 .arg(target.fileName())
                                 .arg(::getpid())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temporary = nativePath(folder + u'/' + name);
        // 0600 from the creation on: at no moment can anyone else open it.
        const int fd = openRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || attempt >= 100) {
            const int error = errno;
            temporary.clear();
            throw Error(QStringLiteral("В папке «%1» нельзя создать временный файл для «%2»: %3")
                            .arg(folder, target.fileName(), ioMessage(error)),
                        fileDetail(path));
        }
    }
}

void replacePrivateFile(const QString& path, const QByteArray& bytes)
{
    QByteArray temporary;
    Descriptor file(createPrivateTemporary(path, temporary));
    int error = writeAll(file.get(), bytes) ? 0 : errno;
    // What a private file holds is worth a sync: it is handed out on paper and must outlive a power cut.
    if (!error && ::fsync(file.get()) != 0 && errno != EINVAL)
        error = errno;
    if (file.close() != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.constData(), nativePath(path).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        throwIo(error, path);
    }
    if (const int synced = syncFolder(QFileInfo(path).absolutePath()); synced != 0)
        throwIo(synced, path);
}

} // namespace fileio

QByteArray readWholeFile(const QString& path)
{
    return readRegular(path);
}

QString fileDetail(const QString& path)
{
    const QFileInfo info(absolute(path));
    return QStringLiteral("Файл «%1» в папке «%2»").arg(info.fileName(), info.absolutePath());
}

} // namespace birzha
