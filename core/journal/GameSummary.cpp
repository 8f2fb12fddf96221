/*
 * Sorts journal events into deals and running totals by state, by resource and for the whole game.
 * For each event, add asks dealOf whether it is a deal and who sold, then books it in one of three
 * groups: between states, bought from the exchange or sold to it. The states, resources and
 * gameTotals methods return copies, so they can be called between any two events.
 */
#include "core/journal/GameSummary.h"

namespace birzha {

std::optional<Deal> dealOf(const JournalEvent& event)
{
    if (event.kind != EventKind::BidTaken && event.kind != EventKind::OrderCompleted)
        return std::nullopt;
    Deal deal;
    deal.date = event.date;
    deal.time = event.time;
    deal.resource = event.resource;
    deal.quantity = event.quantity < 0 ? -event.quantity : event.quantity;
    deal.price = event.price;
    switch (event.kind) {
    case EventKind::BidTaken:
        if (!event.board)
            return std::nullopt;
        if (*event.board == Board::Sell) {
            deal.seller = event.state;
            deal.buyer = event.counterparty;
        } else {
            deal.seller = event.counterparty;
            deal.buyer = event.state;
        }
        return deal;
    case EventKind::OrderCompleted:
        deal.withExchange = true;
        // The event's own sign decides, as deal.quantity has lost it: -5 makes the state the
        // seller of 5 units, while zero counts as a purchase.
        if (event.quantity < 0) { // a sale to the exchange
            deal.seller = event.state;
            deal.buyer = ExchangeParty;
        } else {
            deal.seller = ExchangeParty;
            deal.buyer = event.state;
        }
        return deal;
    default:
        return std::nullopt;
    }
}

// The catalogue index of a resource name, 0 for any other name.
int GameSummary::resourceIndex(const QString& name)
{
    if (const std::size_t* known = m_recentResources.find(name))
        return static_cast<int>(*known);
    const qsizetype k = resourceNames().indexOf(name);
    // indexOf counts from 0 and gives -1 for an unknown name; the shift makes the first name 1 and
    // leaves slot 0 for all other names.
    const int index = k < 0 ? 0 : static_cast<int>(k) + 1;
    m_recentResources.remember(name, static_cast<std::size_t>(index));
    return index;
}

// The reference lasts only until another new state is added, since m_states may then move its
// elements; add uses each one at once.
StateTotals& GameSummary::stateTotals(const QString& state)
{
    if (const std::size_t* known = m_recentStates.find(state))
        return m_states[*known];
    auto [it, added] = m_stateIndex.try_emplace(state, m_states.size());
    if (added) {
        m_states.emplace_back();
        m_states.back().state = state;
    }
    m_recentStates.remember(state, it->second);
    return m_states[it->second];
}

void GameSummary::add(const JournalEvent& event)
{
    const bool moved = movesPrice(event.kind) && event.oldValue;
    std::optional<Deal> deal = dealOf(event);
    if (!moved && !deal)
        return;
    // A deal names the resource of its event: one look-up serves both.
    const auto k = static_cast<std::size_t>(resourceIndex(event.resource));
    // The world price at the start of the game is the one its first change moved away from.
    if (moved && k != 0 && !m_resources[k].startPrice)
        m_resources[k].startPrice = event.oldValue;
    if (!deal)
        return;
    ResourceTotals& resource = m_resources[k];
    // A deal between states is booked under both its parties but once for its resource and once
    // for the game, so adding the states' bought and sold sums together would count it twice.
    if (!deal->withExchange) {
        stateTotals(deal->seller).soldToStates.add(*deal);
        stateTotals(deal->buyer).boughtFromStates.add(*deal);
        resource.betweenStates.add(*deal);
        m_betweenStates.add(*deal);
    } else if (deal->buyer == ExchangeParty) {
        stateTotals(deal->seller).soldToExchange.add(*deal);
        resource.soldToExchange.add(*deal);
        m_soldToExchange.add(*deal);
    } else {
        stateTotals(deal->buyer).boughtFromExchange.add(*deal);
        resource.boughtFromExchange.add(*deal);
        m_boughtFromExchange.add(*deal);
    }
    // Moved from last, because the totals above read the same deal.
    m_deals.push_back(std::move(*deal));
}

std::vector<StateTotals> GameSummary::states() const
{
    std::vector<StateTotals> states;
    states.reserve(m_states.size());
    // Walking the index rather than m_states gives the states in name order.
    for (const auto& entry : m_stateIndex)
        states.push_back(m_states[entry.second]);
    return states;
}

StateTotals GameSummary::gameTotals() const
{
    return {QStringLiteral("Всего"), m_betweenStates, m_betweenStates, m_boughtFromExchange, m_soldToExchange};
}

std::vector<ResourceTotals> GameSummary::resources(const ResourceTable& worldPrices) const
{
    std::vector<ResourceTotals> resources;
    resources.reserve(m_resources.size());
    for (int k = 1; k <= ResourceCount; ++k) {
        ResourceTotals totals = m_resources[static_cast<std::size_t>(k)];
        totals.resource = resourceName(k);
        totals.price = worldPrices[k];
        // Filled in the copy alone: m_resources must keep an empty startPrice so that add can
        // still record the first change.
        if (!totals.startPrice)
            totals.startPrice = totals.price;
        resources.push_back(std::move(totals));
    }
    ResourceTotals other = m_resources[0];
    other.resource = OtherResource;
    resources.push_back(std::move(other));
    return resources;
}

} // namespace birzha
