/*
 * Turns journal events into the state of the public board and that state into JSON. A tracker is
 * fed events in journal order and keeps a running replay of the boards, the first known price of
 * each resource and a short list of deals. A snapshot joins these with the prices, quotas and
 * clock its caller supplies, without changing the tracker, so it can be taken again at any moment.
 * Comparison, price moves and JSON then work from the snapshot's values alone.
 */
#include "core/journal/PublicBoard.h"

#include "core/base/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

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

// How many decimals a value shows in its number text: "119,4" one, "120" none, "1,5E-5" six.
int shownDecimals(double value)
{
    // Counted on the text, since a binary double has no decimal count of its own.
    const QString text = floatToText(value);
    const qsizetype e = text.indexOf(u'E');
    const QStringView mantissa = QStringView(text).left(e < 0 ? text.size() : e);
    const qsizetype point = mantissa.indexOf(decimalSeparator());
    int decimals = point < 0 ? 0 : static_cast<int>(mantissa.size() - point - 1);
    // The exponent shifts the point: "1,5E-5" has one decimal in its mantissa, and 1 - (-5) gives
    // 6. A positive exponent can push the count below zero, hence the clamp.
    if (e >= 0)
        decimals -= QStringView(text).mid(e + 1).toInt();
    return std::max(0, decimals);
}

} // namespace

bool sameBid(const zayavka& a, const zayavka& b)
{
    return a.number == b.number && a.time == b.time && a.state == b.state && a.resource == b.resource &&
           a.quantity == b.quantity && a.price == b.price;
}

bool PublicBoardSnapshot::sameBoard(const PublicBoardSnapshot& other) const
{
    // The four-iterator form of std::equal also compares lengths, so a bid added or removed at the
    // end counts as a difference.
    for (std::size_t b = 0; b < boards.bids.size(); ++b)
        if (!std::equal(boards.bids[b].begin(), boards.bids[b].end(), other.boards.bids[b].begin(),
                        other.boards.bids[b].end(), sameBid))
            return false;
    return boards.next == other.boards.next && resources == other.resources && latestDeals == other.latestDeals;
}

double priceMove(const PublicResource& resource)
{
    if (!resource.known)
        return 0;
    const double move = resource.price - resource.startPrice;
    // The exact difference of two texts holds no more decimals than the longer of them; what the
    // binary fractions add beyond those is no move.
    const int decimals = std::max(shownDecimals(resource.price), shownDecimals(resource.startPrice));
    // For 120 to 119,4 the scale is 10: about -5,99999999999994 rounds to -6, which gives -0,6.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(move * scale) / scale;
    // Very small prices need so many decimals that the scale or the product overflows; the
    // unrounded difference is returned then.
    if (!std::isfinite(rounded))
        return move;
    return rounded == 0 ? 0.0 : rounded; // never a negative zero
}

// Tests `known` itself because priceMove returns zero both for unknown prices and for no move. The
// sign comes from the rounded move and is shown by the arrow, so the number is written without a
// minus.
QString priceMoveText(const PublicResource& resource)
{
    if (!resource.known)
        return QStringLiteral("—");
    const double move = priceMove(resource);
    if (move > 0)
        return QStringLiteral("▲ ") + floatToText(move);
    if (move < 0)
        return QStringLiteral("▼ ") + floatToText(-move);
    return QStringLiteral("= 0");
}

// Drops the replay, start prices and deals together; events read again on top of the old state
// would enter their deals twice.
void PublicBoardTracker::reset()
{
    *this = PublicBoardTracker{};
}

// Each event must be passed once. A new start clears the boards inside the replay, but start
// prices and deals carry on across runs.
void PublicBoardTracker::take(const std::vector<JournalEvent>& events, std::size_t from)
{
    for (std::size_t i = from; i < events.size(); ++i) {
        const JournalEvent& e = events[i];
        m_run.take(e);
        // A world price moves by a completed order or an edit; the value before the first move is the
        // price the game started with.
        if (movesPrice(e.kind) && e.oldValue) {
            const qsizetype r = resourceNames().indexOf(e.resource);
            // A name outside the catalogue gives -1 and is skipped. Once set, the value stays:
            // moves 120 to 119,4 to 118 leave 120.
            if (r >= 0 && !m_startPrices[static_cast<std::size_t>(r)])
                m_startPrices[static_cast<std::size_t>(r)] = *e.oldValue;
        }
        if (std::optional<Deal> deal = dealOf(e)) {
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
    // One failed table marks every resource unknown, leaving its price and quota at zero.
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
        // Resources are numbered from 1 but this array from 0.
        const std::optional<double>& start = m_startPrices[static_cast<std::size_t>(r - 1)];
        // Without a recorded move the start equals the current price, so the move is zero.
        resource.startPrice = start ? *start : resource.price;
        snapshot.resources.push_back(std::move(resource));
    }
    snapshot.latestDeals.assign(m_deals.begin(), m_deals.end());
    return snapshot;
}

// Unknown resources are sent too, with zeros, so a reader must check "known" first. QJsonObject
// sorts its keys, so fields are to be found by name, not position; the arrays keep the snapshot's
// order.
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
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace birzha
