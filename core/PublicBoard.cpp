/*
 * Builds the public view of the game from journal events and renders it as JSON.
 * PublicBoardTracker::take folds events into a run summary, the starting prices and a short list
 * of recent deals; snapshot combines that state with the price and quota tables its caller
 * supplies, without changing the tracker; publicBoardJson turns the snapshot into bytes and needs
 * nothing else. The tracker does not remember how far it has read, so the caller has to pass each
 * event once and in journal order, or call reset before replaying from the start.
 */
#include "core/PublicBoard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace birzha {

namespace {

QString clockText(const QDateTime& when)
{
    return when.time().toString(QStringLiteral("HH:mm:ss"));
}

QJsonArray bidsJson(const std::vector<zayavka>& bids)
{
    QJsonArray array;
    for (const zayavka& bid : bids)
        array.append(QJsonObject{
            {QStringLiteral("number"), bid.number},
            {QStringLiteral("time"), bid.time},
            {QStringLiteral("state"), bid.state},
            {QStringLiteral("resource"), bid.resource},
            {QStringLiteral("quantity"), bid.quantity},
            {QStringLiteral("price"), bid.price},
        });
    return array;
}

} // namespace

// Assigning a fresh tracker drops the run, starting prices and deals together, so nothing from the
// earlier journal mixes with a replay.
void PublicBoardTracker::reset()
{
    *this = PublicBoardTracker{};
}

// Takes the events from index from to the end; an index at or past the end does nothing. Passing
// an event twice would list its deal twice.
void PublicBoardTracker::take(const std::vector<JournalEvent>& events, std::size_t from)
{
    for (std::size_t i = from; i < events.size(); ++i) {
        const JournalEvent& e = events[i];
        m_run.take(e);
        // A world price moves by a completed order or an edit; the value before the first move is the
        // price the game started with.
        if ((e.kind == EventKind::OrderCompleted || e.kind == EventKind::PriceChanged) && e.oldValue) {
            // Only the first move of a resource is kept: after 100 to 105 and then 105 to 110, the
            // start stays 100. A name not in the list gives -1 and is skipped.
            const qsizetype r = resourceNames().indexOf(e.resource);
            if (r >= 0 && !m_startPrices[static_cast<std::size_t>(r)])
                m_startPrices[static_cast<std::size_t>(r)] = *e.oldValue;
        }
        if (std::optional<Deal> deal = dealOf(e)) {
            // The newest deal goes to the front, so the one dropped over the limit is the oldest
            // taken.
            m_deals.push_front(std::move(*deal));
            if (m_deals.size() > PublicDealCount)
                m_deals.pop_back();
        }
    }
}

PublicBoardSnapshot PublicBoardTracker::snapshot(const ResourceTable& prices, bool pricesKnown,
                                                 const ResourceTable& quotas, bool quotasKnown,
                                                 const QDateTime& now) const
{
    PublicBoardSnapshot snapshot;
    snapshot.now = now;
    const LastRun run = m_run.run();
    // A run that ended normally took its bids with it; the next run starts with empty boards.
    if (!run.endedNormally)
        snapshot.boards = run.boards;
    // One flag covers both tables: if either is unknown, every resource keeps its default price
    // and quota and is marked not known.
    const bool known = pricesKnown && quotasKnown;
    snapshot.resources.reserve(ResourceCount);
    for (int r = 1; r <= ResourceCount; ++r) {
        PublicResource resource;
        resource.name = resourceName(r);
        resource.known = known;
        if (known) {
            resource.price = prices[r];
            resource.quota = quotas[r];
        }
        // Resource numbers start at 1 but this array at 0, matching the index that take gets from
        // the name list.
        const std::optional<double>& start = m_startPrices[static_cast<std::size_t>(r - 1)];
        // With no recorded move the current price is also the starting price.
        resource.startPrice = start ? *start : resource.price;
        snapshot.resources.push_back(std::move(resource));
    }
    snapshot.latestDeals.assign(m_deals.begin(), m_deals.end());
    return snapshot;
}

// Figures are written even for a resource that is not known, so a reader has to look at "known"
// before using price, start or quota.
QByteArray publicBoardJson(const PublicBoardSnapshot& snapshot)
{
    QJsonArray resources;
    for (const PublicResource& r : snapshot.resources)
        resources.append(QJsonObject{
            {QStringLiteral("name"), r.name},
            {QStringLiteral("price"), r.price},
            {QStringLiteral("start"), r.startPrice},
            {QStringLiteral("quota"), r.quota},
            {QStringLiteral("known"), r.known},
        });
    QJsonArray deals;
    for (const Deal& d : snapshot.latestDeals)
        deals.append(QJsonObject{
            {QStringLiteral("time"), d.time.toString(QStringLiteral("HH:mm:ss"))},
            {QStringLiteral("seller"), d.seller},
            {QStringLiteral("buyer"), d.buyer},
            {QStringLiteral("resource"), d.resource},
            {QStringLiteral("quantity"), d.quantity},
            {QStringLiteral("price"), d.price},
            {QStringLiteral("exchange"), d.withExchange},
        });
    const QJsonObject root{
        {QStringLiteral("time"), clockText(snapshot.now)},
        {QStringLiteral("sale"), bidsJson(snapshot.boards.bids[static_cast<std::size_t>(Board::Sell)])},
        {QStringLiteral("purchase"), bidsJson(snapshot.boards.bids[static_cast<std::size_t>(Board::Buy)])},
        {QStringLiteral("resources"), resources},
        {QStringLiteral("deals"), deals},
    };
    // Compact form puts no line breaks or indentation between the values.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace birzha
