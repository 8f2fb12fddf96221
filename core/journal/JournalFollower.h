#pragma once

#include "core/journal/GameSummary.h"
#include "core/journal/Journal.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace birzha {

// Follows the append-only journal by its size: each refresh parses only the bytes appended since the
// previous one; a file that shrank or was replaced (another device or inode) is read again from its start.
class JournalFollower
{
public:
    explicit JournalFollower(QString path = JournalFile); // a relative path is in the current directory
    ~JournalFollower();
    JournalFollower(const JournalFollower&) = delete;
    JournalFollower& operator=(const JournalFollower&) = delete;
    struct Update
    {
        qsizetype added = 0;    // events appended at the end of events() by this refresh
        bool reset = false;     // events() was rebuilt from the start: forget everything taken from it before
        bool readAhead = false; // the events came from the reading ahead
        bool reading = false;   // the reading ahead is still at work: more events follow when it ends
    };
    // Whether a refresh waits for a reading ahead that is still at work, or takes what it has read so far.
    enum class Ahead : std::uint8_t {
        Wait,
        SoFar,
    };
    // Never blocks on the file; a missing file is an empty journal; throws birzha::Error on any other I/O
    // failure. Takes what the reading ahead read when it read this very file and nothing of it is held yet,
    // then reads what is left. With Ahead::SoFar and a reading ahead still at work, it takes only what that
    // reading has read so far and touches no file (Update::reading): the window that asked shows it and
    // refreshes again once the reading has ended.
    Update refresh(Ahead wanted = Ahead::Wait);

    // Reads the journal on a thread of its own, handing its events over a piece at a time, so that the
    // windows never read the history themselves; nothing when this file's events are held already or a
    // reading ahead is at work. Any failure is left for the next refresh to meet and say.
    void readAhead();
    // Whether a reading ahead is at work, and how much of the file it has read (0 to 100).
    bool readingAhead() const;
    int readingPercent() const;
    // Waits until the reading ahead, if any, has finished (what it read is taken by the next refresh).
    void finishReadingAhead();
    // Stops the reading ahead at its next piece, waits for it, and drops what it read and was not taken.
    void stopReadingAhead();
    // Called on the reading thread after each piece it hands over; tests hold the reading there.
    std::function<void()> afterPieceRead;
    const std::vector<JournalEvent>& events() const { return m_events; }

    // The game's summary of the first `count` events, added up on the reading thread as it read them; none
    // once the events were rebuilt since, or when they did not come from a reading ahead. A summary that has
    // taken nothing yet starts from a copy of it rather than add those events up on the console's thread.
    const GameSummary* summaryRead(std::size_t& count) const
    {
        if (m_summaryGeneration != m_generation || m_summaryCount > m_events.size())
            return nullptr;
        count = m_summaryCount;
        return &m_summaryRead;
    }

    // Counts the refreshes that rebuilt events() from the start: a reader that took events at another
    // count must take them all again.
    quint64 generation() const { return m_generation; }
    // Lines read so far that were not events (the header not counted).
    qsizetype skipped() const { return m_skipped; }
    // The longest cell of each column among events(), in bytes as the file holds it (a number's
    // characters).
    const std::array<qsizetype, JournalColumnCount>& longestCells() const { return m_longest; }
    // Bytes of the file taken so far: up to the end of its last complete line.
    qint64 consumed() const { return m_consumed; }

private:
    struct Reader;
    // Takes what the reading ahead has handed over since the last take.
    void takeFromAhead(Update& update);
    // The file followed: a bare name is the data folder's file under any spelling.
    QString currentPath() const;
    // Forgets everything read; true when there was something to forget.
    bool forget();

    QString m_path;
    std::vector<JournalEvent> m_events;
    qsizetype m_skipped = 0;
    std::array<qsizetype, JournalColumnCount> m_longest{};
    quint64 m_generation = 0;
    qint64 m_consumed = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // The last bytes taken, compared at each refresh: a file rewritten in place to at least the same
    // size is caught by them.
    QByteArray m_tail;
    std::unique_ptr<Reader> m_ahead;
    GameSummary m_summaryRead;
    std::size_t m_summaryCount = 0;
    quint64 m_summaryGeneration = ~quint64(0);
};

// How far one reader has taken the events of a follower that other readers refresh too. A refresh that
// rebuilt the events from the start shows in the follower's generation, whoever made the refresh: a
// reader that took events at another generation forgets what it took and takes them all again.
class JournalPosition
{
public:
    // Whether the follower's events were rebuilt since the last take: what was taken must be forgotten.
    bool rebuilt(const JournalFollower& follower) const { return follower.generation() != m_generation; }
    // The first event not taken yet; 0 once the events were rebuilt.
    std::size_t next(const JournalFollower& follower) const { return rebuilt(follower) ? 0 : m_taken; }
    // Every event the follower holds now counts as taken.
    void takeAll(const JournalFollower& follower)
    {
        m_generation = follower.generation();
        m_taken = follower.events().size();
    }
    std::size_t taken() const { return m_taken; }

private:
    quint64 m_generation = 0;
    std::size_t m_taken = 0;
};

// The console's one store of events, shared by the journal window, the game summary and the projector
// board (each keeps how far it has taken events, never a copy of them).
JournalFollower& consoleJournal();

} // namespace birzha
