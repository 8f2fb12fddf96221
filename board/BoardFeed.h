#pragma once

#include "core/files/ReadOnlyData.h"
#include "core/journal/JournalFollower.h"
#include "core/journal/PublicBoard.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>

namespace birzha::board {

// Follows the data folder (the current directory) without writing to it: each look stats the journal,
// "cena" and "kvota", and only what changed is read again; the journal by its appended bytes alone.
// It looks as soon as the system says the folder or the journal changed (inotify, which opens
// nothing), and on a timer besides, should such notes be missed or unavailable. Whenever the
// snapshot's JSON changes it goes to the sink.
class BoardFeed : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray& json)>;
    BoardFeed(Sink sink, int intervalMs, QObject* parent = nullptr);
    // Looks at the folder now (the timer calls it too).
    void poll();
    const QByteArray& json() const { return m_json; }

private:
    void readTable(const QString& name, FileStamp& stamp, ResourceTable& table, bool& known);
    void watchJournal();

    Sink m_sink;
    QTimer m_timer;
    QTimer m_soon; // a look shortly after a change is noted: one look for a burst of notes
    QFileSystemWatcher m_watcher;
    JournalFollower m_journal;
    PublicBoardTracker m_tracker;
    FileStamp m_journalStamp, m_pricesStamp, m_quotasStamp;
    FileStamp m_watchedJournal; // the journal file the watcher follows
    ResourceTable m_prices, m_quotas;
    bool m_pricesKnown = false, m_quotasKnown = false;
    bool m_first = true;
    QString m_lastProblem;
    QByteArray m_json;
};

} // namespace birzha::board
