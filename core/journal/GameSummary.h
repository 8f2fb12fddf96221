#pragma once

#include "core/journal/Journal.h"
#include "core/journal/RecentNames.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace birzha {

// The counterparty of every deal made with the exchange itself.
inline const QString ExchangeParty = QStringLiteral("Биржа");

// One deal of the game: a bid taken up or an exchange order completed.
struct Deal
{
    QDate date;                // the event's date and clock time as the journal holds them (a local
    QTime time;                // time with no zone to convert: a change of clocks never moves them)
    QString seller;            // a bid of the sale board taken up: its state sells, the counterparty buys;
    QString buyer;             // purchase board: the counterparty sells, the state buys; an order: "Биржа" on
                               // the other side, by the sign of its quantity (a sale to the exchange is negative)
    QString resource;          // the resource name (an order whose operation names none keeps its operation text)
    std::int32_t quantity = 0; // without sign
    double price = 0;          // what the record holds: a bid's price of the lot, an order's sum
    bool withExchange = false;

    friend bool operator==(const Deal&, const Deal&) = default;
};

// The deal an event records, if it records one.
std::optional<Deal> dealOf(const JournalEvent& event);

// Where the totals count a deal whose resource is none of the catalogue's.
inline const QString OtherResource = QStringLiteral("прочее");

// Deals added up: how many, how many units, for what sum.
struct TradeTotals
{
    std::int64_t count = 0;
    std::int64_t quantity = 0;
    double sum = 0;
    void add(const Deal& deal)
    {
        ++count;
        quantity += deal.quantity;
        sum += deal.price;
    }
    friend bool operator==(const TradeTotals&, const TradeTotals&) = default;
};

// What one state bought and sold over the game.
struct StateTotals
{
    QString state;
    TradeTotals boughtFromStates;
    TradeTotals soldToStates;
    TradeTotals boughtFromExchange;
    TradeTotals soldToExchange;
};

// One resource over the game: the volume traded and its world price at the start and now.
struct ResourceTotals
{
    QString resource; // a catalogue name, or OtherResource
    TradeTotals betweenStates;
    TradeTotals boughtFromExchange;
    TradeTotals soldToExchange;
    std::optional<double> startPrice; // the price before its first change in the game
    std::optional<double> price;      // now
    std::int64_t volume() const
    {
        return betweenStates.quantity + boughtFromExchange.quantity + soldToExchange.quantity;
    }
};

// The game as the journal tells it: its deals, oldest first, and their totals. Events are taken one
// by one in file order, so a journal that grows costs only its new events.
class GameSummary
{
public:
    // Takes the next event of the journal.
    void add(const JournalEvent& event);
    void clear() { *this = GameSummary(); }

    const std::vector<Deal>& deals() const { return m_deals; }
    // Every state that made a deal, by name.
    std::vector<StateTotals> states() const;
    // The catalogue's resources in order, then OtherResource. A price the journal never saw move is
    // the current one for the whole game.
    std::vector<ResourceTotals> resources(const ResourceTable& worldPrices) const;
    // The deals of the whole game between states (bought equals sold) and with the exchange.
    const TradeTotals& betweenStates() const { return m_betweenStates; }
    const TradeTotals& boughtFromExchange() const { return m_boughtFromExchange; }
    const TradeTotals& soldToExchange() const { return m_soldToExchange; }
    // The whole game as one party: every deal between states bought and sold once, and the deals with
    // the exchange, under the name "Всего".
    StateTotals gameTotals() const;

private:
    StateTotals& stateTotals(const QString& state);
    int resourceIndex(const QString& name);

    std::vector<Deal> m_deals;
    std::vector<StateTotals> m_states;           // in the order first met
    std::map<QString, std::size_t> m_stateIndex; // by name
    RecentNames m_recentStates;
    RecentNames m_recentResources;
    std::array<ResourceTotals, ResourceCount + 1> m_resources{}; // index 0: OtherResource
    TradeTotals m_betweenStates;
    TradeTotals m_boughtFromExchange;
    TradeTotals m_soldToExchange;
};

} // namespace birzha
