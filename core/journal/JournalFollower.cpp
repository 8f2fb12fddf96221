#include "core/journal/JournalFollower.h"

#include "core/files/DataFiles.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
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

// The journal read ahead on a thread of its own. The thread hands each piece's events over under the lock
// as soon as it has read them; a refresh on the console's thread takes what was handed over.
struct JournalFollower::Reader
{
    std::unique_ptr<QThread> thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<qint64> size{0}; // the file's size when the reading began
    std::atomic<qint64> read{0}; // its bytes read so far
    QString path;
    bool taken = false;     // the console's thread took events from it into the store
    quint64 generation = 0; // the store's generation at that first take
    std::size_t handed = 0; // events taken from it into the store
    GameSummary summary;    // every event read, added up on the thread; taken once it has finished

    // Handed over by the thread, taken by a refresh.
    std::mutex lock;
    bool opened = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<JournalEvent> events; // read and not taken yet
    qsizetype skipped = 0;
    std::array<qsizetype, JournalColumnCount> longest{};
    qint64 consumed = 0;
    QByteArray tail;

    ~Reader()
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
    auto ahead = std::make_unique<Reader>();
    ahead->path = path;
    Reader* a = ahead.get();
    std::function<void()> hook = afterPieceRead;
    ahead->thread.reset(QThread::create([a, hook] {
        // A failure ends the reading: what was handed over stays good, and the next refresh reads the rest
        // and says what failed.
        try {
            struct stat info = {};
            const fileio::Descriptor fd = openJournalToRead(a->path, info);
            if (fd.get() >= 0) {
                a->size = info.st_size;
                {
                    const std::lock_guard hold(a->lock);
                    a->opened = true;
                    a->device = info.st_dev;
                    a->inode = info.st_ino;
                    // Room for the whole file's events once: the first refresh takes this vector as the store.
                    a->events.reserve(static_cast<std::size_t>(info.st_size / 64) + 1);
                }
                JournalReading reading;
                QByteArray tail;
                readJournalPieces(fd.get(), 0, info.st_size, reading, tail, a->path, &a->stop,
                                  [a, &hook](JournalReading& piece, qint64 end, const QByteArray& last) {
                                      for (const JournalEvent& event : piece.events)
                                          a->summary.add(event);
                                      {
                                          const std::lock_guard hold(a->lock);
                                          a->events.insert(a->events.end(),
                                                           std::make_move_iterator(piece.events.begin()),
                                                           std::make_move_iterator(piece.events.end()));
                                          a->skipped = piece.skipped;
                                          a->longest = piece.longest;
                                          a->consumed = end;
                                          a->tail = last;
                                      }
                                      a->read = end;
                                      if (hook)
                                          hook();
                                  });
            }
        } catch (...) {
        }
        a->finished = true;
    }));
    ahead->thread->start(QThread::LowPriority);
    m_ahead = std::move(ahead);
}

bool JournalFollower::readingAhead() const
{
    return m_ahead && !m_ahead->finished.load();
}

int JournalFollower::readingPercent() const
{
    if (!readingAhead())
        return 100;
    const qint64 size = m_ahead->size.load();
    return size > 0 ? static_cast<int>(std::min<qint64>(99, m_ahead->read.load() * 100 / size)) : 0;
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

void JournalFollower::takeFromAhead(Update& update)
{
    Reader& a = *m_ahead;
    std::vector<JournalEvent> events;
    {
        const std::lock_guard hold(a.lock);
        if (!a.opened || (a.taken && a.events.empty() && a.consumed == m_consumed))
            return;
        events.swap(a.events); // the thread goes on into an empty vector: nothing is copied under the lock
        if (!a.taken) {
            // The first take: the store holds none of this file's events (or another file's, forgotten now).
            update.reset = forget() || update.reset;
            update.readAhead = true;
            m_events.swap(events); // what is left in `events` is the store's former vector, emptied
            m_device = a.device;
            m_inode = a.inode;
            a.taken = true;
            a.generation = m_generation;
            a.handed = m_events.size();
        } else {
            a.handed += events.size();
        }
        m_skipped = a.skipped;
        m_longest = a.longest;
        m_consumed = a.consumed;
        m_tail = a.tail;
    }
    m_events.insert(m_events.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

JournalFollower::Update JournalFollower::refresh(Ahead wanted)
{
    Update update;
    const QString path = currentPath();
    const std::size_t before = m_events.size();
    if (m_ahead && m_ahead->path != path)
        stopReadingAhead(); // another folder's file since: its reading is of no use
    if (m_ahead) {
        if (wanted == Ahead::SoFar && !m_ahead->finished.load()) {
            // Only what the reading has handed over; the file is not touched.
            takeFromAhead(update);
            update.added = static_cast<qsizetype>(m_events.size() - (update.reset || update.readAhead ? 0 : before));
            update.reading = true;
            return update;
        }
        m_ahead->thread->wait();
        takeFromAhead(update);
        if (m_ahead->taken && m_ahead->generation == m_generation && m_ahead->handed == m_events.size()) {
            m_summaryRead = std::move(m_ahead->summary);
            m_summaryCount = m_ahead->handed;
            m_summaryGeneration = m_generation;
        }
        m_ahead.reset();
    }
    // The events held before this refresh that readers may have taken already.
    std::size_t known = update.readAhead ? 0 : before;

    struct stat info = {};
    const fileio::Descriptor fd = openJournalToRead(path, info);
    if (fd.get() < 0) {
        update.reset = forget() || update.reset;
        update.readAhead = false;
        m_device = 0;
        m_inode = 0;
        update.added = 0;
        return update;
    }
    // What was read ahead is checked like anything held before: a file replaced or rewritten in place since
    // is read again from its start.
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
