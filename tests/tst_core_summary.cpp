/*
 * Checks how journal events become deals and how GameSummary adds those deals up by state, by
 * resource and for the whole game. Builder functions make events, dealOf() is tested on single
 * ones, and add() feeds whole journals whose totals are then read back. Expected figures come from
 * three sources: values worked out by hand, a second summary fed with the same events after a trip
 * through journal text, and sums over random games that must balance. Totals are compared as text,
 * or through sameTotals where sums may differ in their last bits.
 */
#include "core/base/NumberText.h"
#include "core/journal/GameSummary.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

// Lets a JournalEvent be a column of test data, fetched by QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(birzha::JournalEvent)

using namespace Qt::StringLiterals;
using namespace birzha;

namespace {

// The expected deal texts spell this date out as 2026-12-17, so the two must change together.
const QDate Day(2026, 12, 17);

// Fills the fields common to all kinds and leaves board, counterparty, payment order and the old
// and new values unset. The event time, 10:15:30, differs from recordTime, 10:00:00, which shows
// that a deal takes the event's time.
JournalEvent recorded(EventKind kind, const QString& state, const QString& resource, int quantity, double price)
{
    JournalEvent e;
    e.date = Day;
    e.time = QTime(10, 15, 30);
    e.kind = kind;
    e.number = 7;
    e.recordTime = QStringLiteral("10:00:00");
    e.state = state;
    e.resource = resource;
    e.quantity = quantity;
    e.price = price;
    return e;
}

// The state owns the bid and the taker accepts it. On the sale board the state sells, on the
// purchase board it buys.
JournalEvent taken(Board board, const QString& state, const QString& taker, const QString& resource, int quantity,
                   double price)
{
    JournalEvent e = recorded(EventKind::BidTaken, state, resource, quantity, price);
    e.board = board;
    e.counterparty = taker;
    return e;
}

// An order with the exchange: a negative quantity is a sale to it, otherwise a purchase. The sum
// is for the whole order, and the move from 10 to 11 gives the resource a start price of 10.
JournalEvent completed(const QString& state, const QString& resource, int quantity, double sum)
{
    JournalEvent e = recorded(EventKind::OrderCompleted, state, resource, quantity, sum);
    e.paymentOrder = QStringLiteral("п/п 12");
    e.oldValue = 10;
    e.newValue = 11;
    return e;
}

// A deal in one line, or "—" for none, so that a mismatch shows every field.
QString describe(const std::optional<Deal>& deal)
{
    if (!deal)
        return QStringLiteral("—");
    // Seventeen digits are enough to tell any two different doubles apart, so a price must come
    // through unchanged to match.
    return QStringList{QDateTime(deal->date, deal->time).toString(Qt::ISODate),
                       deal->seller,
                       deal->buyer,
                       deal->resource,
                       QString::number(deal->quantity),
                       QString::number(deal->price, 'g', 17),
                       deal->withExchange ? QStringLiteral("биржа") : QStringLiteral("между гос-вами")}
        .join(u'|');
}

// Every figure of a total in one text.
QString describe(const TradeTotals& t)
{
    // Fifteen digits hide the last-bit noise that adding doubles leaves, so 340.5 reads as 340.5.
    return QStringLiteral("%1 сд. %2 ед. %3").arg(t.count).arg(t.quantity).arg(t.sum, 0, 'g', 15);
}

// The first total is taken by value and returned, so calls can be nested and neither argument
// changes.
TradeTotals plus(TradeTotals a, const TradeTotals& b)
{
    a.count += b.count;
    a.quantity += b.quantity;
    a.sum += b.sum;
    return a;
}

// Sums of prices added in another order may differ in their last bits.
bool sameTotals(const TradeTotals& a, const TradeTotals& b)
{
    // Counts and quantities are whole numbers and must match exactly. The allowed gap in sums
    // grows with their size: 0.001 at a million, but never less than 1e-9, so totals near zero can
    // still match.
    return a.count == b.count && a.quantity == b.quantity &&
           std::abs(a.sum - b.sum) <= 1e-9 * std::max({1.0, std::abs(a.sum), std::abs(b.sum)});
}

// A journal of a random game: every kind of event, a few states (one with an empty name, as a bid
// taken up by nobody in a hand-edited journal), catalogue and other resources, signed quantities.
std::vector<JournalEvent> randomGame(QRandomGenerator& random, int n)
{
    const QStringList states{u"Альбия"_s, u"Борея"_s, u"Вельтания"_s, u"Гардария"_s, u""_s};
    // The two names added at the end are not in the catalogue, so their deals have to land in the
    // summary's row for other resources.
    const QStringList resources = resourceNames() + QStringList{u"Покупка нефти у биржи"_s, u"Уголь"_s};
    std::vector<JournalEvent> events;
    for (int i = 0; i < n; ++i) {
        const auto pick = [&](const QStringList& list) { return list[random.bounded(int(list.size()))]; };
        // The upper bound is exclusive, so the value stays within the kinds 0 to EventKindCount -
        // 1.
        const auto kind = static_cast<EventKind>(random.bounded(EventKindCount));
        // Gives -50 to 50, zero included. Bids get negative quantities too, and the totals must
        // balance all the same.
        const int quantity = random.bounded(-50, 51);
        const double price = random.bounded(100000) / 100.0;
        JournalEvent e = kind == EventKind::OrderCompleted
                             ? completed(pick(states), pick(resources), quantity, price)
                             : recorded(kind, pick(states), pick(resources), quantity, price);
        // Posted and withdrawn bids also get a board and a counterparty, so only their kind tells
        // that they are no deals. The counterparty may be the same state or the empty name.
        if (kind == EventKind::BidTaken || kind == EventKind::BidPosted || kind == EventKind::BidWithdrawn) {
            e.board = random.bounded(2) ? Board::Sell : Board::Buy;
            e.counterparty = pick(states);
        }
        // Replaces the fixed 10 and 11 that completed() had set.
        if (kind == EventKind::PriceChanged || kind == EventKind::OrderCompleted) {
            e.oldValue = price;
            e.newValue = price + 1;
        }
        events.push_back(e);
    }
    return events;
}

} // namespace

