#pragma once

#include "core/files/ReadOnlyData.h"
#include "core/journal/GameSummary.h"
#include "core/journal/JournalFollower.h"
#include "core/journal/PublicBoard.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QJsonObject>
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
    // One state's own affairs, as its page shows them: its bids on both boards, its latest deals
    // (newest first, at most StateDealCount) and its totals over the game.
    //   {"bids":[{"board":"sale","number":1,"time":"...","resource":"...","quantity":10,"price":100}],
    //    "deals":[{"time":"...","side":"bought","party":"...","resource":"...","quantity":10,"price":100}],
    //    "totals":{"bought":{"count":1,"quantity":10,"sum":100},"sold":{...}}}
    QJsonObject affairsOf(const QString& state) const;
    static constexpr int StateDealCount = 50;

signals:
    // The journal was read again: every state's affairs may have changed.
    void affairsChanged();

private:
    void readTable(const QString& name, FileStamp& stamp, ResourceTable& table, bool& known);
    void watchJournal();

    Sink m_sink;
    QTimer m_timer;
    QTimer m_soon; // a look shortly after a change is noted: one look for a burst of notes
    QFileSystemWatcher m_watcher;
    JournalFollower m_journal;
    PublicBoardTracker m_tracker;
    GameSummary m_summary;
    BoardsState m_boards;
    FileStamp m_journalStamp, m_pricesStamp, m_quotasStamp;
    FileStamp m_watchedJournal; // the journal file the watcher follows
    ResourceTable m_prices, m_quotas;
    bool m_pricesKnown = false, m_quotasKnown = false;
    bool m_first = true;
    QString m_lastProblem;
    QByteArray m_json;
};

} // namespace birzha::board
