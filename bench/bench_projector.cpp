// What the projector board costs standing still: the board shown offscreen at 1920×1080 on a game with
// bids on both boards and twenty deals on its ticker, then left alone (the ticker moving, the clock
// following every second, nothing new in the game).
//
//   bench_projector ir [SECONDS]    under valgrind --tool=callgrind --collect-atstart=no, the rest of
//                                   SECONDS (10 unless given) is collected alone and dumped under its name
//   bench_projector time [SECONDS]  prints the processor time of the rest in microseconds
//
// Both print how many times the board was painted in the rest: at 25 ticker steps a second, 10 seconds
// paint it about 250 times; a count far below says the board could not keep up.

#include "core/base/NumberText.h"
#include "core/exchange/Bids.h"
#include "core/exchange/OrderDesk.h"
#include "tests/support/Builders.h"
#include "ui/board/ProjectorBoard.h"
#include "ui/framework/FormRegistry.h"
#include "ui/framework/Forms.h"
#include "ui/windows/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <valgrind/callgrind.h>

using namespace birzha;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_projector: %s\n", what);
    std::exit(1);
}

void writeFile(const char* name, const QByteArray& bytes)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write a data file");
}

// Runs the event loop for a while, as the board standing on the wall does.
void rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processorMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A game in the middle: ten bids on each board, twenty deals between states and with the exchange.
void playGame()
{
    const QStringList states{QStringLiteral("Королевство Северных Островов"), QStringLiteral("Франция, Юг"),
                             QStringLiteral("Германия"), QStringLiteral("Япония")};
    for (int i = 0; i < 30; ++i) {
        const Board board = i % 2 ? Board::Sell : Board::Buy;
        const std::int32_t n =
            postBid(exchange, board,
                    testsupport::bid(states[i % states.size()], resourceName(1 + i % ResourceCount), 1 + i,
                                     12.5 * (1 + i), 0, QStringLiteral("10:%1:00").arg(i, 2, 10, QLatin1Char('0'))));
        if (i < 10)
            takeUpBid(exchange, board, n, states[(i + 1) % states.size()]);
    }
    for (int i = 0; i < 10; ++i) {
        zak order;
        order.time = QStringLiteral("11:%1:00").arg(i, 2, 10, QLatin1Char('0'));
        order.state = states[i % states.size()];
        order.operation = i % 2 ? saleOperation(1 + i) : purchaseOperation(1 + i);
        order.quantity = i % 2 ? -(1 + i) : 1 + i;
        order.price = (1 + i) * 10.0;
        order.paymentOrder = QStringLiteral("П-%1").arg(i);
        completeOrder(exchange, bookOrder(exchange, order));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setErrorSink([](const QString& message, const QString& detail) {
        std::fprintf(stderr, "bench_projector: error shown: %s (%s)\n", message.toLocal8Bit().constData(),
                     detail.toLocal8Bit().constData());
        std::exit(1);
    });
    const bool instructions = argc > 1 && std::strcmp(argv[1], "ir") == 0;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (seconds <= 0)
        fail("the rest must last a second at least");
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        fail("no temporary folder");
    setDecimalSeparator(u',');
    writeFile("zakaz", {});
    writeFile("spisok", QByteArrayLiteral("Япония\r\n"));
    writeFile("koef", QByteArrayLiteral("0,001\r\n"));
    QByteArray prices;
    QByteArray quotas;
    for (int r = 1; r <= ResourceCount; ++r) {
        prices += QByteArray::number(10 * r) + "\r\n";
        quotas += QByteArray::number(100 * r) + "\r\n";
    }
    writeFile("cena", prices);
    writeFile("kvota", quotas);
    createForms();
    Form1->show();
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    playGame();

    FormBoard->resize(1920, 1080);
    FormBoard->show();
    // The console's reading ahead after a second of idleness, the board's first drawing: all over
    // before the rest is measured.
    rest(3000);
    if (FormBoard->tickerText().isEmpty() || FormBoard->shown().boards.bids[0].empty())
        fail("the board shows no game");

    PaintCounter counter;
    FormBoard->installEventFilter(&counter);
    const std::string name = "projector board at rest, " + std::to_string(seconds) + " s";
    if (instructions) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        rest(seconds * 1000);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
        std::printf("%s\tpaints %d\n", name.c_str(), counter.paints);
    } else {
        const double before = processorMicroseconds();
        rest(seconds * 1000);
        std::printf("%s\t%.1f\tpaints %d\n", name.c_str(), processorMicroseconds() - before, counter.paints);
    }
    FormBoard->removeEventFilter(&counter);
    FormBoard->hide();
    destroyForms();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
