// What opening the game's summary costs on a long game: the summary window opened on a journal of
// 100 000 events (reading the journal, adding up its deals, filling the table and the totals, painting),
// then opened again after one more deal (only the new events are read); or, in a console that stood idle
// after its start-up and read the journal ahead on a thread of its own, that reading and the first
// opening after it.
//
//   bench_summary ir [idle]     offscreen; under valgrind --tool=callgrind --collect-atstart=no each
//                               opening is collected alone and dumped under its name
//   bench_summary time [idle]   offscreen; prints one line "name microseconds" per opening

#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalFollower.h"
#include "tests/support/Builders.h"
#include "ui/framework/FormRegistry.h"
#include "ui/framework/Forms.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit8.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <valgrind/callgrind.h>

using namespace birzha;

namespace {

constexpr int Events = 100000;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_summary: %s\n", what);
    std::exit(1);
}

// A busy game: bids posted and taken up on both boards, orders booked and completed both ways, price
// edits. Returns the number of deals.
int writeJournal(int n)
{
    static const QStringList states{QStringLiteral("Россия"), QStringLiteral("Франция, Юг"), QStringLiteral("Германия"),
                                    QStringLiteral("Япония"), QStringLiteral("Бразилия")};
    std::vector<JournalEvent> events;
    events.reserve(static_cast<std::size_t>(n));
    int deals = 0;
    for (int i = 0; i < n; ++i) {
        const int resource = i % ResourceCount + 1;
        const QString state = states[i % states.size()];
        JournalEvent e;
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const zayavka bid =
                testsupport::bid(state, resourceName(resource), 1 + i % 97, 12.5 * (1 + i % 97) * 1.0001,
                                 i % BidSlots + 1, QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
            const bool taken = i % 10 >= 2;
            e = bidEvent(taken ? EventKind::BidTaken : EventKind::BidPosted, i % 3 ? Board::Sell : Board::Buy, bid,
                         states[(i + 1) % states.size()]);
            deals += taken;
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7: {
            zak order;
            order.number = i % OrderSlots + 1;
            order.time = QStringLiteral("11:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
            order.state = state;
            order.operation = i % 2 ? saleOperation(resource) : purchaseOperation(resource);
            order.quantity = i % 2 ? -(1 + i % 97) : 1 + i % 97;
            order.price = (1 + i % 97) * (10.0 + resource);
            order.paymentOrder = QStringLiteral("П-%1").arg(i);
            const bool completed = i % 10 >= 6;
            e = orderEvent(completed ? EventKind::OrderCompleted : EventKind::OrderBooked, order);
            if (completed) {
                e.oldValue = 10.0 + i * 0.001;
                e.newValue = 10.0 + (i + 1) * 0.001;
                ++deals;
            }
            break;
        }
        default:
            e = valueEvent(EventKind::PriceChanged, resource, 10.0 + i * 0.01, 10.01 + i * 0.01);
        }
        e.time = QTime(9, 0).addSecs(i / 10);
        events.push_back(e);
    }
    QFile file(JournalFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(journalHeader() + journalLines(events)) < 0)
        fail("cannot write the journal");
    return deals;
}

// Opens the summary from the main window and waits until it is drawn.
void open()
{
    Form1->Button4->click();
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form8; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void close()
{
    Form8->BitBtn1->click();
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void measure(bool instructions, const char* name, int rows)
{
    if (instructions) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        open();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
    } else {
        QElapsedTimer timer;
        timer.start();
        open();
        std::printf("%s\t%.1f\n", name, static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    if (Form8->StringGrid1->rowCount() != rows + 1)
        fail("the summary does not show every deal");
}

// The console's reading ahead of the journal, from its start until it has finished. Callgrind collects
// only the thread that switches collection on, so its count is that of the same reading done here: a
// follower's first refresh of the same file, which is the code the reading ahead runs.
void readAhead(bool instructions, const char* name)
{
    if (instructions) {
        JournalFollower same;
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        same.refresh();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
    }
    QElapsedTimer timer;
    timer.start();
    consoleJournal().readAhead();
    consoleJournal().finishReadingAhead();
    if (!instructions)
        std::printf("%s\t%.1f\n", name, static_cast<double>(timer.nsecsElapsed()) / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setErrorSink([](const QString& message, const QString& detail) {
        std::fprintf(stderr, "bench_summary: error shown: %s (%s)\n", message.toLocal8Bit().constData(),
                     detail.toLocal8Bit().constData());
        std::exit(1);
    });
    const bool instructions = argc > 1 && std::strcmp(argv[1], "ir") == 0;
    const bool idle = argc > 2 && std::strcmp(argv[2], "idle") == 0;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        fail("no temporary folder");
    setDecimalSeparator(u',');
    // The files the main window reads at its activation.
    for (const char* name : {"zakaz", "cena", "kvota", "spisok"}) {
        QFile file(QString::fromLatin1(name));
        const QByteArray lines = name == std::string_view("zakaz") ? QByteArray()
                                 : name == std::string_view("spisok")
                                     ? QByteArrayLiteral("Russia\r\n")
                                     : QByteArrayLiteral("10\r\n").repeated(ResourceCount);
        if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
            fail("cannot write a data file");
    }
    const int deals = writeJournal(Events);
    createForms();
    Form1->show();
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    if (idle) {
        // A console that stood idle after its start-up: the journal was read ahead.
        readAhead(instructions, "summary, 100 000 events: the journal read ahead at idle (a thread of its own)");
        measure(instructions, "summary, 100 000 events: first opening, the journal read ahead", deals);
    } else {
        measure(instructions, "summary, 100 000 events: first opening", deals);
        close();
        takeUpBid(exchange, Board::Sell,
                  postBid(exchange, Board::Sell, testsupport::bid(QStringLiteral("Россия"), resourceName(1), 1, 1)),
                  QStringLiteral("Япония"));
        measure(instructions, "summary, 100 000 events: next opening after one deal", deals + 1);
    }
    close();
    destroyForms();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
