// The journal reader: the input is the whole "jurnal.csv".
//
// Checked: the reading stops only at a line end (the complete part ends with CR or LF); reading the
// file in two pieces, the second from where the first's complete lines end (as the follower does as
// the file grows), gives the same events and the same count of skipped lines as reading it whole;
// what was read, written back by the writer and read again, is the same events with nothing skipped;
// and the last run's boards hold each number once, ascending, below the board's next number.

#include "core/journal/Journal.h"
#include "fuzz/FuzzSupport.h"

using namespace birzha;

namespace {

QString describe(const std::vector<JournalEvent>& events)
{
    QStringList lines;
    for (const JournalEvent& e : events) {
        QStringList cells;
        for (int c = 0; c < JournalColumnCount; ++c)
            cells << e.cell(static_cast<JournalColumn>(c));
        lines << cells.join(u'|');
    }
    return lines.join(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JournalReading whole = parseJournal(bytes);
    fuzz::check(whole.completeBytes >= 0 && whole.completeBytes <= bytes.size(), "the complete part lies in the file");
    fuzz::check(whole.completeBytes == 0 || bytes[whole.completeBytes - 1] == '\n' ||
                    bytes[whole.completeBytes - 1] == '\r',
                "the complete part ends at a line end");
    const QString events = describe(whole.events);

    // The split point comes from the input itself, so the fuzzer explores it too.
    const qsizetype split = size == 0 ? 0 : static_cast<qsizetype>(data[0]) * bytes.size() / 256;
    const JournalReading first = parseJournal(bytes.first(split));
    const JournalReading rest = parseJournal(bytes.sliced(first.completeBytes), first.completeBytes == 0);
    std::vector<JournalEvent> joined = first.events;
    joined.insert(joined.end(), rest.events.begin(), rest.events.end());
    fuzz::check(describe(joined) == events, "read in two pieces, the same events", QString::number(split));
    fuzz::check(first.skipped + rest.skipped == whole.skipped, "read in two pieces, the same lines skipped",
                QString::number(split));
    fuzz::check(first.completeBytes + rest.completeBytes == whole.completeBytes,
                "read in two pieces, the same complete part", QString::number(split));

    const JournalReading again = parseJournal(journalHeader() + journalLines(whole.events));
    fuzz::check(again.skipped == 0, "written events read back whole");
    fuzz::check(describe(again.events) == events, "written events read back the same");

    const LastRun run = lastRun(whole.events);
    for (std::size_t b = 0; b < 2; ++b) {
        std::int32_t previous = 0;
        for (const zayavka& bid : run.boards.bids[b]) {
            fuzz::check(bid.number > previous && BidBook::inRange(bid.number), "bids ascending, each number once");
            previous = bid.number;
        }
        fuzz::check(run.boards.next[b] > previous, "the next number above every bid on the board");
    }
    return 0;
}