class TestCoreSummary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test row, so the number format does not depend on what ran
    // earlier.
    void init() { setDecimalSeparator(QLatin1Char('.')); }

    // Which events are deals, who sells and who buys in each, and that the figures are the record's own.
    void dealOfEvent_data()
    {
        QTest::addColumn<JournalEvent>("event");
        QTest::addColumn<QString>("deal");

        // The start of each expected text, made from Day and the time set in recorded().
        const QString at = QStringLiteral("2026-12-17T10:15:30|");
        QTest::newRow("sale bid taken: its state sells")
            << taken(Board::Sell, u"Альбия"_s, u"Борея"_s, u"Жилье"_s, 5, 250.5)
            << at + u"Альбия|Борея|Жилье|5|250.5|между гос-вами"_s;
        QTest::newRow("purchase bid taken: its state buys")
            << taken(Board::Buy, u"Альбия"_s, u"Борея"_s, u"Транспорт"_s, 3, 90)
            << at + u"Борея|Альбия|Транспорт|3|90|между гос-вами"_s;
        QTest::newRow("purchase from the exchange")
            << completed(u"Альбия"_s, u"Жилье"_s, 4, 400) << at + u"Биржа|Альбия|Жилье|4|400|биржа"_s;
        // The sign picks the direction and is then dropped: -6 makes the state the seller of 6.
        QTest::newRow("sale to the exchange: quantity without its sign")
            << completed(u"Борея"_s, u"Еда"_s, -6, 360) << at + u"Борея|Биржа|Еда|6|360|биржа"_s;
        // The operation text names no known resource, so it stands in the deal as it is.
        QTest::newRow("order naming no resource keeps its operation")
            << completed(u"Борея"_s, u"Покупка чего-то у биржи"_s, 2, 20)
            << at + u"Биржа|Борея|Покупка чего-то у биржи|2|20|биржа"_s;
        // Zero is not negative, so it falls on the purchase side and still counts as a deal.
        QTest::newRow("zero quantity order")
            << completed(u"Альбия"_s, u"Жилье"_s, 0, 0) << at + u"Биржа|Альбия|Жилье|0|0|биржа"_s;

        // These rows carry the same kind of figures as the deals above, yet only the event kind
        // decides that there is none.
        QTest::newRow("bid posted") << recorded(EventKind::BidPosted, u"Альбия"_s, u"Жилье"_s, 5, 250) << u"—"_s;
        QTest::newRow("bid withdrawn") << recorded(EventKind::BidWithdrawn, u"Альбия"_s, u"Жилье"_s, 5, 250) << u"—"_s;
        QTest::newRow("bid restored") << recorded(EventKind::BidRestored, u"Альбия"_s, u"Жилье"_s, 5, 250) << u"—"_s;
        QTest::newRow("order booked") << recorded(EventKind::OrderBooked, u"Альбия"_s, u"Жилье"_s, 4, 400) << u"—"_s;
        QTest::newRow("order deleted") << recorded(EventKind::OrderDeleted, u"Альбия"_s, u"Жилье"_s, 4, 400) << u"—"_s;
        QTest::newRow("price changed") << recorded(EventKind::PriceChanged, u""_s, u"Жилье"_s, 0, 0) << u"—"_s;
        QTest::newRow("console started") << recorded(EventKind::Started, u""_s, u""_s, 0, 0) << u"—"_s;
    }
    void dealOfEvent()
    {
        QFETCH(JournalEvent, event);
        QFETCH(QString, deal);
        QCOMPARE(describe(dealOf(event)), deal);
        // The same after the event has been through the journal file.
        const JournalReading read = parseJournal(journalHeader() + journalLines({event}));
        QCOMPARE(read.events.size(), size_t(1));
        QCOMPARE(describe(dealOf(read.events.front())), deal);
    }

    // A small game, figure by figure: who bought and sold what, and each resource's volume and prices.
    void totalsOfAGame()
    {
        // Seven events, of which five are deals: two bids taken up and three completed orders. The
        // booked and the deleted order must add nothing, or the 360 of the first would count
        // twice.
        GameSummary summary;
        for (const JournalEvent& e :
             {taken(Board::Sell, u"Альбия"_s, u"Борея"_s, u"Жилье"_s, 5, 250.5),
              taken(Board::Buy, u"Борея"_s, u"Вельтания"_s, u"Транспорт"_s, 3, 90),
              recorded(EventKind::OrderBooked, u"Альбия"_s, u"Жилье"_s, 4, 360),
              completed(u"Альбия"_s, u"Жилье"_s, 4, 360), completed(u"Борея"_s, u"Продовольствие"_s, -2, 200),
              completed(u"Вельтания"_s, u"Покупка нефти у биржи"_s, 1, 50),
              recorded(EventKind::OrderDeleted, u"Борея"_s, u"Жилье"_s, 7, 630)})
            summary.add(e);
        JournalEvent edit = recorded(EventKind::PriceChanged, u""_s, u"Жилье"_s, 0, 0);
        edit.oldValue = 11; // a later change: Жилье started at the price its completion moved away from
        edit.newValue = 12;
        summary.add(edit);

        QCOMPARE(summary.deals().size(), size_t(5));
        QStringList states;
        for (const StateTotals& s : summary.states())
            states << QStringList{s.state, describe(s.boughtFromStates), describe(s.soldToStates),
                                  describe(s.boughtFromExchange), describe(s.soldToExchange)}
                          .join(u'/');
        // Борея bought twice from states: 5 units for 250.5 from Альбия's sale bid and 3 for 90
        // through its own purchase bid, 8 for 340.5 in all.
        QCOMPARE(states, (QStringList{u"Альбия/0 сд. 0 ед. 0/1 сд. 5 ед. 250.5/1 сд. 4 ед. 360/0 сд. 0 ед. 0"_s,
                                      u"Борея/2 сд. 8 ед. 340.5/0 сд. 0 ед. 0/0 сд. 0 ед. 0/1 сд. 2 ед. 200"_s,
                                      u"Вельтания/0 сд. 0 ед. 0/1 сд. 3 ед. 90/1 сд. 1 ед. 50/0 сд. 0 ед. 0"_s}));
        QCOMPARE(describe(summary.betweenStates()), u"2 сд. 8 ед. 340.5"_s);
        // Жилье, 4 for 360, and the oil order, 1 for 50; the sale of 2 for 200 is kept apart.
        QCOMPARE(describe(summary.boughtFromExchange()), u"2 сд. 5 ед. 410"_s);
        QCOMPARE(describe(summary.soldToExchange()), u"1 сд. 2 ед. 200"_s);

        ResourceTable prices;
        // Prices of ten times the number differ from the start price of 10 for the resources that
        // moved, so the two cannot be mixed up below.
        for (int k = 1; k <= ResourceCount; ++k)
            prices[k] = 10 * k;
        QStringList resources;
        // Keeps the rows with trade, plus Образование to show an untraded resource: no volume, and
        // a start price equal to its current one.
        for (const ResourceTotals& r : summary.resources(prices))
            if (r.volume() != 0 || r.resource == u"Образование"_s)
                resources << QStringList{r.resource,
                                         QString::number(r.volume()),
                                         describe(r.betweenStates),
                                         describe(r.boughtFromExchange),
                                         describe(r.soldToExchange),
                                         r.startPrice ? QString::number(*r.startPrice) : u"—"_s,
                                         r.price ? QString::number(*r.price) : u"—"_s}
                                 .join(u'/');
        // Жилье has volume 5 + 4 = 9 and starts at 10, the old value of its first move, not at the
        // later 11. Транспорт never moved, so it starts at the table's 60. The row for other
        // resources has no single price, hence the dashes.
        QCOMPARE(resources, (QStringList{u"Транспорт/3/1 сд. 3 ед. 90/0 сд. 0 ед. 0/0 сд. 0 ед. 0/60/60"_s,
                                         u"Образование/0/0 сд. 0 ед. 0/0 сд. 0 ед. 0/0 сд. 0 ед. 0/70/70"_s,
                                         u"Жилье/9/1 сд. 5 ед. 250.5/1 сд. 4 ед. 360/0 сд. 0 ед. 0/10/90"_s,
                                         u"Продовольствие/2/0 сд. 0 ед. 0/0 сд. 0 ед. 0/1 сд. 2 ед. 200/10/100"_s,
                                         u"прочее/1/0 сд. 0 ед. 0/1 сд. 1 ед. 50/0 сд. 0 ед. 0/—/—"_s}));

        summary.clear();
        QVERIFY(summary.deals().empty() && summary.states().empty());
        QCOMPARE(describe(summary.betweenStates()), u"0 сд. 0 ед. 0"_s);
    }

    // Events read from the journal share one string per name; the totals still go by the names' texts,
    // with more names than the summary remembers at a time and with texts that only differ at the end.
    void namesReadFromTheJournal()
    {
        std::vector<JournalEvent> events;
        for (int i = 0; i < 600; ++i) {
            // Gives 40 state names, many alike up to the last digit, so a comparison that stops
            // short of the end would merge them.
            const QString state = u"Государство %1"_s.arg(i % 40);
            const QString resource = i % 7 == 0 ? u"Покупка %1"_s.arg(i % 3) : resourceName(i % ResourceCount + 1);
            // Every third event is an order, the rest are bids taken up. Event 3 is an order for
            // -4 units, a sale, while event 4 is a purchase bid for 5 units at 42.
            events.push_back(i % 3 ? taken(i % 2 ? Board::Sell : Board::Buy, state, u"Государство %1"_s.arg(i % 23),
                                           resource, 1 + i % 5, 10.5 * i)
                                   : completed(state, resource, i % 2 ? -(1 + i % 4) : 1 + i % 4, 3.25 * i));
        }
        // The names here are built anew for each event, while the events fed to the second summary
        // come from parsed text. Equal results show that names are told apart by their text.
        GameSummary direct;
        for (const JournalEvent& e : events)
            direct.add(e);
        GameSummary read;
        for (const JournalEvent& e : parseJournal(journalLines(events)).events)
            read.add(e);

        auto line = [](const StateTotals& s) {
            return QStringList{s.state, describe(s.boughtFromStates), describe(s.soldToStates),
                               describe(s.boughtFromExchange), describe(s.soldToExchange)}
                .join(u'/');
        };
        QStringList expected, actual;
        for (const StateTotals& s : direct.states())
            expected << line(s);
        for (const StateTotals& s : read.states())
            actual << line(s);
        // The takers' names, 0 to 22, are among the 40 states, so they add none.
        QCOMPARE(actual.size(), 40);
        QCOMPARE(actual, expected);
        ResourceTable prices;
        // The index runs up to ResourceCount itself, because the row for other resources follows
        // the catalogue. The price table is left at its defaults, as only trade totals are
        // compared.
        for (std::size_t k = 0; k <= std::size_t(ResourceCount); ++k) {
            const ResourceTotals a = read.resources(prices)[k];
            const ResourceTotals b = direct.resources(prices)[k];
            QVERIFY2(sameTotals(a.betweenStates, b.betweenStates) && sameTotals(a.soldToExchange, b.soldToExchange) &&
                         sameTotals(a.boughtFromExchange, b.boughtFromExchange),
                     qPrintable(a.resource));
        }
    }

    // Over any journal the figures add up: between states every deal is bought once and sold once;
    // the states' deals with the exchange make the game's; the resources share out the same deals.
    void totalsBalance()
    {
        // The seed comes from the environment if it is set there, otherwise it is random. It is
        // printed before the first check, so a failing run can be repeated.
        const quint32 seed = qEnvironmentVariableIsSet("BIRZHA_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("BIRZHA_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("seed %u (BIRZHA_SEED=%u repeats this run)", seed, seed);
        QRandomGenerator random(seed);
        for (int game = 0; game < 20; ++game) {
            GameSummary summary;
            // A game has 1 to 399 events. All twenty games draw from one generator, so one seed
            // repeats the whole series.
            const std::vector<JournalEvent> events = randomGame(random, random.bounded(1, 400));
            qsizetype dealEvents = 0;
            for (const JournalEvent& e : events) {
                summary.add(e);
                // The comparison adds 1 or 0. Zero quantities and empty names do not stop an event
                // from being a deal.
                dealEvents += e.kind == EventKind::BidTaken || e.kind == EventKind::OrderCompleted;
            }
            QCOMPARE(qsizetype(summary.deals().size()), dealEvents);

            TradeTotals bought, sold, fromExchange, toExchange;
            for (const StateTotals& s : summary.states()) {
                bought = plus(bought, s.boughtFromStates);
                sold = plus(sold, s.soldToStates);
                fromExchange = plus(fromExchange, s.boughtFromExchange);
                toExchange = plus(toExchange, s.soldToExchange);
            }
            // A deal between states is added once to a buyer and once to a seller. A state left
            // out of the list, the one with the empty name included, would upset the balance.
            QVERIFY2(sameTotals(bought, sold), qPrintable(describe(bought) + u" ≠ "_s + describe(sold)));
            QVERIFY2(sameTotals(bought, summary.betweenStates()), qPrintable(describe(bought)));
            QVERIFY2(sameTotals(fromExchange, summary.boughtFromExchange()), qPrintable(describe(fromExchange)));
            QVERIFY2(sameTotals(toExchange, summary.soldToExchange()), qPrintable(describe(toExchange)));
            // Sold is left out, since it holds the same deals as bought and would count them
            // twice.
            QCOMPARE(bought.count + fromExchange.count + toExchange.count, qint64(summary.deals().size()));

            ResourceTable prices;
            TradeTotals byResource;
            for (const ResourceTotals& r : summary.resources(prices))
                byResource = plus(plus(plus(byResource, r.betweenStates), r.boughtFromExchange), r.soldToExchange);
            // The resource rows must cover each deal once, those outside the catalogue too, so
            // their sum equals that of the states.
            QVERIFY2(sameTotals(byResource, plus(plus(bought, fromExchange), toExchange)),
                     qPrintable(describe(byResource)));
        }
    }
};

// Runs the tests without a GUI; the moc file included next holds the code that Q_OBJECT needs.
QTEST_GUILESS_MAIN(TestCoreSummary)
#include "tst_core_summary.moc"
