#pragma once

#include "core/exchange/Exchange.h"
#include "core/journal/GameSummary.h"
#include "core/journal/Journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace birzha {

// What the public board shows: both boards, the world prices with their move since the start of the
// game, the quotas, the time and the latest deals. Nothing else: no open order, no payment order.
struct PublicResource
{
    QString name;          // catalogue name
    double price = 0;      // world price now ("cena")
    double startPrice = 0; // its first value in the journal, or the price now when the journal has none
    double quota = 0;      // "kvota"
    bool known = false;    // false when "cena"/"kvota" could not be read: shown as "—"

    bool operator==(const PublicResource&) const = default;
};

struct PublicBoardSnapshot
{
    QDateTime now;
    BoardsState boards;                    // both boards' open bids (ascending numbers)
    std::vector<PublicResource> resources; // 11, catalogue order
    std::vector<Deal> latestDeals;         // newest first, at most 20

    // Everything but the clock: two snapshots equal here show the same board from one second to the next.
    bool sameBoard(const PublicBoardSnapshot& other) const;
};

constexpr std::size_t PublicDealCount = 20;

// A world price's move since the start of the game, as the two prices read: the difference rounded to
// the decimals their own number texts show (120 to 119,4 moved by 0,6, not by 0,599999999999994).
// Zero when the prices are not known.
double priceMove(const PublicResource& resource);
// The move in the console's number text: "▲ 0,6", "▼ 0,6", "= 0"; "—" when the prices are not known.
QString priceMoveText(const PublicResource& resource);
// Whether two bids show the same on a board: every field.
bool sameBid(const zayavka& a, const zayavka& b);

// Follows the journal's events as they come (fed the new ones after each refresh of the journal,
// reset when the journal was read again from its start) and keeps only what the board needs from
// them: the boards of the current run, each resource's first price, the latest deals.
class PublicBoardTracker
{
public:
    void reset();
    void take(const std::vector<JournalEvent>& events, std::size_t from); // events[from..] are new
    PublicBoardSnapshot snapshot(const ResourceTable& prices, bool pricesKnown, const ResourceTable& quotas,
                                 bool quotasKnown, const QDateTime& now) const;

private:
    RunReplay m_run;
    std::array<std::optional<double>, ResourceCount> m_startPrices;
    std::deque<Deal> m_deals; // newest first
};

// The snapshot as the network board serves it: UTF-8 JSON,
// {"time":"HH:mm:ss","sale":[{"number":1,"time":"...","state":"...","resource":"...","quantity":10,"price":100.5}],
//  "purchase":[...],"resources":[{"name":"...","price":1.5,"start":1.2,"quota":500,"known":true}],
//  "deals":[{"time":"HH:mm:ss","seller":"...","buyer":"...","resource":"...","quantity":10,"price":100,
//  "exchange":false}]}
QByteArray publicBoardJson(const PublicBoardSnapshot& snapshot);

} // namespace birzha
