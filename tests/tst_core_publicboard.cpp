/*
 * Feeds hand-made journals to a PublicBoardTracker and checks the snapshots it gives: the standing
 * bids, prices and quotas, the latest deals, and the text and JSON made from them. Scripts and
 * single built events become a vector of JournalEvent, take() reads it from a given index, and
 * snapshot() joins what was gathered with price and quota tables supplied by the caller. The
 * tracker keeps its state between calls, so a continued journal is taken from its first new event,
 * and a reread one from 0 after reset(). Figures of scripted bids derive from the bid number, so
 * expected values can be worked out by hand.
 */
#include "core/base/NumberText.h"
#include "core/journal/PublicBoard.h"
#include "tests/support/DataDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// A compact journal written by hand: one letter per event.
//   S start, E end, +sN / +bN a bid N posted on the sale / purchase board, -sN withdrawn, xsN taken up,
//   R restoration of both boards after a crash: the sale board's next number 4 and bid 2 put back.
JournalEvent journalEvent(EventKind kind, std::optional<Board> board = std::nullopt, int number = 0)
{
    // Date and time are the same in all events built here, so only the order in the vector tells
    // older from newer.
    JournalEvent e;
    e.date = QDate(2026, 12, 17);
    e.time = QTime(10, 0, 0);
    e.kind = kind;
    e.board = board;
    e.number = number;
    // Bid 2 gets time 10:00:02, resource 3, quantity 20 and price 201, so a figure taken from the
    // wrong bid shows up. Events without a board, such as a start, keep the defaults.
    if (board) {
        e.recordTime = QStringLiteral("10:00:%1").arg(number, 2, 10, QLatin1Char('0'));
        e.state = QStringLiteral("Альбия");
        // The remainder plus one keeps the index within 1 to ResourceCount, as resources are
        // numbered from 1.
        e.resource = resourceName(1 + number % ResourceCount);
        e.quantity = number * 10;
        e.price = number * 100.5;
    }
    // The state stays the owner of the bid and the one who takes it up is the counterparty; the
    // board decides which of them sells.
    if (kind == EventKind::BidTaken)
        e.counterparty = QStringLiteral("Борея");
    return e;
}

// Turns a script into events in the order of its words. Empty parts are dropped, so an empty text
// gives no events. A word gives one event, except R, which gives three.
std::vector<JournalEvent> script(const QString& text)
{
    std::vector<JournalEvent> events;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (word == u"S")
            events.push_back(journalEvent(EventKind::Started));
        else if (word == u"E")
            events.push_back(journalEvent(EventKind::Ended));
        else if (word == u"R") {
            // For a restored board the number field holds its next bid number, for a restored bid
            // its own. The purchase board comes back empty, with next number 1.
            events.push_back(journalEvent(EventKind::BoardRestored, Board::Sell, 4));
            events.push_back(journalEvent(EventKind::BidRestored, Board::Sell, 2));
            events.push_back(journalEvent(EventKind::BoardRestored, Board::Buy, 1));
        } else {
            // The second letter picks the board and the rest is the number: xs3 takes up sale bid
            // 3. The word needs at least two characters here, and a first letter other than + or -
            // counts as taking up.
            const QChar op = word[0];
            const Board board = word[1] == u's' ? Board::Sell : Board::Buy;
            const int number = word.mid(2).toInt();
            const EventKind kind = op == u'+'   ? EventKind::BidPosted
                                   : op == u'-' ? EventKind::BidWithdrawn
                                                : EventKind::BidTaken;
            events.push_back(journalEvent(kind, board, number));
        }
    }
    return events;
}

// The numbers on both boards, "sale | purchase".
QString numbers(const BoardsState& boards)
{
    // A board without bids adds an empty text, so two empty boards read " | " and the sale side
    // stays on the left.
    QStringList sides;
    for (const auto& bids : boards.bids) {
        QStringList n;
        for (const zayavka& bid : bids)
            n << QString::number(bid.number);
        sides << n.join(u',');
    }
    return sides.join(QStringLiteral(" | "));
}

// Callers use step 10 for prices and 100 for quotas: resource 3 has price 30 and quota 300, so
// swapped tables would be noticed.
ResourceTable table(double step)
{
    ResourceTable t;
    for (int r = 1; r <= ResourceCount; ++r)
        t[r] = r * step;
    return t;
}

