#include "core/JournalFollower.h"

#include "core/DataFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace birzha {

namespace {

// How many of the last bytes taken are kept to recognise the file at the next refresh.
constexpr qsizetype TailBytes = 64;
// How much of the file is read at a time.
constexpr qint64 PieceBytes = 1024 * 1024;

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void refuse(const QString& reason, const QString& path)
{
    throw Error(QStringLiteral("Журнал операций «%1» не прочитан: %2").arg(JournalFile, reason), fileDetail(path));
}

// Reads size bytes at offset into `into`; fewer only when the file ended sooner. Returns the bytes read.
qsizetype readInto(int fd, char* into, qint64 offset, qsizetype size, const QString& path)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, into + done, static_cast<std::size_t>(size - done), static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            refuse(ioMessage(errno), path);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray readAt(int fd, qint64 offset, qint64 size, const QString& path)
{
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    bytes.truncate(readInto(fd, bytes.data(), offset, bytes.size(), path));
    return bytes;
}

} // namespace

JournalFollower::JournalFollower(QString path) : m_path(std::move(path)) {}

bool JournalFollower::forget()
{
    const bool had = m_consumed > 0 || !m_events.empty() || m_skipped > 0;
    if (had)
        ++m_generation;
    m_events.clear();
    m_skipped = 0;
    m_longest = {};
    m_consumed = 0;
    m_tail.clear();
    return had;
}

JournalFollower::Update JournalFollower::refresh()
{
    Update update;
    // A bare name is the data folder's file under any spelling, as the console writes it.
    const QString path = m_path.contains(u'/') ? m_path : dataFilePath(m_path);
    int raw;
    do
        raw = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (raw < 0 && errno == EINTR);
    const Fd fd(raw);
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            update.reset = forget();
            m_device = 0;
            m_inode = 0;
            return update;
        }
        refuse(errno == ELOOP ? QStringLiteral("ссылки замкнуты в круг") : ioMessage(errno), path);
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        refuse(ioMessage(errno), path);
    if (S_ISDIR(info.st_mode))
        refuse(QStringLiteral("это папка, а не файл"), path);
    if (!S_ISREG(info.st_mode))
        refuse(QStringLiteral("это не обычный файл"), path);
    if (info.st_size > MaxBytes)
        refuse(QStringLiteral("файл больше %1 МБ").arg(MaxBytes / (1024 * 1024)), path);

    bool same = info.st_dev == m_device && info.st_ino == m_inode && info.st_size >= m_consumed;
    if (same && !m_tail.isEmpty())
        same = readAt(fd.get(), m_consumed - m_tail.size(), m_tail.size(), path) == m_tail;
    if (!same) {
        update.reset = forget();
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
    if (info.st_size <= m_consumed)
        return update;

    // The new bytes are read and parsed a piece at a time, so that a long journal is never held whole
    // beside its events; a line cut by a piece's end is carried into the next piece.
    JournalReading reading;
    reading.events = std::move(m_events);
    reading.skipped = m_skipped;
    reading.longest = m_longest;
    const std::size_t had = reading.events.size();
    // Room for the events the bytes may hold (event lines are seldom shorter): memory reserved but never
    // written is not taken from the system.
    const std::size_t room = had + static_cast<std::size_t>((info.st_size - m_consumed) / 64) + 1;
    if (room > reading.events.capacity())
        reading.events.reserve(std::max(room, 2 * reading.events.capacity()));
    qint64 taken = 0;
    QByteArray tail = m_tail;
    try {
        QByteArray piece; // the line cut by the last piece's end, then the bytes read after it
        qsizetype carried = 0;
        for (qint64 offset = m_consumed; offset < info.st_size;) {
            const auto wanted = static_cast<qsizetype>(std::min<qint64>(PieceBytes, info.st_size - offset));
            piece.resize(carried + wanted);
            const qsizetype read = readInto(fd.get(), piece.data() + carried, offset, wanted, path);
            if (read == 0)
                break; // the file became shorter since it was looked at
            piece.truncate(carried + read);
            offset += read;
            appendParsed(piece, m_consumed + taken == 0, reading);
            const qsizetype done = reading.completeBytes;
            taken += done;
            tail = done >= TailBytes ? piece.sliced(done - TailBytes, TailBytes)
                                     : (tail + piece.first(done)).right(TailBytes);
            carried = piece.size() - done;
            std::memmove(piece.data(), piece.constData() + done, static_cast<std::size_t>(carried));
        }
    } catch (...) {
        // What was taken before stays as it was.
        reading.events.erase(reading.events.begin() + static_cast<std::ptrdiff_t>(had), reading.events.end());
        m_events = std::move(reading.events);
        throw;
    }
    m_events = std::move(reading.events);
    if (taken == 0)
        return update;
    update.added = static_cast<qsizetype>(m_events.size() - had);
    m_skipped = reading.skipped;
    m_longest = reading.longest;
    m_consumed += taken;
    m_tail = tail;
    return update;
}

JournalFollower& consoleJournal()
{
    static JournalFollower follower;
    return follower;
}

} // namespace birzha
