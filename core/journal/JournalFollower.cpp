#include "core/journal/JournalFollower.h"

#include "core/files/DataFiles.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace birzha {

namespace {

// How many of the last bytes taken are kept to recognise the file at the next refresh.
constexpr qsizetype TailBytes = 64;
// How much of the file is read at a time.
constexpr qint64 PieceBytes = 1024 * 1024;

// Reads size bytes at offset into `into`; fewer only when the file ended sooner. Returns the bytes read.
qsizetype readInto(int fd, char* into, qint64 offset, qsizetype size, const QString& path)
{
    const qsizetype done = fileio::readAt(fd, into, offset, size);
    if (done < 0)
        refuseJournal(ioMessage(errno), path);
    return done;
}

QByteArray readAt(int fd, qint64 offset, qint64 size, const QString& path)
{
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    bytes.truncate(readInto(fd, bytes.data(), offset, bytes.size(), path));
    return bytes;
}

// The journal opened to read (a descriptor of -1 when there is none), refused beyond the size a journal
// may have.
fileio::Descriptor openJournal(const QString& path, struct stat& info)
{
    fileio::Descriptor file = openJournalToRead(path, info);
    if (file.get() >= 0 && info.st_size > JournalFollower::MaxBytes)
        refuseJournal(QStringLiteral("файл больше %1 МБ").arg(JournalFollower::MaxBytes / (1024 * 1024)), path);
    return file;
}

// Reads the file's bytes from `from` up to `to` a piece at a time into the reading, so that a long journal is
// never held whole beside its events; a line cut by a piece's end is carried into the next piece, and the
// reading's events get room once for the events the bytes may hold (event lines are seldom shorter than
// 64 bytes; memory reserved but never written is not taken from the system). Returns the bytes taken, up
// to the end of the last complete line, and leaves the last of them in `tail`. Stops early when `stop`
// becomes true.
qint64 readPieces(int fd, qint64 from, qint64 to, JournalReading& reading, QByteArray& tail, const QString& path,
                  const std::atomic<bool>* stop = nullptr)
{
    const std::size_t room = reading.events.size() + static_cast<std::size_t>((to - from) / 64) + 1;
    if (room > reading.events.capacity())
        reading.events.reserve(std::max(room, 2 * reading.events.capacity()));
    qint64 taken = 0;
    QByteArray piece; // the line cut by the last piece's end, then the bytes read after it
    qsizetype carried = 0;
    for (qint64 offset = from; offset < to && !(stop && stop->load(std::memory_order_relaxed));) {
        const auto wanted = static_cast<qsizetype>(std::min<qint64>(PieceBytes, to - offset));
        piece.resize(carried + wanted);
        const qsizetype read = readInto(fd, piece.data() + carried, offset, wanted, path);
        if (read == 0)
            break; // the file became shorter since it was looked at
        piece.truncate(carried + read);
        offset += read;
        appendParsed(piece, from + taken == 0, reading);
        const qsizetype done = reading.completeBytes;
        taken += done;
        tail =
            done >= TailBytes ? piece.sliced(done - TailBytes, TailBytes) : (tail + piece.first(done)).right(TailBytes);
        carried = piece.size() - done;
        std::memmove(piece.data(), piece.constData() + done, static_cast<std::size_t>(carried));
    }
    return taken;
}

} // namespace

// The journal read ahead on a thread of its own: what it read, and the file it read it from.
struct JournalFollower::Ahead
{
    std::unique_ptr<QThread> thread;
    std::atomic<bool> stop{false};
    // Written by the thread, read once it has finished.
    bool done = false;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    JournalReading reading;
    qint64 consumed = 0;
    QByteArray tail;

    ~Ahead()
    {
        stop = true;
        if (thread)
            thread->wait();
    }
};

JournalFollower::JournalFollower(QString path) : m_path(std::move(path)) {}

JournalFollower::~JournalFollower()
{
    stopReadingAhead();
}

QString JournalFollower::currentPath() const
{
    // A bare name is the data folder's file under any spelling, as the console writes it.
    return m_path.contains(u'/') ? m_path : dataFilePath(m_path);
}