// Builds an event that moves one resource's figure from oldValue to newValue. It passes no board,
// so journalEvent leaves the bid figures unset.
JournalEvent valueChange(EventKind kind, int resource, double oldValue, double newValue)
{
    JournalEvent e = journalEvent(kind);
    e.resource = resourceName(resource);
    e.oldValue = oldValue;
    e.newValue = newValue;
    // A completed order also needs its own figures. The price is the sum for the whole order at
    // the old price: with oldValue 30 it is 5 * 30 = 150.
    if (kind == EventKind::OrderCompleted) {
        e.number = 7;
        e.state = QStringLiteral("Альбия");
        e.quantity = 5;
        e.price = 5 * oldValue;
        e.paymentOrder = QStringLiteral("ПП-31337");
    }
    return e;
}

// Reads the whole journal in one take() with a new tracker and flags both tables as read. The JSON
// test relies on the fixed clock, 11:22:33.
PublicBoardSnapshot snapshotOf(const std::vector<JournalEvent>& events)
{
    PublicBoardTracker tracker;
    tracker.take(events, 0);
    return tracker.snapshot(table(10), true, table(100), true, QDateTime(QDate(2026, 12, 17), QTime(11, 22, 33)));
}

} // namespace

class PublicBoardTest : public QObject
{
    Q_OBJECT
private slots:
    void boardsOfTheCurrentRun_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("boards");
        QTest::newRow("empty journal") << ""
                                       << " | ";
        // Sale bid 2 is withdrawn and purchase bid 1 taken up, and both leave their boards; the
        // bids that stay keep their numbers.
        QTest::newRow("posted, withdrawn, taken up") << "S +s1 +s2 +b1 +s3 -s2 xb1"
                                                     << "1,3 | ";
        // Bids count even when no start event comes before them.
        QTest::newRow("a journal without a start") << "+s1 +b1"
                                                   << "1 | 1";
        QTest::newRow("a new run starts empty") << "S +s1 +b1 E S +s1"
                                                << "1 | ";
        QTest::newRow("a run that ended took its bids") << "S +s1 +b1 E"
                                                        << " | ";
        QTest::newRow("crash, before the question is answered") << "S +s1 +s2 +s3"
                                                                << "1,2,3 | ";
        // The second start clears the boards, R puts back bid 2 alone, and bid 4 then joins it.
        // Bid 3 is not among the restored ones, so it stays off.
        QTest::newRow("crash, boards put back") << "S +s1 +s2 +s3 -s1 S R +s4"
                                                << "2,4 | ";
        // With no R after the second start, sale bids 1 and 2 are gone and only the new run's
        // purchase bid stands.
        QTest::newRow("crash, boards not put back") << "S +s1 +s2 S +b1"
                                                    << " | 1";
    }
    void boardsOfTheCurrentRun()
    {
        QFETCH(QString, journal);
        QFETCH(QString, boards);
        const std::vector<JournalEvent> events = script(journal);
        QCOMPARE(numbers(snapshotOf(events).boards), boards);

        // Fed one event at a time as the journal grows, the board is the same, every field of it.
        PublicBoardTracker tracker;
        for (std::size_t i = 0; i < events.size(); ++i)
            tracker.take(events, i);
        const auto now = QDateTime::currentDateTime();
        // The two snapshots carry different clocks, but only their boards are described, so the
        // time plays no part.
        QCOMPARE(describeBoards(tracker.snapshot(table(10), true, table(100), true, now).boards),
                 describeBoards(snapshotOf(events).boards));

        // A journal read again from its start after a reset gives the same board, not twice the events.
        tracker.reset();
        tracker.take(events, 0);
        QCOMPARE(numbers(tracker.snapshot(table(10), true, table(100), true, now).boards), boards);
    }

    void boardsAreTheRunsBids()
    {
        // The second start drops both posted bids, so the one bid left comes from the restoration
        // event and must carry its full figures.
        const auto snapshot = snapshotOf(script(QStringLiteral("S +s1 +s2 S R")));
        QCOMPARE(snapshot.boards.bids[0].size(), std::size_t(1));
        const zayavka& bid = snapshot.boards.bids[0][0];
        QCOMPARE(bid.number, 2);
        QCOMPARE(bid.time, QStringLiteral("10:00:02"));
        QCOMPARE(bid.state, QStringLiteral("Альбия"));
        QCOMPARE(bid.resource, resourceName(3));
        QCOMPARE(bid.quantity, 20);
        QCOMPARE(bid.price, 201.0);
    }

    // The start price is the old value of a resource's first price move in the journal, or the
    // table's price if it never moved. The current price comes from the table, not from the
    // events.
    void pricesMoveFromTheirFirstValue()
    {
        // Resource 2 moves twice, 20 to 25 to 30, and must start at 20. Resource 5 moves only
        // through an order and starts at 42.
        std::vector<JournalEvent> events{
            valueChange(EventKind::PriceChanged, 2, 20, 25), valueChange(EventKind::OrderCompleted, 2, 25, 30),
            valueChange(EventKind::OrderCompleted, 5, 42, 47),
            valueChange(EventKind::QuotaChanged, 7, 700, 800), // a quota is no price
        };
        const PublicBoardSnapshot snapshot = snapshotOf(events);
        QCOMPARE(snapshot.resources.size(), std::size_t(ResourceCount));
        for (int r = 1; r <= ResourceCount; ++r) {
            const PublicResource& resource = snapshot.resources[static_cast<std::size_t>(r - 1)];
            QCOMPARE(resource.name, resourceName(r));
            QVERIFY(resource.known);
            // For resource 2 this is the table's 20, although the last event left it at 30.
            QCOMPARE(resource.price, r * 10.0);
            QCOMPARE(resource.quota, r * 100.0);
            // Resource 7 falls under the last case: its quota change of 700 to 800 leaves the
            // start price at the table's 70.
            const double start = r == 2 ? 20 : r == 5 ? 42 : r * 10.0;
            QCOMPARE(resource.startPrice, start);
        }

        // Figures that could not be read are not shown as zeros that look real.
        PublicBoardTracker tracker;
        tracker.take(events, 0);
        // One table marked as unread is enough to make each resource unknown, even with the quotas
        // read. The start price of resource 2 comes from the journal and survives.
        const auto unread = tracker.snapshot(table(10), false, table(100), true, QDateTime::currentDateTime());
        for (const PublicResource& resource : unread.resources)
            QVERIFY(!resource.known);
        QCOMPARE(unread.resources[1].startPrice, 20.0);
    }

    // A move reads as the two prices read: the binary fractions' leftovers neither show as digits nor
    // make a move of prices that read the same.
    void priceMoveReadsAsThePrices_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        // In binary, 120 - 119.4 comes out slightly below 0.6, so printing the plain difference
        // could show a long tail of digits.
        QTest::newRow("down by a tenth's multiple") << QChar(u',') << 120.0 << 119.4 << u"▼ 0,6"_s;
        QTest::newRow("up, a longer fraction") << QChar(u',') << 90.0 << 90 * (1 + 4 * 0.01) << u"▲ 3,6"_s;
        // 1,15 has two decimals and 1,1 has one; the difference needs two, or 0,05 would be
        // rounded away.
        QTest::newRow("the longer text's decimals") << QChar(u',') << 1.15 << 1.1 << u"▼ 0,05"_s;
        QTest::newRow("a point separator") << QChar(u'.') << 120.0 << 119.4 << u"▼ 0.6"_s;
        QTest::newRow("whole numbers") << QChar(u',') << 30.0 << 60.0 << u"▲ 30"_s;
        // 0.1 + 0.2 is not exactly 0.3 as a double, yet both read 0,3, so the move must be zero.
        QTest::newRow("texts that read the same") << QChar(u',') << 0.3 << 0.1 + 0.2 << u"= 0"_s;
        QTest::newRow("no move") << QChar(u',') << 42.5 << 42.5 << u"= 0"_s;
        QTest::newRow("small, in exponent form") << QChar(u',') << 1e-5 << 1.5e-5 << u"▲ 5E-6"_s;
        QTest::newRow("large, in exponent form") << QChar(u',') << 1e20 << 1.5e20 << u"▲ 5E19"_s;
        // The two prices differ only in their fifteenth digit, which must still count as a move.
        QTest::newRow("all fifteen digits") << QChar(u',') << 0.123456789012345 << 0.123456789012346 << u"▲ 1E-15"_s;
    }
    void priceMoveReadsAsThePrices()
    {
        QFETCH(QChar, separator);
        QFETCH(double, start);
        QFETCH(double, price);
        QFETCH(QString, text);
        // The separator is shared by the whole program, so it is set before any text is made and
        // put back to a comma at the end.
        setDecimalSeparator(separator);
        PublicResource resource;
        resource.price = price;
        resource.startPrice = start;
        resource.known = true;
        QCOMPARE(priceMoveText(resource), text);
        // The sign of the number must agree with the arrow in the text. In a "= 0" row both
        // comparisons are false, so the move is neither up nor down.
        QCOMPARE(priceMove(resource) > 0, text.startsWith(u'▲'));
        QCOMPARE(priceMove(resource) < 0, text.startsWith(u'▼'));
        // The prices are still set, but an unknown resource shows a dash instead of a move.
        resource.known = false;
        QCOMPARE(priceMoveText(resource), u"—"_s);
        setDecimalSeparator(u',');
    }

    // What tells the board it must be drawn again: anything it shows but the clock.
    void sameBoardIsAllButTheClock()
    {
        // This script leaves one bid on each board and one deal, so the elements that the changes
        // below index do exist.
        const std::vector<JournalEvent> events = script(QStringLiteral("S +s1 +b2 +s3 xs3"));
        const PublicBoardSnapshot shown = snapshotOf(events);
        PublicBoardSnapshot later = shown;
        later.now = later.now.addSecs(1);
        QVERIFY(shown.sameBoard(later));
        const std::vector<std::function<void(PublicBoardSnapshot&)>> changes{
            [](PublicBoardSnapshot& s) { s.boards.bids[0][0].price += 1; },
            [](PublicBoardSnapshot& s) { s.boards.bids[1][0].state += u'.'; },
            [](PublicBoardSnapshot& s) { s.boards.next[0] += 1; },
            [](PublicBoardSnapshot& s) { s.resources[4].quota += 1; },
            [](PublicBoardSnapshot& s) { s.resources[4].known = false; },
            [](PublicBoardSnapshot& s) { s.latestDeals[0].quantity += 1; },
        };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            // Each change goes into a new copy, so it is the only difference from the shown board
            // besides the clock.
            PublicBoardSnapshot changed = later;
            changes[i](changed);
            QVERIFY2(!shown.sameBoard(changed), qPrintable(QString::number(i)));
        }
    }

    void latestDealsNewestFirst()
    {
        std::vector<JournalEvent> events = script(QStringLiteral("S"));
        // The quantity is ten times the bid number, so it tells later which deal stands at which
        // place.
        for (int n = 1; n <= 25; ++n) {
            events.push_back(journalEvent(EventKind::BidPosted, Board::Sell, n));
            events.push_back(journalEvent(EventKind::BidTaken, Board::Sell, n));
        }
        events.push_back(valueChange(EventKind::OrderCompleted, 4, 40, 44));
        PublicBoardTracker tracker;
        // In two parts, as two refreshes would bring them.
        tracker.take(events, 0);
        events.push_back(journalEvent(EventKind::BidPosted, Board::Buy, 1));
        events.push_back(journalEvent(EventKind::BidTaken, Board::Buy, 1));
        // The index of the first of the two added events; the tracker already holds the ones
        // before it.
        tracker.take(events, events.size() - 2);
        const auto deals =
            tracker.snapshot(table(10), true, table(100), true, QDateTime::currentDateTime()).latestDeals;
        // The journal holds 27 deals: 25 sale bids, one order and one purchase bid. The list stops
        // at PublicDealCount.
        QCOMPARE(deals.size(), PublicDealCount);
        // The purchase board's bid: its state buys, the counterparty sells.
        QCOMPARE(deals[0].buyer, QStringLiteral("Альбия"));
        QCOMPARE(deals[0].seller, QStringLiteral("Борея"));
        QCOMPARE(deals[1].resource, resourceName(4));
        QVERIFY(deals[1].withExchange);
        for (std::size_t i = 2; i < deals.size(); ++i) {
            // Counts back from the newest sale bid: deals[2] is bid 25 with quantity 250, deals[3]
            // is bid 24 with 240.
            QCOMPARE(deals[i].quantity, int(25 - (i - 2)) * 10);
            QCOMPARE(deals[i].seller, QStringLiteral("Альбия"));
        }
    }

    void jsonCarriesTheBoardAndNothingElse()
    {
        std::vector<JournalEvent> events = script(QStringLiteral("S +s1 +b2 xb2"));
        // Quotes, a backslash and a line break must be escaped in JSON and come back unchanged
        // after parsing.
        const QString hostile = QStringLiteral("<img src=x onerror=alert(1)> \"Кавычки\" \\ / \n");
        events[1].state = hostile;
        // An open order has no old and new value yet. It keeps the payment order text from
        // valueChange, so the search for that text covers both orders.
        JournalEvent booked = valueChange(EventKind::OrderCompleted, 3, 30, 33);
        booked.kind = EventKind::OrderBooked;
        booked.oldValue.reset();
        booked.newValue.reset();
        booked.state = QStringLiteral("Тайное государство");
        events.push_back(booked);                                            // still open
        events.push_back(valueChange(EventKind::OrderCompleted, 3, 30, 33)); // done, with its payment order
        const PublicBoardSnapshot snapshot = snapshotOf(events);
        const QByteArray json = publicBoardJson(snapshot);

        QVERIFY(!json.contains("ПП-31337"));
        QVERIFY(!json.contains("Тайное"));
        // The state's name contains a line break, so this holds only if it is escaped and the JSON
        // is written on one line.
        QVERIFY(!json.contains('\n'));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // keys() returns the names sorted, hence the alphabetical lists here and below. Comparing
        // the full list makes an added field fail the test.
        QCOMPARE(root.keys(), (QStringList{u"deals"_s, u"purchase"_s, u"resources"_s, u"sale"_s, u"time"_s}));
        QCOMPARE(root[u"time"_s].toString(), u"11:22:33"_s);

        const QJsonArray sale = root[u"sale"_s].toArray();
        QCOMPARE(sale.size(), 1);
        const QJsonObject bid = sale[0].toObject();
        QCOMPARE(bid.keys(),
                 (QStringList{u"number"_s, u"price"_s, u"quantity"_s, u"resource"_s, u"state"_s, u"time"_s}));
        QCOMPARE(bid[u"number"_s].toInt(), 1);
        QCOMPARE(bid[u"state"_s].toString(), hostile);
        QCOMPARE(bid[u"resource"_s].toString(), resourceName(2));
        QCOMPARE(bid[u"quantity"_s].toInt(), 10);
        QCOMPARE(bid[u"price"_s].toDouble(), 100.5);
        QCOMPARE(bid[u"time"_s].toString(), u"10:00:01"_s);
        // Purchase bid 2 was taken up, so it is found among the deals instead.
        QCOMPARE(root[u"purchase"_s].toArray().size(), 0);

        const QJsonArray resources = root[u"resources"_s].toArray();
        QCOMPARE(resources.size(), ResourceCount);
        const QJsonObject third = resources[2].toObject();
        QCOMPARE(third.keys(), (QStringList{u"known"_s, u"name"_s, u"price"_s, u"quota"_s, u"start"_s}));
        QCOMPARE(third[u"name"_s].toString(), resourceName(3));
        QCOMPARE(third[u"price"_s].toDouble(), 30.0);
        QCOMPARE(third[u"start"_s].toDouble(), 30.0);
        QCOMPARE(third[u"quota"_s].toDouble(), 300.0);
        QVERIFY(third[u"known"_s].toBool());

        const QJsonArray deals = root[u"deals"_s].toArray();
        // The completed order comes first as the newest, then the bid taken up. The open order is
        // no deal.
        QCOMPARE(deals.size(), 2);
        const QJsonObject order = deals[0].toObject();
        QCOMPARE(order.keys(), (QStringList{u"buyer"_s, u"exchange"_s, u"price"_s, u"quantity"_s, u"resource"_s,
                                            u"seller"_s, u"time"_s}));
        QCOMPARE(order[u"time"_s].toString(), u"10:00:00"_s);
        QCOMPARE(order[u"buyer"_s].toString(), u"Альбия"_s);
        QCOMPARE(order[u"seller"_s].toString(), ExchangeParty);
        QCOMPARE(order[u"quantity"_s].toInt(), 5);
        QCOMPARE(order[u"price"_s].toDouble(), 150.0);
        QVERIFY(order[u"exchange"_s].toBool());
        QVERIFY(!deals[1].toObject()[u"exchange"_s].toBool());
    }
};

// Runs the tests without a GUI. The class with Q_OBJECT sits in a .cpp file, so the generated moc
// file has to be included after it.
QTEST_GUILESS_MAIN(PublicBoardTest)
#include "tst_core_publicboard.moc"
