#include "core/GameSummary.h"
#include "core/NumberText.h"

#include <QTest>

Q_DECLARE_METATYPE(birzha::JournalEvent)

using namespace birzha;

namespace {

const QDate Day(2026, 12, 17);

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

JournalEvent taken(Board board, const QString& state, const QString& taker, const QString& resource, int quantity,
                   double price)
{
    JournalEvent e = recorded(EventKind::BidTaken, state, resource, quantity, price);
    e.board = board;
    e.counterparty = taker;
    return e;
}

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
    return QStringList{deal->when.toString(Qt::ISODate),
                       deal->seller,
                       deal->buyer,
                       deal->resource,
                       QString::number(deal->quantity),
                       QString::number(deal->price, 'g', 17),
                       deal->withExchange ? QStringLiteral("биржа") : QStringLiteral("между гос-вами")}
        .join(u'|');
}

} // namespace

class TestCoreSummary : public QObject
{
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(QLatin1Char('.')); }

    // Which events are deals, who sells and who buys in each, and that the figures are the record's own.
    void dealOfEvent_data()
    {
        QTest::addColumn<JournalEvent>("event");
        QTest::addColumn<QString>("deal");

        const QString at = QStringLiteral("2026-12-17T10:15:30|");
        QTest::newRow("sale bid taken: its state sells") << taken(Board::Sell, "Альбия", "Борея", "Жилье", 5, 250.5)
                                                         << at + "Альбия|Борея|Жилье|5|250.5|между гос-вами";
        QTest::newRow("purchase bid taken: its state buys") << taken(Board::Buy, "Альбия", "Борея", "Транспорт", 3, 90)
                                                            << at + "Борея|Альбия|Транспорт|3|90|между гос-вами";
        QTest::newRow("purchase from the exchange")
            << completed("Альбия", "Жилье", 4, 400) << at + "Биржа|Альбия|Жилье|4|400|биржа";
        QTest::newRow("sale to the exchange: quantity without its sign")
            << completed("Борея", "Еда", -6, 360) << at + "Борея|Биржа|Еда|6|360|биржа";
        QTest::newRow("order naming no resource keeps its operation")
            << completed("Борея", "Покупка чего-то у биржи", 2, 20)
            << at + "Биржа|Борея|Покупка чего-то у биржи|2|20|биржа";
        QTest::newRow("zero quantity order")
            << completed("Альбия", "Жилье", 0, 0) << at + "Биржа|Альбия|Жилье|0|0|биржа";

        QTest::newRow("bid posted") << recorded(EventKind::BidPosted, "Альбия", "Жилье", 5, 250) << "—";
        QTest::newRow("bid withdrawn") << recorded(EventKind::BidWithdrawn, "Альбия", "Жилье", 5, 250) << "—";
        QTest::newRow("bid restored") << recorded(EventKind::BidRestored, "Альбия", "Жилье", 5, 250) << "—";
        QTest::newRow("order booked") << recorded(EventKind::OrderBooked, "Альбия", "Жилье", 4, 400) << "—";
        QTest::newRow("order deleted") << recorded(EventKind::OrderDeleted, "Альбия", "Жилье", 4, 400) << "—";
        QTest::newRow("price changed") << recorded(EventKind::PriceChanged, "", "Жилье", 0, 0) << "—";
        QTest::newRow("console started") << recorded(EventKind::Started, "", "", 0, 0) << "—";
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
};

QTEST_GUILESS_MAIN(TestCoreSummary)
#include "tst_core_summary.moc"
