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

QByteArray readAt(int fd, qint64 offset, qint64 size, const QString& path)
{
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    const qsizetype read = fileio::readAt(fd, bytes.data(), offset, bytes.size());
    if (read < 0)
        refuseJournal(ioMessage(errno), path);
    bytes.truncate(read);
    return bytes;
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
            const fileio::Descriptor fd = openJournalToRead(a->path, info);
            if (fd.get() < 0)
                return;
            a->device = info.st_dev;
            a->inode = info.st_ino;
            a->consumed = readJournalPieces(fd.get(), 0, info.st_size, a->reading, a->tail, a->path, &a->stop);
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
    const fileio::Descriptor fd = openJournalToRead(path, info);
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
            taken = readJournalPieces(fd.get(), m_consumed, info.st_size, reading, tail, path);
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
