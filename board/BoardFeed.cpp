#include "board/BoardFeed.h"

#include "core/DataFiles.h"
#include "core/Error.h"
#include "core/Journal.h"

#include <QDateTime>
#include <cstdio>

namespace birzha::board {

BoardFeed::BoardFeed(Sink sink, int intervalMs, QObject* parent) : QObject(parent), m_sink(std::move(sink))
{
    connect(&m_timer, &QTimer::timeout, this, &BoardFeed::poll);
    m_timer.start(intervalMs);
}

void BoardFeed::readTable(const QString& name, FileStamp& stamp, ResourceTable& table, bool& known)
{
    // Stamped before reading: a change during the reading shows at the next tick.
    stamp = dataFileStamp(name);
    const std::optional<ResourceTable> read = readTableAsItStands(name);
    known = read.has_value();
    if (read)
        table = *read;
}

void BoardFeed::poll()
{
    bool changed = m_first;
    const FileStamp journalStamp = stampOf(JournalFile);
    if (m_first || !(journalStamp == m_journalStamp)) {
        try {
            const JournalFollower::Update update = m_journal.refresh();
            const auto& events = m_journal.events();
            if (update.reset) {
                m_tracker.reset();
                m_tracker.take(events, 0);
            } else if (update.added > 0) {
                m_tracker.take(events, events.size() - static_cast<std::size_t>(update.added));
            }
            // Stamped only once read: a journal that could not be read is tried again at the next tick.
            m_journalStamp = journalStamp;
            changed = true;
            m_lastProblem.clear();
        } catch (const Error& e) {
            if (e.message() != m_lastProblem)
                std::fprintf(stderr, "birzha-board: %s\n", qUtf8Printable(e.message()));
            m_lastProblem = e.message();
        }
    }
    if (m_first || !(dataFileStamp(CenaFile) == m_pricesStamp)) {
        readTable(CenaFile, m_pricesStamp, m_prices, m_pricesKnown);
        changed = true;
    }
    if (m_first || !(dataFileStamp(KvotaFile) == m_quotasStamp)) {
        readTable(KvotaFile, m_quotasStamp, m_quotas, m_quotasKnown);
        changed = true;
    }
    m_first = false;
    if (!changed)
        return;
    QByteArray json = publicBoardJson(
        m_tracker.snapshot(m_prices, m_pricesKnown, m_quotas, m_quotasKnown, QDateTime::currentDateTime()));
    if (json == m_json)
        return;
    m_json = std::move(json);
    m_sink(m_json);
}

} // namespace birzha::board