void JournalFollower::readAhead()
{
    if (m_ahead)
        return;
    const QString path = currentPath();
    struct stat now = {};
    if (m_consumed > 0 && ::stat(fileio::nativePath(path).constData(), &now) == 0 && now.st_dev == m_device &&
        now.st_ino == m_inode)
        return; // its events are held already: a refresh takes only what was appended since
    auto ahead = std::make_unique<Ahead>();
    ahead->path = path;
    Ahead* a = ahead.get();
    ahead->thread.reset(QThread::create([a] {
        // Any failure leaves nothing read ahead: the next refresh reads, and says what failed.
        try {
            struct stat info = {};
            const fileio::Descriptor fd = openJournal(a->path, info);
            if (fd.get() < 0)
                return;
            a->device = info.st_dev;
            a->inode = info.st_ino;
            a->consumed = readPieces(fd.get(), 0, info.st_size, a->reading, a->tail, a->path, &a->stop);
            a->done = !a->stop.load();
        } catch (...) {
            a->done = false;
        }
    }));
    ahead->thread->start(QThread::LowPriority);
    m_ahead = std::move(ahead);
}

void JournalFollower::finishReadingAhead()
{
    if (m_ahead)
        m_ahead->thread->wait();
}

void JournalFollower::stopReadingAhead()
{
    m_ahead.reset(); // stops the thread at its next piece and waits for it
}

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
    const QString path = currentPath();
    // What was read ahead is waited for and taken when it is this very file, and the events held now are
    // none or another file's; a rewrite in place since then is caught below like any other.
    std::unique_ptr<Ahead> ahead = std::move(m_ahead);
    if (ahead)
        ahead->thread->wait();
    struct stat info = {};
    const fileio::Descriptor fd = openJournal(path, info);
    if (fd.get() < 0) {
        update.reset = forget();
        m_device = 0;
        m_inode = 0;
        return update;
    }
    std::size_t known = m_events.size(); // the events readers may have taken already
    if (ahead && ahead->done && ahead->path == path && ahead->device == info.st_dev && ahead->inode == info.st_ino &&
        ahead->consumed <= info.st_size && (m_consumed == 0 || m_device != info.st_dev || m_inode != info.st_ino)) {
        update.reset = forget();
        m_events = std::move(ahead->reading.events);
        m_skipped = ahead->reading.skipped;
        m_longest = ahead->reading.longest;
        m_consumed = ahead->consumed;
        m_tail = ahead->tail;
        m_device = info.st_dev;
        m_inode = info.st_ino;
        update.readAhead = true;
        known = 0;
    }
    ahead.reset();

    bool same = info.st_dev == m_device && info.st_ino == m_inode && info.st_size >= m_consumed;
    if (same && !m_tail.isEmpty())
        same = readAt(fd.get(), m_consumed - m_tail.size(), m_tail.size(), path) == m_tail;
    if (!same) {
        update.reset = forget() || update.reset;
        update.readAhead = false;
        m_device = info.st_dev;
        m_inode = info.st_ino;
        known = 0;
    }
    if (info.st_size > m_consumed) {
        JournalReading reading;
        reading.events = std::move(m_events);
        reading.skipped = m_skipped;
        reading.longest = m_longest;
        const std::size_t had = reading.events.size();
        qint64 taken = 0;
        QByteArray tail = m_tail;
        try {
            taken = readPieces(fd.get(), m_consumed, info.st_size, reading, tail, path);
        } catch (...) {
            // What was taken before stays as it was.
            reading.events.erase(reading.events.begin() + static_cast<std::ptrdiff_t>(had), reading.events.end());
            m_events = std::move(reading.events);
            throw;
        }
        m_events = std::move(reading.events);
        if (taken > 0) {
            m_skipped = reading.skipped;
            m_longest = reading.longest;
            m_consumed += taken;
            m_tail = tail;
        }
    }
    update.added = static_cast<qsizetype>(m_events.size() - known);
    return update;
}

JournalFollower& consoleJournal()
{
    static JournalFollower follower;
    return follower;
}

} // namespace birzha
