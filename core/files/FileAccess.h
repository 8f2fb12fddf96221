#pragma once

// Safe access to the files of the data folder: a file is read only when it is a regular file (after
// following links), never opened in a way that could block and never beyond a size limit; a file is
// replaced atomically through a synced temporary file beside it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace birzha {

// The largest data file the console reads. The biggest file it writes, 1000 orders whose every text
// is a few thousand characters, stays well below it; anything larger is refused unread.
constexpr qint64 MaxDataFileBytes = 64LL * 1024 * 1024;

// The whole content of a file in the data folder: only a regular file (after following links), never
// opened in a way that could block, at most MaxDataFileBytes. Throws the I/O message with the file as
// detail.
QByteArray readWholeFile(const QString& path);

// The message an operator sees for an operating-system error code ("Disk full", "I/O error 5", ...).
QString ioMessage(int error);

// The detail of an error about a data file: its name and folder.
QString fileDetail(const QString& path);

// The building blocks that the readers and writers of the data folder share.
namespace fileio {

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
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

[[noreturn]] void throwIo(int error, const QString& path);
QByteArray nativePath(const QString& path);
// open() with close-on-exec, repeated when a signal interrupts it.
int openRetrying(const QByteArray& path, int flags, mode_t mode = 0);
// Opens a file to read without ever waiting on it (a FIFO or a device in a file's place opens at once and is
// then refused by what fstat says); -1 with errno set when it cannot.
int openToRead(const QByteArray& path);
// Reads `size` bytes at `offset` into `into`, fewer only when the file ends sooner; repeated when a signal
// interrupts it. Returns the bytes read, or -1 with errno set.
qsizetype readAt(int fd, char* into, qint64 offset, qsizetype size);
// The path made absolute against the current directory.
QString absolute(const QString& path);

// The whole content of a file at `path`: only a regular file, never opened in a way that could
// block, and never more than the limit. Throws the I/O message with the file as detail.
QByteArray readRegular(const QString& path, qint64 limit = MaxDataFileBytes);

// Writes all the bytes, repeated when a signal interrupts it; false with errno set when it cannot.
bool writeAll(int fd, QByteArrayView bytes);

// Makes the renames in a folder survive a power cut. Returns the error (errno), 0 when synced.
int syncFolder(const QString& folder);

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
    // The temporary file's identity, which the rename keeps: the file that holds it holds `bytes`.
    dev_t preparedDevice = 0;
    ino_t preparedInode = 0;
};

// Follows the links from a data name to the file they end at and checks that the operator may
// write it. A missing file at the end of the name itself is a new file; a link to nothing is
// refused, since writing would create a file wherever the link happens to point.
void resolveTarget(Replacement& r, const QString& name);

// Writes the new content to a fresh file ".<name>.<process>-<8 hex>.tmp" in the target's folder,
// flushed to the disk, with the permissions (and, where the system allows, the owner) of the file
// it will replace.
void writeTemporary(Replacement& r);

// A private file (the participants' codes): the operator's own regular file, never a link, that no one
// else may read or write, of at most `limit` bytes, never opened in a way that could block. Anything else
// is refused with what it is. Throws the message with the file as detail.
QByteArray readPrivate(const QString& path, qint64 limit);
// Makes a fresh temporary file ".<name>.<process>-<8 hex>.tmp" beside `path`, readable and writable by
// its owner alone from its creation (O_EXCL, mode 0600, never a link followed), and returns its
// descriptor; `temporary` is its path.
int createPrivateTemporary(const QString& path, QByteArray& temporary);
// Replaces a private file: the content written to a temporary file of createPrivateTemporary, synced,
// renamed over the file and the folder synced, so that the file is never for a moment anyone else's to
// read. A failed write leaves the previous file whole. Throws the I/O message with the file as detail.
void replacePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace fileio

} // namespace birzha
