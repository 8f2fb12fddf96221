#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "core/exchange/OrderDesk.h"
#include "core/exchange/ResourceTables.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalFollower.h"
#include "tests/support/Builders.h"
#include "tests/support/DataDir.h"
#include "tests/support/HeldReading.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <charconv>
#include <set>
#include <span>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

const QByteArray Header = journalHeader();

// Every field of an event in one text, numbers exactly.
QString describe(const JournalEvent& e)
{
    QStringList parts;
    for (int c = 0; c < JournalColumnCount; ++c)
        parts << e.cell(static_cast<JournalColumn>(c));
    return parts.join(u'|');
}

QStringList kinds(const std::vector<JournalEvent>& events)
{
    QStringList names;
    for (const JournalEvent& e : events)
        names << eventKindName(e.kind);
    return names;
}

// The journal line of one made-up bid posting, with the given state text as it stands in the file.
QByteArray postedLine(int number, const QByteArray& stateCell)
{
    return "2026-12-17,10:00:0" + QByteArray::number(number % 10) + "," + eventKindName(EventKind::BidPosted).toUtf8() +
           ",Продажа," + QByteArray::number(number) + ",10:00:00," + stateCell + ",,Жилье,5,12.5,,,\r\n";
}

// A line cut off just after the first occurrence of a text inside its quoted field.
QByteArray cutAfter(const QByteArray& line, const QByteArray& text)
{
    return line.left(line.indexOf(text, line.indexOf('"')) + text.size());
}

void appendTo(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot append to a test file");
}

QStringList statesOf(const std::vector<JournalEvent>& events)
{
    QStringList states;
    for (const JournalEvent& e : events)
        states << e.state;
    return states;
}

} // namespace

class TestCoreJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(QLatin1Char('.')); }

    // What a reader must make of the bytes it finds: the events it reads and the states they carry.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("skipped");

        const QByteArray a = postedLine(1, "Альбия");
        const QByteArray b = postedLine(2, "Борея");
        QTest::newRow("whole lines") << Header + a + b << QStringList{u"Альбия"_s, u"Борея"_s} << 0;
        QTest::newRow("LF only") << QByteArray(Header + a + b).replace("\r\n", "\n")
                                 << QStringList{u"Альбия"_s, u"Борея"_s} << 0;
        QTest::newRow("no header") << a + b << QStringList{u"Альбия"_s, u"Борея"_s} << 0;
        QTest::newRow("torn last line") << Header + a + b.left(b.size() / 2) << QStringList{u"Альбия"_s} << 0;
        QTest::newRow("torn before its CR LF") << Header + a + b.chopped(2) << QStringList{u"Альбия"_s} << 0;
        QTest::newRow("ended by CR alone") << Header + a + b.chopped(1) << QStringList{u"Альбия"_s, u"Борея"_s} << 0;
        QTest::newRow("empty lines ignored")
            << Header + "\r\n" + a + "\n\r\n" + b << QStringList{u"Альбия"_s, u"Борея"_s} << 0;
        QTest::newRow("torn inside quotes")
            << Header + a + cutAfter(postedLine(2, "\"Бор, ея\""), "Бор,") << QStringList{u"Альбия"_s} << 0;
        QTest::newRow("torn header") << Header.left(10) << QStringList{} << 0;
        QTest::newRow("separator in a name")
            << Header + postedLine(1, "\"Альбия, Борея\"") << QStringList{u"Альбия, Борея"_s} << 0;
        QTest::newRow("quotes in a name") << Header + postedLine(1, "\"Союз \"\"Север\"\"\"") + b
                                          << QStringList{u"Союз \"Север\""_s, u"Борея"_s} << 0;
        // A quote left open at a line's end spoils that line only, whatever the line ends are.
        for (const char* end : {"\r\n", "\n", "\r"}) {
            QByteArray stray = Header + postedLine(1, "\"Альбия") + a + b;
            stray.replace("\r\n", end);
            QTest::addRow("stray quote, lines ending %s", end == QByteArray("\r\n") ? "CR LF"
                                                          : end[0] == '\n'          ? "LF"
                                                                                    : "CR")
                << stray << QStringList{u"Альбия"_s, u"Борея"_s} << 1;
        }
        QTest::newRow("line break in quotes ends the line")
            << Header + postedLine(1, "\"Альбия\r\nБорея\"") + b << QStringList{u"Борея"_s} << 2;
        QTest::newRow("line of another kind skipped")
            << Header + a + "что-то,иное\r\n" + b << QStringList{u"Альбия"_s, u"Борея"_s} << 1;
        QTest::newRow("unknown event skipped")
            << Header + QByteArray(a).replace(eventKindName(EventKind::BidPosted).toUtf8(), "Неизвестно") + b
            << QStringList{u"Борея"_s} << 1;
        QTest::newRow("text after a closing quote skipped")
            << Header + postedLine(1, "\"Альбия\"x") + b << QStringList{u"Борея"_s} << 1;
        QTest::newRow("bad number skipped")
            << Header + QByteArray(a).replace(",12.5,", ",12,5,") + b << QStringList{u"Борея"_s} << 1;
        QTest::newRow("empty journal") << QByteArray() << QStringList{} << 0;
    }

    void readingRules()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, states);
        QFETCH(int, skipped);

        const JournalReading reading = parseJournal(data);
        QStringList read;
        for (const JournalEvent& e : reading.events)
            read << e.state;
        QCOMPARE(read, states);
        QCOMPARE(reading.skipped, skipped);
    }

    // What the writer puts down reads back field for field: names with separators, quotes and
    // non-Latin letters, and prices that need all their digits.
    void writtenEventsReadBack()
    {
        std::vector<JournalEvent> events;
        events.push_back(bidEvent(EventKind::BidTaken, Board::Buy,
                                  bid(QStringLiteral("Союз \"Север, Юг\""), QStringLiteral("Жилье"), -3, 0.1 + 0.2, 17,
                                      QStringLiteral("9:05:01")),
                                  QStringLiteral("Альбия;Борея")));
        zak order;
        order.number = 4;
        order.time = QStringLiteral("11:00:00");
        order.state = QStringLiteral("Вельтания");
        order.operation = saleOperation(9);
        order.quantity = -5;
        order.price = 1e300;
        order.paymentOrder = QStringLiteral("П,1");
        JournalEvent completed = orderEvent(EventKind::OrderCompleted, order);
        completed.oldValue = 90;
        completed.newValue = 85.49999999999999;
        events.push_back(completed);
        events.push_back(valueEvent(EventKind::QuotaChanged, 11, 0, -7.25));
        events.push_back(stateEvent(EventKind::StateRemoved, QStringLiteral(" с пробелами ")));
        // A proposal not yet posted: no number, no time of its own.
        events.push_back(bidEvent(EventKind::ProposalDeclined, Board::Sell,
                                  bid(QStringLiteral("Гелиос"), QStringLiteral("Жилье"), 12, 7.5)));

        const JournalReading reading = parseJournal(Header + journalLines(events));
        QCOMPARE(reading.events.size(), events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            QCOMPARE(describe(reading.events[i]), describe(events[i]));
        QCOMPARE(reading.events[0].price, 0.1 + 0.2);
        QCOMPARE(reading.events[0].board, std::optional<Board>(Board::Buy));
        QCOMPARE(reading.events[1].resource, resourceName(9));
        QCOMPARE(*reading.events[1].newValue, 85.49999999999999);
        QVERIFY(!reading.events[2].board);
    }

    // Commas are found sixteen bytes at a time up to a line's first quote: a comma at any place of a
    // line, the line's last bytes included, ends the same field, a quoted field anywhere reads the same,
    // and a line of one field more or less is still no event.
    void fieldsFoundAtEveryOffset()
    {
        for (int pad = 0; pad <= 40; ++pad) {
            zak order;
            order.number = 3;
            order.time = QStringLiteral("11:00:00");
            order.state = QString(pad, u'ж') + (pad % 3 == 1 ? u"\",ю"_s : QString());
            order.operation = purchaseOperation(pad % ResourceCount + 1);
            order.quantity = pad + 1;
            order.price = 0.5 + pad;
            order.paymentOrder = QString(pad % 7, u'x') + (pad % 3 == 2 ? u","_s : QString());
            const JournalEvent event = orderEvent(EventKind::OrderBooked, order);
            const QByteArray line = journalLines({event});
            const QByteArray shorter = line.left(line.lastIndexOf(',')) + "\r\n";
            const JournalReading reading = parseJournal(line + line.chopped(2) + ",\r\n" + shorter);
            QVERIFY2(reading.events.size() == 1 && describe(reading.events[0]) == describe(event),
                     qPrintable(u"pad %1"_s.arg(pad)));
            QCOMPARE(reading.skipped, 2);
        }
    }

    // A number cell reads as the very double from_chars makes of it, whether the reader takes its
    // short way (up to 15 digits) or not; a cell that is no number spoils its line.
    void numberCellsReadExactly_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<bool>("number");
        for (const char* cell : {"12.5", "0.1", "-0", "-7.25", "007", "123456789012345", "0.00000000000001",
                                 "999999999999999.9", "1234567890123456", "12.501249999999999", "1e+300", "5e-324",
                                 "2.2250738585072014e-308", "9007199254740993", "5.", ".5"})
            QTest::newRow(cell) << QByteArray(cell) << true;
        for (const char* cell : {"-", "1.2.3", "+5", "12,5", "1e", "0x10", " 5"})
            QTest::newRow(cell) << QByteArray(cell) << false;
    }

    void numberCellsReadExactly()
    {
        QFETCH(QByteArray, cell);
        QFETCH(bool, number);
        const QByteArray line = QByteArray(postedLine(1, "Альбия")).replace(",12.5,", "," + cell + ",");
        const JournalReading reading = parseJournal(Header + line);
        QCOMPARE(reading.events.size(), std::size_t(number ? 1 : 0));
        if (!number)
            return;
        double expected = 0;
        QCOMPARE(std::from_chars(cell.constData(), cell.constData() + cell.size(), expected).ptr,
                 cell.constData() + cell.size());
        QCOMPARE(std::bit_cast<quint64>(reading.events[0].price), std::bit_cast<quint64>(expected));
    }

    // Texts read back as UTF-8 decodes them, whichever way the reader takes (ASCII, two-byte letters,
    // anything else), invalid bytes included; a short text kept inside its event (up to fifteen bytes)
    // knows its length as the decoded text has it.
    void textCellsDecodedAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("ASCII") << QByteArray("Atlantis 2");
        QTest::newRow("Cyrillic") << QByteArray("Союз Ё");
        QTest::newRow("three-byte sign") << QByteArray("Альбия €");
        QTest::newRow("three-byte sign, short") << QByteArray("Ю €");
        QTest::newRow("four-byte sign") << QByteArray("Борея \xF0\x9F\x98\x80");
        QTest::newRow("lone continuation byte") << QByteArray("Бор\x80ея");
        QTest::newRow("overlong lead byte") << QByteArray("A\xC1\x81");
        QTest::newRow("lead byte at the end") << QByteArray("Гелия\xD0");
    }

    void textCellsDecodedAsUtf8()
    {
        QFETCH(QByteArray, cell);
        const QByteArray line = QByteArray(postedLine(1, cell)).replace(",10:00:00,", "," + cell + ",");
        const JournalReading reading = parseJournal(Header + line + line);
        QCOMPARE(reading.events.size(), std::size_t(2));
        for (const JournalEvent& event : reading.events) {
            QCOMPARE(event.state, QString::fromUtf8(cell));
            QCOMPARE(event.recordTime.toString(), QString::fromUtf8(cell));
            if (QString::fromUtf8(cell).toUtf8() == cell)
                QCOMPARE(event.recordTime.size(), QString::fromUtf8(cell).size());
        }
    }

    // The follower knows the longest cell of each column among its events, as the file writes them,
    // and forgets it with the events when the journal is read anew.
    void followerKnowsTheLongestCells()
    {
        DataDir dir;
        JournalFollower follower;
        const auto price = static_cast<std::size_t>(JournalColumn::Price);
        const auto number = static_cast<std::size_t>(JournalColumn::Number);
        dir.write(JournalFile, Header + postedLine(7, "Альбия") +
                                   QByteArray(postedLine(12345, "Борея")).replace(",12.5,", ",0.125,"));
        follower.refresh();
        QCOMPARE(follower.longestCells()[price], qsizetype(5));
        QCOMPARE(follower.longestCells()[number], qsizetype(5));
        appendTo(JournalFile, QByteArray(postedLine(3, "Гелия")).replace(",12.5,", ",-1234.5678,") +
                                  QByteArray(postedLine(4, "Дания")).replace(",12.5,", ",-1234.56789012345678,x,"));
        follower.refresh();
        QCOMPARE(follower.longestCells()[price], qsizetype(10)); // the line of more fields is no event
        dir.write(JournalFile, Header + postedLine(1, "Альбия"));
        follower.refresh();
        QCOMPARE(follower.longestCells()[price], qsizetype(4));
        QCOMPARE(follower.longestCells()[number], qsizetype(1));
    }

    // Appending after a crash cuts the torn line off first, so the new event starts a line of its own;
    // every complete line stays, whatever it holds and however it ends.
    void appendAfterTornLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("skipped");
        const QByteArray a = postedLine(1, "Альбия");
        QByteArray many;
        for (int n = 2; n <= 1000; ++n)
            many += postedLine(n, "Борея");
        QTest::newRow("torn event") << Header + a + postedLine(2, "Борея").left(30) << 1 << 0;
        QTest::newRow("quote open at a line end")
            << Header + a + cutAfter(postedLine(2, "\"Бор\r\nея\""), "\r\n") << 1 << 1;
        QTest::newRow("stray quote before many lines") << Header + postedLine(1, "\"Альбия") + many << 999 << 1;
        QTest::newRow("saved back with LF") << QByteArray(Header + a + many).replace("\r\n", "\n") << 1000 << 0;
        QTest::newRow("saved back with CR") << QByteArray(Header + a + many).replace("\r\n", "\r") << 1000 << 0;
        QTest::newRow("torn header") << Header.left(7) << 0 << 0;
        QTest::newRow("no file") << QByteArray() << 0 << 0;
    }

    void appendAfterTornLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, kept);
        QFETCH(int, skipped);
        DataDir dir;
        if (!before.isEmpty())
            dir.write(JournalFile, before);

        journal(stateEvent(EventKind::StateAdded, QStringLiteral("Новая")));

        const QByteArray after = dir.read(JournalFile);
        QVERIFY(after.startsWith(Header.chopped(2))); // the header row, however its lines end
        QVERIFY(after.endsWith("\r\n"));
        const qsizetype complete = std::max(before.lastIndexOf('\n'), before.lastIndexOf('\r')) + 1;
        QVERIFY(after.startsWith(before.first(complete)));
        const JournalReading reading = parseJournal(after);
        QCOMPARE(reading.skipped, skipped);
        QCOMPARE(int(reading.events.size()), kept + 1);
        QCOMPARE(reading.events.back().state, QStringLiteral("Новая"));
    }

    // The follower takes each appended event once, a torn line only once it is complete, and reads a
    // file that shrank, was replaced or was rewritten in place again from its start.
    void followerTakesAppends()
    {
        DataDir dir;
        JournalFollower follower;
        auto refreshed = [&follower](qsizetype added, bool reset) {
            const JournalFollower::Update update = follower.refresh();
            return update.added == added && update.reset == reset;
        };
        QVERIFY(refreshed(0, false)); // no file: an empty journal
        QVERIFY(follower.events().empty());

        dir.write(JournalFile, Header + postedLine(1, "Альбия") + postedLine(2, "Борея"));
        QVERIFY(refreshed(2, false));
        const QByteArray third = postedLine(3, "Вельтания");
        appendTo(JournalFile, postedLine(3, "Гелия") + third.left(40));
        QVERIFY(refreshed(1, false));
        appendTo(JournalFile, third.sliced(40, third.size() - 41)); // all but the LF
        QVERIFY(refreshed(1, false));
        appendTo(JournalFile, "\n");
        QVERIFY(refreshed(0, false)); // the LF after a CR is no new line
        QCOMPARE(statesOf(follower.events()), (QStringList{u"Альбия"_s, u"Борея"_s, u"Гелия"_s, u"Вельтания"_s}));
        QCOMPARE(follower.skipped(), 0);
        QVERIFY(refreshed(0, false));

        dir.write(JournalFile, Header + postedLine(1, "Альбия"));
        QVERIFY(refreshed(1, true)); // shrank
        QCOMPARE(statesOf(follower.events()), QStringList{u"Альбия"_s});

        // Rewritten in place to a longer text whose start has another size of lines.
        dir.write(JournalFile, Header + postedLine(1, "Дания") + postedLine(2, "Альбия") + postedLine(3, "Борея"));
        QVERIFY(refreshed(3, true));

        // Replaced by another file of exactly the same size.
        const QString other = QDir(dir.path()).filePath(QStringLiteral("other"));
        dir.write(QStringLiteral("other"),
                  Header + postedLine(1, "Елия") + postedLine(2, "Альбия") + postedLine(3, "Борея"));
        QVERIFY(QFile::remove(JournalFile) && QFile::rename(other, JournalFile));
        QVERIFY(refreshed(3, true));
        QCOMPARE(follower.events().front().state, QStringLiteral("Елия"));

        QVERIFY(QFile::remove(JournalFile));
        QVERIFY(refreshed(0, true));
        QVERIFY(follower.events().empty());
        QVERIFY(refreshed(0, false));
    }

    // A journal of several megabytes is read a piece at a time: every event once, whatever line a piece
    // ends in (a line whose text runs past it, a line end split between CR and LF), the header only at the
    // file's start, and a torn last line left for later.
    void followerReadsALongJournalInPieces()
    {
        DataDir dir;
        QByteArray bytes = Header;
        for (int i = 0; bytes.size() < 3 * 1024 * 1024 + 500; ++i)
            bytes += postedLine(i, "\"" + QByteArray(i % 5000 == 0 ? 300000 : i % 97, 'x') + ",Юг\"");
        const QByteArray torn = postedLine(7, "Борея");
        dir.write(JournalFile, bytes + torn.left(30));
        const JournalReading whole = parseJournal(bytes);
        QVERIFY(whole.events.size() > 10000);
        QCOMPARE(whole.skipped, 0);

        JournalFollower follower;
        QCOMPARE(follower.refresh().added, qsizetype(whole.events.size()));
        QCOMPARE(follower.skipped(), 0);
        QCOMPARE(follower.consumed(), bytes.size());
        for (std::size_t i = 0; i < whole.events.size(); i += 997)
            QCOMPARE(describe(follower.events()[i]), describe(whole.events[i]));
        QCOMPARE(describe(follower.events().back()), describe(whole.events.back()));
        QCOMPARE(follower.longestCells(), whole.longest);

        appendTo(JournalFile, torn.sliced(30));
        QCOMPARE(follower.refresh().added, 1);
        QCOMPARE(follower.events().back().state, u"Борея"_s);
    }

    // A journal of any length is read, a piece at a time: one past 64 MB (lines of filler that are no events
    // between real ones) gives the follower, its reading ahead and readJournal every event.
    void aJournalPast64MBIsRead()
    {
        DataDir dir;
        {
            QFile file(JournalFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray head = Header;
            for (int i = 1; i <= 100; ++i)
                head += postedLine(i, "Альбия");
            QVERIFY(file.write(head) == head.size());
            const QByteArray filler = QByteArray(64 * 1024 - 2, 'x') + "\r\n";
            for (int i = 0; i < 1030; ++i)
                QVERIFY(file.write(filler) == filler.size());
            QVERIFY(file.write(postedLine(101, "Борея")) > 0);
        }
        QVERIFY(QFileInfo(JournalFile).size() > 64LL * 1024 * 1024);

        auto check = [](const std::vector<JournalEvent>& events, qsizetype skipped) {
            QCOMPARE(events.size(), std::size_t(101));
            QCOMPARE(events.front().state, u"Альбия"_s);
            QCOMPARE(events.back().state, u"Борея"_s);
            QCOMPARE(skipped, 1030);
        };
        const JournalReading reading = readJournal();
        check(reading.events, reading.skipped);
        JournalFollower follower;
        QCOMPARE(follower.refresh().added, 101);
        check(follower.events(), follower.skipped());
        QCOMPARE(follower.consumed(), QFileInfo(JournalFile).size());
        JournalFollower ahead;
        ahead.readAhead();
        ahead.finishReadingAhead();
        QVERIFY(ahead.refresh().readAhead);
        check(ahead.events(), ahead.skipped());
    }

    // A journal read ahead is taken by the next refresh as if that refresh had read it: the same events,
    // reported as added, and the bytes appended since read after them. What was read ahead of another file
    // (the file replaced, the folder changed) or stopped is dropped, and a failure is left for the refresh
    // to say.
    void followerReadsAhead()
    {
        DataDir dir;
        QByteArray bytes = Header;
        for (int i = 0; i < 3000; ++i)
            bytes += postedLine(i, i % 2 ? "Альбия" : "\"Борея, Юг\"");
        dir.write(JournalFile, bytes);
        const QByteArray later = postedLine(1, "Гелия");
        const JournalReading whole = parseJournal(bytes + later);

        JournalFollower follower;
        follower.readAhead();
        follower.finishReadingAhead();
        appendTo(JournalFile, later);
        JournalFollower::Update update = follower.refresh();
        QVERIFY(update.readAhead && !update.reset);
        QCOMPARE(update.added, 3001);
        QCOMPARE(follower.events().size(), whole.events.size());
        for (std::size_t i = 0; i < whole.events.size(); i += 101)
            QCOMPARE(describe(follower.events()[i]), describe(whole.events[i]));
        QCOMPARE(follower.events().back().state, u"Гелия"_s);
        QCOMPARE(follower.consumed(), (bytes + later).size());
        follower.readAhead(); // events are held: nothing to read ahead
        QCOMPARE(follower.refresh().added, 0);

        // The file replaced after it was read ahead.
        JournalFollower replaced;
        replaced.readAhead();
        replaced.finishReadingAhead();
        dir.write(u"other"_s, Header + postedLine(1, "Дания"));
        QVERIFY(QFile::remove(JournalFile) && QFile::rename(u"other"_s, JournalFile));
        update = replaced.refresh();
        QVERIFY(!update.readAhead);
        QCOMPARE(statesOf(replaced.events()), QStringList{u"Дания"_s});

        // Stopped: the refresh reads for itself.
        JournalFollower stopped;
        stopped.readAhead();
        stopped.stopReadingAhead();
        update = stopped.refresh();
        QVERIFY(!update.readAhead);
        QCOMPARE(update.added, 1);

        // Another folder since: its own journal, not the one read ahead.
        JournalFollower moved;
        moved.readAhead();
        moved.finishReadingAhead();
        {
            DataDir other;
            other.write(JournalFile, Header + postedLine(1, "Елия") + postedLine(2, "Альбия"));
            update = moved.refresh();
            QVERIFY(!update.readAhead);
            QCOMPARE(statesOf(moved.events()), (QStringList{u"Елия"_s, u"Альбия"_s}));
        }

        // A journal that cannot be read: the reading ahead says nothing, the refresh says why.
        QVERIFY(QFile::remove(JournalFile) && QDir().mkdir(JournalFile));
        JournalFollower failing;
        failing.readAhead();
        failing.finishReadingAhead();
        QVERIFY_THROWS_EXCEPTION(Error, failing.refresh());
    }

    // A reading at work hands its events over a piece at a time: a refresh that takes what was read so far
    // gets the file's first events in order and touches nothing else; once the reading has ended, the next
    // refresh takes the rest and checks the file as it checks any events it holds.
    void followerTakesAReadingAtWork_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("lines appended") << u"appended"_s;
        QTest::newRow("file replaced") << u"replaced"_s;
        QTest::newRow("file cut short") << u"cut"_s;
    }
    void followerTakesAReadingAtWork()
    {
        QFETCH(QString, meanwhile);
        DataDir dir;
        QByteArray bytes = Header;
        for (int i = 0; bytes.size() < 5 * 1024 * 1024 / 2; ++i)
            bytes += postedLine(i, i % 3 ? "Альбия" : "\"Борея, Юг\"");
        dir.write(JournalFile, bytes);
        const JournalReading whole = parseJournal(bytes);

        JournalFollower follower;
        HeldReading held(follower);
        QVERIFY(held.start());
        QVERIFY(follower.readingAhead());
        const int percent = follower.readingPercent();
        QVERIFY2(percent > 0 && percent < 100, qPrintable(QString::number(percent)));

        JournalFollower::Update update = follower.refresh(JournalFollower::Ahead::SoFar);
        QVERIFY(update.reading && update.readAhead);
        const qsizetype first = update.added;
        QVERIFY2(first > 0 && first < qsizetype(whole.events.size()), qPrintable(QString::number(first)));
        QCOMPARE(parseJournal(bytes.first(follower.consumed())).events.size(), std::size_t(first));
        QCOMPARE(describe(follower.events().back()), describe(whole.events[std::size_t(first) - 1]));
        const quint64 generation = follower.generation();

        QVERIFY(held.step());
        update = follower.refresh(JournalFollower::Ahead::SoFar);
        QVERIFY(update.reading && !update.reset && !update.readAhead);
        QVERIFY(update.added > 0);
        QCOMPARE(qsizetype(follower.events().size()), first + update.added);
        QCOMPARE(describe(follower.events()[std::size_t(first)]), describe(whole.events[std::size_t(first)]));
        QCOMPARE(follower.generation(), generation);

        QByteArray now = bytes;
        if (meanwhile == u"appended") {
            const QByteArray later = postedLine(1, "Гелия") + postedLine(2, "Дания");
            appendTo(JournalFile, later);
            now += later;
        } else if (meanwhile == u"replaced") {
            now = Header + postedLine(1, "Дания");
            dir.write(u"other"_s, now);
            QVERIFY(QFile::remove(JournalFile) && QFile::rename(u"other"_s, JournalFile));
        } else {
            qsizetype end = Header.size();
            for (int line = 0; line < 100; ++line)
                end = bytes.indexOf("\r\n", end) + 2;
            now = bytes.first(end);
            QVERIFY(QFile::resize(JournalFile, now.size()));
        }
        // Still at work: what the reading holds, however the file changed.
        QVERIFY(follower.refresh(JournalFollower::Ahead::SoFar).reading);

        held.letGo();
        follower.finishReadingAhead();
        QVERIFY(!follower.readingAhead());
        const qsizetype before = qsizetype(follower.events().size());
        update = follower.refresh(JournalFollower::Ahead::SoFar);
        QVERIFY(!update.reading);
        const JournalReading expected = parseJournal(now);
        QCOMPARE(follower.events().size(), expected.events.size());
        for (std::size_t i = 0; i < expected.events.size(); i += 211)
            QCOMPARE(describe(follower.events()[i]), describe(expected.events[i]));
        QCOMPARE(describe(follower.events().back()), describe(expected.events.back()));
        QCOMPARE(follower.consumed(), now.size());
        if (meanwhile == u"appended") {
            QVERIFY(!update.reset);
            QCOMPARE(update.added, qsizetype(expected.events.size()) - before);
            QCOMPARE(follower.generation(), generation);
        } else {
            QVERIFY(update.reset);
            QCOMPARE(update.added, qsizetype(expected.events.size()));
        }
    }

    // A journal name that is not a regular file is refused at once with what it is, never waited on.
    void followerRefusesOtherFiles_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << true << QStringLiteral("это не обычный файл");
        QTest::newRow("folder") << false << QStringLiteral("это папка");
    }

    void followerRefusesOtherFiles()
    {
        QFETCH(bool, fifo);
        QFETCH(QString, reason);
        DataDir dir;
        const QByteArray path = QFile::encodeName(QDir(dir.path()).filePath(JournalFile));
        QCOMPARE(fifo ? ::mkfifo(path.constData(), 0600) : ::mkdir(path.constData(), 0700), 0);
        QElapsedTimer clock;
        clock.start();
        JournalFollower follower;
        const QString message = messageOf([&] { follower.refresh(); });
        QVERIFY2(message.startsWith(QStringLiteral("Журнал операций «jurnal.csv» не прочитан: ")) &&
                     message.contains(reason),
                 qPrintable(message));
        QVERIFY(clock.elapsed() < 2000);
    }

    // A journal that cannot be written never stops the action; the failure is said once until a
    // write succeeds again.
    void failedWriteSaidOnce()
    {
        DataDir dir;
        dir.writeSampleFiles();
        QVERIFY(QDir(dir.path()).mkdir(JournalFile)); // a folder where the file should be
        QStringList messages;
        const JournalFailureSink previous =
            setJournalFailureSink([&](const QString& message, const QString&) { messages << message; });

        Exchange ex;
        ex.nextSellBid = ex.nextBuyBid = ex.nextOrder = 1;
        QCOMPARE(postBid(ex, Board::Sell, bid(QStringLiteral("Альбия"), QStringLiteral("Жилье"), 1, 2)), 1);
        zak order;
        order.state = QStringLiteral("Альбия");
        order.operation = purchaseOperation(1);
        order.quantity = 1;
        order.price = 10;
        QCOMPARE(bookOrder(ex, order), 1);
        QCOMPARE(ex.sellBids[1].number, 1);
        QCOMPARE(ex.nextOrder, 2);
        QVERIFY(!dir.read(ZakazFile).isEmpty());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(JournalFile), qPrintable(messages[0]));

        QVERIFY(QDir(dir.path()).rmdir(JournalFile));
        postBid(ex, Board::Sell, bid(QStringLiteral("Борея"), QStringLiteral("Жилье"), 1, 2));
        QVERIFY(QDir(dir.path()).remove(JournalFile) && QDir(dir.path()).mkdir(JournalFile));
        postBid(ex, Board::Sell, bid(QStringLiteral("Вельтания"), QStringLiteral("Жилье"), 1, 2));
        QCOMPARE(messages.size(), 2);
        setJournalFailureSink(previous);
    }

    // A journal name that is a FIFO holds nothing up: reading it is refused at once, and an append
    // says so once, the action going on.
    void fifoInPlaceOfTheJournal()
    {
        DataDir dir;
        QCOMPARE(::mkfifo(QFile::encodeName(QDir(dir.path()).filePath(JournalFile)).constData(), 0600), 0);
        QStringList messages;
        const JournalFailureSink previous =
            setJournalFailureSink([&](const QString& message, const QString&) { messages << message; });

        const QString readMessage = messageOf([] { readJournal(); });
        QVERIFY2(readMessage.startsWith(QStringLiteral("Журнал операций «jurnal.csv» не прочитан: ")) &&
                     readMessage.contains(QStringLiteral("не обычный файл")),
                 qPrintable(readMessage));
        journal(stateEvent(EventKind::StateAdded, QStringLiteral("Новая")));
        QCOMPARE(messages,
                 QStringList{QStringLiteral("Журнал операций «jurnal.csv» не записан: это не обычный файл. Действие "
                                            "выполнено.")});
        setJournalFailureSink(previous);
    }

    // Reading the last run backwards from the end finds the same run as reading the whole journal,
    // however far back its start lies.
    void lastRunReadBackwards_data()
    {
        QTest::addColumn<int>("history"); // events of earlier runs, each started and ended
        QTest::addColumn<int>("crashed"); // events of a last run that did not end (-1: none started)
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("ended normally") << 3000 << -1 << QByteArray();
        QTest::newRow("short crashed run") << 3000 << 5 << QByteArray();
        QTest::newRow("crashed run over many pieces") << 3000 << 2500 << QByteArray();
        QTest::newRow("torn last line") << 3000 << 40 << QByteArray("2026-12-17,10:0");
        QTest::newRow("no start at all") << 0 << 0 << QByteArray();
        QTest::newRow("empty") << -1 << 0 << QByteArray();
    }

    void lastRunReadBackwards()
    {
        QFETCH(int, history);
        QFETCH(int, crashed);
        QFETCH(QByteArray, tail);
        DataDir dir;
        std::vector<JournalEvent> events;
        events.reserve(static_cast<std::size_t>(std::max(0, history)) + static_cast<std::size_t>(std::max(0, crashed)) +
                       1);
        auto posted = [](int i) {
            zayavka z = bid(QStringLiteral("Альбия"), QStringLiteral("Жилье"), i, 1.5 * i);
            z.number = i % BidSlots + 1;
            return bidEvent(i % 3 ? EventKind::BidPosted : EventKind::BidTaken, i % 2 ? Board::Sell : Board::Buy, z);
        };
        for (int i = 0; i < history; ++i)
            events.push_back(i % 500 == 0     ? consoleEvent(EventKind::Started)
                             : i % 500 == 499 ? consoleEvent(EventKind::Ended)
                                              : posted(i));
        if (history >= 0 && crashed >= 0) {
            if (history > 0)
                events.push_back(consoleEvent(EventKind::Started));
            for (int i = 0; i < crashed; ++i)
                events.push_back(posted(i));
        }
        if (history >= 0)
            dir.write(JournalFile, Header + journalLines(events) + tail);

        const LastRun whole = lastRun(readJournal().events);
        // Pieces of every size: shorter than a line (each read grows until a line fits), a few lines,
        // and the real one; CR LF endings, whose pair a piece may cut, and the same journal with LF only.
        for (const bool lf : {false, true}) {
            if (lf && history >= 0)
                dir.write(JournalFile, QByteArray(Header + journalLines(events) + tail).replace("\r\n", "\n"));
            for (const qint64 piece : {qint64(7), qint64(301), qint64(4096), JournalPieceBytes}) {
                const LastRun backwards = readLastRun(dataFilePath(JournalFile), piece);
                const QString where =
                    QStringLiteral("piece %1%2").arg(piece).arg(lf ? QStringLiteral(", LF") : QString());
                QVERIFY2(backwards.endedNormally == whole.endedNormally, qPrintable(where));
                // Boards are what a crashed run left; a run that ended normally leaves none to offer.
                if (!whole.endedNormally)
                    QVERIFY2(describeBoards(backwards.boards) == describeBoards(whole.boards), qPrintable(where));
                else
                    QVERIFY2(backwards.boards.empty(), qPrintable(where));
            }
        }
        QCOMPARE(describeBoards(readLastRun().boards),
                 describeBoards(whole.endedNormally ? BoardsState{} : whole.boards));
    }

    // The journal's name as a link: one to a regular file is written through and stays a link; one
    // naming nothing is refused, its target never created; a folder is named as one.
    void journalNameAsLinkOrFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure"); // empty: written
        QTest::newRow("link to a file") << QStringLiteral("link") << QString();
        QTest::newRow("dangling link") << QStringLiteral("dangling")
                                       << QStringLiteral("это ссылка на несуществующий файл");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("это папка, а не файл");
    }

    void journalNameAsLinkOrFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        DataDir dir;
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("target.csv"));
        if (kind == u"link")
            QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(JournalFile));
        else
            QVERIFY(QFile::link(target, JournalFile));
        QStringList messages;
        const JournalFailureSink previous =
            setJournalFailureSink([&](const QString& message, const QString&) { messages << message; });
        journal(stateEvent(EventKind::StateAdded, QStringLiteral("Новая")));
        setJournalFailureSink(previous);

        if (failure.isEmpty()) {
            QCOMPARE(messages, QStringList());
            QVERIFY(QFileInfo(JournalFile).isSymLink());
            QCOMPARE(readJournal().events.size(), std::size_t(1));
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains(failure), qPrintable(messages[0]));
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    // Each action of the core leaves its event, and one that fails leaves none.
    void actionsLeaveTheirEvents()
    {
        DataDir dir;
        dir.writeSampleFiles();
        dir.writeLines(KoefFile, {QStringLiteral("0.01")});
        Exchange ex;
        ex.nextSellBid = ex.nextBuyBid = ex.nextOrder = 1;
        loadWorldPrices(ex);

        postBid(ex, Board::Sell, bid(QStringLiteral("Альбия"), QStringLiteral("Жилье"), 5, 50));
        postBid(ex, Board::Buy, bid(QStringLiteral("Борея"), QStringLiteral("Транспорт"), 2, 30));
        takeUpBid(ex, Board::Sell, 1, QStringLiteral("Вельтания"));
        withdrawBid(ex, Board::Buy, 1);
        withdrawBid(ex, Board::Buy, 1); // an empty slot: nothing happens
        zak order;
        order.time = QStringLiteral("12:00:00");
        order.state = QStringLiteral("Борея");
        order.operation = purchaseOperation(2);
        order.quantity = 10;
        order.price = 200;
        order.paymentOrder = QStringLiteral("77");
        bookOrder(ex, order);
        bookOrder(ex, order);
        completeOrder(ex, 1);
        deleteOrder(ex, 2);
        QVERIFY(!messageOf([&] { deleteOrder(ex, 2); }).isEmpty());
        ResourceTable prices = ex.worldPrices;
        prices[3] = 31.5;
        replaceResourceTable(ex, TableKind::WorldPrices, prices);
        replaceResourceTable(ex, TableKind::WorldPrices, prices); // unchanged: no event

        const std::vector<JournalEvent> events = readJournal().events;
        QCOMPARE(kinds(events), (QStringList{u"Заявка выставлена"_s, u"Заявка выставлена"_s, u"Заявка принята"_s,
                                             u"Заявка снята"_s, u"Заказ забронирован"_s, u"Заказ забронирован"_s,
                                             u"Заказ завершен"_s, u"Заказ удален"_s, u"Цена изменена"_s}));
        QCOMPARE(events[2].state, QStringLiteral("Альбия"));
        QCOMPARE(events[2].counterparty, QStringLiteral("Вельтания"));
        QCOMPARE(events[2].board, std::optional<Board>(Board::Sell));
        QCOMPARE(events[3].number, 1);
        QCOMPARE(events[4].number, 1);
        QCOMPARE(events[4].resource, resourceName(2));
        QCOMPARE(events[6].number, 1);
        QCOMPARE(*events[6].oldValue, 20.0);
        QCOMPARE(*events[6].newValue, ex.worldPrices[2]);
        QCOMPARE(*events[6].newValue, movedPrice(20, 10, 0.01));
        QCOMPARE(events[7].number, 2);
        QCOMPARE(*events[8].oldValue, 30.0);
        QCOMPARE(*events[8].newValue, 31.5);
        QCOMPARE(events[8].resource, resourceName(3));

        const std::vector<PricePoint> history = priceHistory(events, resourceName(2));
        QCOMPARE(history.size(), std::size_t(2));
        QCOMPARE(history[0].price, 20.0);
        QCOMPARE(history[1].price, movedPrice(20, 10, 0.01));
        QVERIFY(priceHistory(events, resourceName(4)).empty());
    }

    // The table of event kinds says what the readers do: a journal that holds every kind, written and read
    // back, changes the replay of its run exactly at the kinds that touch the boards, and a resource's price
    // history exactly at the kinds that move a price (a quota edit carries a before and after too, and
    // moves none).
    void eventTableMatchesTheReaders()
    {
        DataDir dir;
        const QString resource = resourceName(1);
        auto onBoard = [](EventKind kind, Board board, int number) {
            return bidEvent(kind, board, bid(u"Альбия"_s, resourceName(2), number, 2.5, number), u"Борея"_s);
        };
        zak order;
        order.number = 4;
        order.time = u"11:00:00"_s;
        order.state = u"Борея"_s;
        order.operation = purchaseOperation(1);
        order.quantity = 10;
        order.price = 250;
        order.paymentOrder = u"77"_s;
        JournalEvent completed = orderEvent(EventKind::OrderCompleted, order);
        completed.oldValue = 25;
        completed.newValue = 27.5;
        JournalEvent counter = consoleEvent(EventKind::BoardRestored);
        counter.board = Board::Buy;
        counter.number = 7;
        JournalEvent declined = consoleEvent(EventKind::BoardsDeclined);
        declined.board = Board::Sell;
        declined.number = 4;
        declined.quantity = 1;
        const std::vector<JournalEvent> written{
            consoleEvent(EventKind::Started),
            onBoard(EventKind::BidPosted, Board::Sell, 1),
            onBoard(EventKind::BidPosted, Board::Sell, 2),
            onBoard(EventKind::BidPosted, Board::Sell, 3),
            onBoard(EventKind::BidWithdrawn, Board::Sell, 1),
            onBoard(EventKind::BidTaken, Board::Sell, 2),
            orderEvent(EventKind::OrderBooked, order),
            completed,
            orderEvent(EventKind::OrderDeleted, order),
            valueEvent(EventKind::PriceChanged, 1, 27.5, 30),
            valueEvent(EventKind::QuotaChanged, 1, 100, 90),
            stateEvent(EventKind::StateAdded, u"Гелия"_s),
            stateEvent(EventKind::StateRemoved, u"Гелия"_s),
            counter,
            onBoard(EventKind::BidRestored, Board::Buy, 3),
            declined,
            // A proposal names a bid on the board, or one not yet posted; neither changes a board.
            onBoard(EventKind::ProposalSubmitted, Board::Buy, 3),
            onBoard(EventKind::ProposalDeclined, Board::Sell, 0),
            consoleEvent(EventKind::Ended),
            consoleEvent(EventKind::Started),
        };
        journal(written);
        const std::vector<JournalEvent> events = readJournal().events;
        QCOMPARE(kinds(events), kinds(written));
        std::set<EventKind> seen;
        for (const JournalEvent& e : events)
            seen.insert(e.kind);
        QCOMPARE(int(seen.size()), EventKindCount);

        auto state = [](const RunReplay& replay) {
            const LastRun run = replay.run();
            return describeBoards(run.boards) + (run.endedNormally ? u" ended"_s : u" running"_s);
        };
        RunReplay replay;
        std::vector<PricePoint> history;
        for (const JournalEvent& e : events) {
            const QString name = eventKindName(e.kind);
            const QString before = state(replay);
            replay.take(e);
            QVERIFY2((state(replay) != before) == touchesBoards(e.kind), qPrintable(name));
            const std::size_t points = history.size();
            appendPriceHistory(history, std::span(&e, 1), resource);
            QVERIFY2((history.size() != points) == movesPrice(e.kind), qPrintable(name));
            QCOMPARE(eventKindFromName(name), std::optional(e.kind));
        }
    }

    // The boards at the end of the last run, from its start on.
    void lastRunBoards()
    {
        auto posted = [](Board board, int number, const QString& state) {
            return bidEvent(EventKind::BidPosted, board,
                            bid(state, QStringLiteral("Жилье"), number, number * 1.5, number,
                                QStringLiteral("10:0%1").arg(number)));
        };
        std::vector<JournalEvent> events{consoleEvent(EventKind::Started), posted(Board::Sell, 1, u"Старый"_s),
                                         consoleEvent(EventKind::Ended), consoleEvent(EventKind::Started)};
        for (int n = 1; n <= 5; ++n)
            events.push_back(posted(Board::Sell, n, QStringLiteral("Альбия")));
        events.push_back(posted(Board::Buy, 1, QStringLiteral("Борея")));
        events.push_back(bidEvent(EventKind::BidWithdrawn, Board::Sell, bid({}, {}, 0, 0, 3)));
        events.push_back(bidEvent(EventKind::BidTaken, Board::Sell, bid({}, {}, 0, 0, 5)));
        events.push_back(bidEvent(EventKind::BidTaken, Board::Buy, bid({}, {}, 0, 0, 1)));

        LastRun run = lastRun(events);
        QVERIFY(!run.endedNormally);
        QCOMPARE(run.boards.next[0], 6);
        QCOMPARE(run.boards.next[1], 2);
        QCOMPARE(run.boards.bids[0].size(), std::size_t(3));
        QCOMPARE(run.boards.bids[0][2].number, 4);
        QCOMPARE(run.boards.bids[0][2].time, QStringLiteral("10:04"));
        QVERIFY(run.boards.bids[1].empty());

        // Restored boards, crashed again, come back the same, counters included.
        Exchange ex;
        restoreBoards(ex, run.boards);
        QCOMPARE(ex.nextSellBid, 6);
        QCOMPARE(ex.sellBids[4].state, QStringLiteral("Альбия"));
        QCOMPARE(ex.sellBids[3].number, 0);
        std::vector<JournalEvent> second{consoleEvent(EventKind::Started)};
        for (const JournalEvent& e : restorationEvents(run.boards))
            second.push_back(e);
        const BoardsState again = lastRun(parseJournal(journalLines(second)).events).boards;
        QCOMPARE(describeBoards(again), describeBoards(run.boards));

        // A full board restored, crashed and restored again keeps counter 201 (one past its last slot),
        // and a counter recorded below a restored bid is raised above it.
        BoardsState full;
        for (int n = 1; n <= BidBook::size; ++n) {
            full.bids[0].push_back(bid(QStringLiteral("Альбия"), QStringLiteral("Жилье"), n, 2.5));
            full.bids[0].back().number = n;
        }
        full.next = {BidBook::size + 1, 1};
        BoardsState restored = full;
        for (int crash = 1; crash <= 2; ++crash) {
            std::vector<JournalEvent> restart{consoleEvent(EventKind::Started)};
            for (const JournalEvent& e : restorationEvents(restored))
                restart.push_back(e);
            restored = lastRun(parseJournal(journalLines(restart)).events).boards;
            QCOMPARE(describeBoards(restored), describeBoards(full));
        }
        std::vector<JournalEvent> forged{consoleEvent(EventKind::Started)};
        for (JournalEvent e : restorationEvents(full)) {
            if (e.kind == EventKind::BoardRestored)
                e.number = 1;
            forged.push_back(e);
        }
        QCOMPARE(lastRun(forged).boards.next[0], BidBook::size + 1);

        events.push_back(consoleEvent(EventKind::Ended));
        QVERIFY(lastRun(events).endedNormally);
        QVERIFY(lastRun({}).endedNormally);
        QVERIFY(lastRun({consoleEvent(EventKind::Started)}).boards.empty());
    }
};

QTEST_GUILESS_MAIN(TestCoreJournal)
#include "tst_core_journal.moc"
