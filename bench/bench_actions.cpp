// What the operator's actions cost, window by window: each action runs once as the operator does it
// (a button pressed, the windows it opens or closes activated and painted), measured from the press
// until the event loop has nothing left to do.
//
//   bench_actions ir         offscreen; under valgrind --tool=callgrind --collect-atstart=no each
//                            action is collected alone and dumped under its name
//   bench_actions time       offscreen; prints one line "name microseconds" per action
//   bench_actions ir|time journal   the same for the journal window's rows alone
//   bench_actions x          on a real X server (DISPLAY): click to drawn of four steps of the console
//                            and the same steps of a bare Qt dialog, each repeated; prints medians
//   bench_actions shots DIR  on a real X server: saves screen images of the main, booked-orders and
//                            order windows, active and inactive, for comparing the look before and after
//
//   bench_actions journal N [K]  writes to standard output the journal of a busy game of N events
//                            (and a last run of K events that did not end), for the start-up rows
//
// The data: "zakaz" with 999 orders (the booking makes the 1000th), world prices, quotas, a
// coefficient, and "spisok" with 101 states; 200 bids on each board.

#include "bench/BusyGame.h"
#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "core/journal/GameSummary.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/FormRegistry.h"
#include "ui/framework/Forms.h"
#include "ui/framework/TextGrid.h"
#include "ui/journal/JournalWindow.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit10.h"
#include "ui/windows/Unit12.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit7.h"
#include "ui/windows/Unit8.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <valgrind/callgrind.h>
#include <vector>

using namespace birzha;

namespace {

enum class Mode { Instructions, Time, X, Shots };
Mode mode = Mode::Time;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_actions: %s\n", what);
    std::exit(1);
}

[[noreturn]] void failWaiting(const QWidget* target)
{
    const QWidget* active = QApplication::activeWindow();
    std::fprintf(stderr, "bench_actions: the window «%s» did not become active (active: «%s»)\n",
                 target ? target->windowTitle().toUtf8().constData() : "",
                 active ? active->windowTitle().toUtf8().constData() : "none");
    std::exit(1);
}

// ---- the data ----------------------------------------------------------------------------------

QByteArray orderFile(int n)
{
    Exchange book;
    book.nextOrder = 1;
    for (int i = 0; i < n; ++i)
        book.appendOrder(busyGameOrder(i));
    return ordersBytes(book);
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write a data file");
}

void writeData(int orders)
{
    ResourceTable prices{};
    ResourceTable quotas{};
    for (int k = 1; k <= ResourceCount; ++k) {
        prices[k] = 10.0 * k + 0.5;
        quotas[k] = 100.0 * k;
    }
    writeFile(ZakazFile, orderFile(orders));
    writeFile(CenaFile, tableBytes(prices));
    writeFile(KvotaFile, tableBytes(quotas));
    writeFile(KoefFile, QByteArrayLiteral("0,0001\r\n"));
    QStringList states;
    for (int i = 1; i <= 101; ++i)
        states << QStringLiteral("Государство %1").arg(i);
    writeFile(SpisokFile, linesBytes(states));
}

// ---- waiting until drawn -----------------------------------------------------------------------

// Counts paint events anywhere in the program.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
PaintCounter* paintCounter = nullptr;

// Runs the event loop until the target window is active and a pass over the events (and, on a
// real X server, a round trip to it) paints nothing more.
void settle(QWidget* target)
{
    if (qEnvironmentVariableIsSet("BENCH_ACTIONS_TRACE"))
        std::fprintf(stderr, "settle on «%s»\n", target ? target->windowTitle().toUtf8().constData() : "-");
    QElapsedTimer waited;
    waited.start();
    if (mode == Mode::Instructions || mode == Mode::Time) {
        for (int quiet = 0; quiet < 2;) {
            const int before = paintCounter->paints;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const bool active = !target || QApplication::activeWindow() == target;
            quiet = paintCounter->paints == before && active ? quiet + 1 : 0;
            // Under callgrind a step runs some fifty times slower than it does.
            if (waited.elapsed() > (mode == Mode::Instructions ? 300000 : 5000))
                failWaiting(target);
        }
        return;
    }
    if (!target)
        return; // a step without a window: nothing to wait for
    for (int quiet = 0; quiet < 2;) {
        const int before = paintCounter->paints;
        const bool active = QApplication::activeWindow() == target;
        if (!active)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (active && paintCounter->paints == before) {
            QGuiApplication::sync(); // the server has drawn what was sent, and sent what it had
            QCoreApplication::processEvents();
            quiet = paintCounter->paints == before ? quiet + 1 : 0;
        } else {
            quiet = 0;
        }
        if (waited.elapsed() > 5000)
            failWaiting(target);
    }
}

// On a real X server the window manager may hand activation around a little after a step is drawn
// (a late answer to an earlier request): before the next step, the target must stay active for a
// while, and is activated again if it was not. Not part of any measured time.
void stabilize(QWidget* target)
{
    if (mode != Mode::X || !target)
        return;
    QElapsedTimer total;
    total.start();
    QElapsedTimer calm;
    calm.start();
    while (calm.elapsed() < 150) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (QApplication::activeWindow() != target) {
            target->raise();
            target->activateWindow();
            calm.restart();
        }
        if (total.elapsed() > 5000)
            failWaiting(target);
    }
}

// ---- measuring ---------------------------------------------------------------------------------

std::map<std::string, std::vector<double>> times; // microseconds; the "memory: " figures in KiB

void measure(const char* name, const std::function<void()>& action, QWidget* target)
{
    if (mode == Mode::Instructions) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        action();
        settle(target);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    action();
    settle(target);
    times[name].push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    stabilize(target);
}

void press(QPushButton* button)
{
    button->click();
}

void pressNamed(QWidget* form, const char* name)
{
    auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        fail("a button is missing");
    press(button);
}

// ---- the console -------------------------------------------------------------------------------

struct WindowKind
{
    const char* name;   // the figure's name
    const char* button; // the main window's button that opens it
    std::function<TForm*()> form;
};

void startConsole()
{
    createForms();
    fillBusyBoards(exchange);
    Form1->makeVisible();
    settle(Form1);
}

// Fills the purchase window as the operator does, the booking itself left to the press.
void preparePurchase()
{
    TForm5* f = Form5;
    f->ComboBox1->setCurrentIndex(0);
    f->ComboBox2->setCurrentIndex(1);
    f->Edit3->setText(QStringLiteral("1"));
    f->Edit4->setText(QStringLiteral("П-9999"));
    if (!f->BitBtn1->isEnabled())
        fail("the purchase cannot be booked");
}

// Opens the order window from the booked-orders window for the given action and looks the order up.
void prepareOrder(int action, int number)
{
    pressNamed(Form15, action == 1 ? "BitBtn1" : "BitBtn2");
    settle(Form16);
    stabilize(Form16);
    Form16->Edit1->setText(QString::number(number));
    press(Form16->Button1);
    settle(Form16);
}

void runConsoleActions()
{
    // Per-order instruction counts of the main window's activation (handler and paint).
    for (const int orders : {10, 100, 1000}) {
        writeData(orders);
        startConsole();
        const std::string name = "activation/" + std::to_string(orders);
        measure(
            name.c_str(), [] { Form1->FormActivate(); }, Form1);
        destroyForms();
    }

    writeData(999);
    startConsole();

    // The state list first, while no bid or exchange window has been made.
    measure(
        "open first: state list (101 states)", [] { pressNamed(Form1, "RzBitBtn1"); }, Form17);
    measure(
        "return to the main window", [] { Form17->closeForm(); }, Form1);

    // The 1000th order.
    pressNamed(Form1, "BitBtn2");
    settle(Form5);
    preparePurchase();
    measure(
        "booking the 1000th order", [] { press(Form5->BitBtn1); }, Form1);
    if (exchange.nextOrder != OrderSlots + 1)
        fail("the booking did not take place");

    const std::vector<WindowKind> kinds{
        {"withdrawal", "Button7", [] { return static_cast<TForm*>(Form2); }},
        {"bid entry", "Button1", [] { return static_cast<TForm*>(Form3); }},
        {"bid acceptance", "Button6", [] { return static_cast<TForm*>(Form13); }},
        {"exchange purchase", "BitBtn2", [] { return static_cast<TForm*>(Form5); }},
        {"world prices", "BitBtn1", [] { return static_cast<TForm*>(Form7); }},
        {"price editor", "Button10", [] { return static_cast<TForm*>(Form12); }},
        {"quotas", "Button11", [] { return static_cast<TForm*>(Form10); }},
        {"summary", "Button4", [] { return static_cast<TForm*>(Form8); }},
        {"booked orders (1000 orders)", "BitBtn4", [] { return static_cast<TForm*>(Form15); }},
        {"state list (101 states)", "RzBitBtn1", [] { return static_cast<TForm*>(Form17); }},
    };
    for (const char* when : {"first", "later"}) {
        for (const WindowKind& kind : kinds) {
            // The state list and the exchange window were opened once already.
            const bool opened =
                std::string(kind.name).starts_with("state list") || std::string(kind.name).starts_with("exchange");
            const std::string name =
                std::string("open ") + (std::string(when) == "first" && opened ? "second" : when) + ": " + kind.name;
            measure(
                name.c_str(), [&] { pressNamed(Form1, kind.button); }, kind.form());
            const std::string back = std::string("return from ") + kind.name + " (" + when + ")";
            measure(
                back.c_str(), [&] { kind.form()->closeForm(); }, Form1);
        }
    }

    // The order window, its first and a later opening, then completion and deletion.
    pressNamed(Form1, "BitBtn4");
    settle(Form15);
    for (const char* name : {"open first: order", "open later: order"}) {
        measure(
            name, [] { pressNamed(Form15, "BitBtn1"); }, Form16);
        Form16->closeForm();
        settle(Form15);
    }
    prepareOrder(1, 500);
    measure(
        "completing an order (1000 orders)", [] { press(Form16->BitBtn1); }, Form15);
    prepareOrder(2, 501);
    measure(
        "deleting an order (1000 orders)", [] { press(Form16->Button3); }, Form15);
    Form15->closeForm();
    settle(Form1);
    destroyForms();
}

// ---- the core ----------------------------------------------------------------------------------

void runCoreActions()
{
    writeData(1000);
    const QByteArray bytes = orderFile(1000);
    // The order book as every activation finds it: read once already.
    Exchange book;
    loadOrders(book);
    measure(
        "loadOrders 1000", [&] { loadOrders(book); }, nullptr);
    measure(
        "floor: read + split 1000",
        [] {
            QFile file(ZakazFile);
            if (!file.open(QIODevice::ReadOnly))
                fail("cannot read zakaz");
            const QByteArray data = file.readAll();
            std::vector<QByteArrayView> lines;
            lines.reserve(8 * 1024);
            for (qsizetype start = 0; start < data.size();) {
                qsizetype end = data.indexOf('\n', start);
                if (end < 0)
                    end = data.size();
                lines.emplace_back(data.constData() + start, end - start);
                start = end + 1;
            }
        },
        nullptr);
    measure(
        "ordersBytes 1000", [&] { (void)ordersBytes(book); }, nullptr);
    measure(
        "saveOrders 1000", [&] { saveOrders(book); }, nullptr);
    measure(
        "floor: QSaveFile 1000",
        [&] {
            QSaveFile file(ZakazFile);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                fail("cannot write zakaz");
        },
        nullptr);
    // A crowded folder: 1000 other files beside the data files.
    for (int i = 0; i < 1000; ++i)
        writeFile(QStringLiteral("other-%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArrayLiteral("x"));
    measure(
        "loadOrders 1000, 1000 other files", [&] { loadOrders(book); }, nullptr);
}

// ---- the journal -------------------------------------------------------------------------------

// The floor a journal reader is judged against: the file read whole and cut into lines and fields
// with memchr, nothing converted.
qsizetype splitJournalFloor()
{
    QFile file(JournalFile);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read the journal");
    const QByteArray data = file.readAll();
    const char* p = data.constData();
    const char* end = p + data.size();
    qsizetype fields = 0;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        for (const char* q = p; q < lineEnd; ++fields) {
            const char* comma = static_cast<const char*>(std::memchr(q, ',', static_cast<std::size_t>(lineEnd - q)));
            q = comma ? comma + 1 : lineEnd;
        }
        p = lineEnd + 1;
    }
    return fields;
}

// A figure of /proc/self/status in KiB ("VmRSS:", the memory held now; "VmHWM:", the most held since
// the peak was last reset), 0 when it cannot be read.
long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::atol(line.c_str() + field.size());
    return 0;
}

// The memory a timed action adds at its peak, in KiB, kept under "memory: " and the action's name. What
// the process freed before is given back to the system first, so the action cannot reuse it unseen.
void measurePeakMemory(const std::string& name, const std::function<void()>& action, QWidget* target)
{
    if (mode != Mode::Time) {
        measure(name.c_str(), action, target);
        return;
    }
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from what is held now
    const long before = statusKiB("VmRSS:");
    measure(name.c_str(), action, target);
    times["memory: " + name].push_back(static_cast<double>(statusKiB("VmHWM:") - before));
}

// The journal window over journals of 0, 10^3, 10^4 and 10^5 events: its first opening, a later
// opening with nothing new, and one after ten new events; beside them the floor of reading the file.
void runJournalActions()
{
    for (const int n : {0, 1000, 10000, 100000}) {
        QTemporaryDir dir;
        if (!dir.isValid() || !QDir::setCurrent(dir.path()))
            fail("no temporary folder");
        writeData(10);
        writeFile(JournalFile, n > 0 ? journalHeader() + journalLines(busyJournal(n)) : QByteArray());
        const std::string size = "/" + std::to_string(n);
        measure(("floor: read + memchr split journal" + size).c_str(), [] { (void)splitJournalFloor(); }, nullptr);
        startConsole();
        measurePeakMemory(
            "journal window, first opening" + size, [] { pressNamed(Form1, "Button14"); }, FormJournal);
        if (FormJournal->model()->rowCount() != n)
            fail("the journal window did not show every event");
        FormJournal->closeForm();
        settle(Form1);
        stabilize(Form1);
        measure(("journal window, later opening" + size).c_str(), [] { pressNamed(Form1, "Button14"); }, FormJournal);
        FormJournal->closeForm();
        settle(Form1);
        stabilize(Form1);
        std::vector<JournalEvent> later = busyJournal(12);
        journal(std::vector<JournalEvent>(later.begin() + 1, later.begin() + 11));
        measure(("journal window, later opening, 10 new events" + size).c_str(), [] { pressNamed(Form1, "Button14"); },
                FormJournal);
        if (FormJournal->model()->rowCount() != n + 10)
            fail("the journal window did not take the new events");
        FormJournal->closeForm();
        settle(Form1);
        destroyForms();
        QDir::setCurrent(QDir::tempPath());
    }
}

// The journal window and the summary opened in a console that reads its history on its own thread, as
// the console does from the main window's first painting: opened while the reading is at work (held by the
// bench past half the file, so that the moment is the same in every run), and opened once the reading has
// ended. Only the console's thread is counted: the reading's own thread never switches collection on.
void runReadingActions(const std::vector<int>& sizes)
{
    struct Opening
    {
        const char* name;
        const char* button;
        TForm* (*form)();
        QLabel* (*progress)();
        int (*rows)();
    };
    const Opening openings[] = {
        {"journal window", "Button14", [] { return static_cast<TForm*>(FormJournal); },
         [] { return static_cast<QLabel*>(FormJournal->ReadingLine); },
         [] { return FormJournal->model()->rowCount(); }},
        {"summary", "Button4", [] { return static_cast<TForm*>(Form8); },
         [] { return static_cast<QLabel*>(Form8->ReadingLine); }, [] { return Form8->StringGrid1->rowCount() - 1; }},
    };
    for (const int n : sizes) {
        QByteArray bytes;
        int deals = 0;
        if (n > 0) {
            const std::vector<JournalEvent> events = busyJournal(n);
            bytes = journalHeader() + journalLines(events);
            for (const JournalEvent& event : events)
                deals += dealOf(event).has_value() ? 1 : 0;
        }
        const std::string size = "/" + std::to_string(n);
        for (std::size_t o = 0; o < std::size(openings); ++o) {
            const Opening& opening = openings[o];
            const int expected = o == 0 ? n : deals;
            for (const bool whileReading : {true, false}) {
                if (whileReading && n == 0)
                    continue; // an empty journal is read at once

                QTemporaryDir dir;
                if (!dir.isValid() || !QDir::setCurrent(dir.path()))
                    fail("no temporary folder");
                consoleJournal().refresh(); // no journal here yet: the store forgets the last folder's
                writeData(10);
                writeFile(JournalFile, bytes);
                startConsole();
                settle(Form1);
                // The reading is held after the piece that passes half the file.
                QSemaphore handed;
                QSemaphore go;
                const qint64 half =
                    std::max<qint64>(1, (bytes.size() + 2 * JournalPieceBytes - 1) / (2 * JournalPieceBytes));
                qint64 pieces = 0;
                consoleJournal().afterPieceRead = [&] {
                    if (++pieces == half) {
                        handed.release();
                        (void)go.tryAcquire(1, 600000);
                    }
                };
                consoleJournal().readAhead();
                if (whileReading)
                    handed.acquire();
                else {
                    go.release();
                    consoleJournal().finishReadingAhead();
                }
                const std::string name = std::string(opening.name) + ", first opening, " +
                                         (whileReading ? "the reading at work" : "the journal read") + size;
                measure(
                    name.c_str(), [&] { pressNamed(Form1, opening.button); }, opening.form());
                if (whileReading) {
                    if (!opening.progress()->isVisible())
                        fail("the window opened while the journal was read shows no progress");
                    go.release();
                    consoleJournal().finishReadingAhead();
                    // Its own 100 ms step finds the reading ended and takes the rest: counted from the wait
                    // (no instructions while the process sleeps) until the window has every row.
                    measure((std::string(opening.name) + ", completing itself when the reading ends" + size).c_str(),
                            [&] {
                                QElapsedTimer waited;
                                waited.start();
                                while (opening.progress()->isVisible() && waited.elapsed() < 300000)
                                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                            },
                            opening.form());
                }
                if (opening.rows() != expected)
                    fail("the window did not take every event of the journal");
                consoleJournal().afterPieceRead = {};
                opening.form()->closeForm();
                settle(Form1);
                destroyForms();
                QDir::setCurrent(QDir::tempPath());
            }
        }
    }
}

// ---- the bare Qt dialog ------------------------------------------------------------------------

struct BareDialogs
{
    QDialog main;
    QDialog child;
    QPushButton* open;
    QPushButton* close;

    BareDialogs()
    {
        main.setWindowTitle(QStringLiteral("Qt"));
        auto* layout = new QVBoxLayout(&main);
        layout->addWidget(new QLabel(QStringLiteral("Продажа"), &main));
        open = new QPushButton(QStringLiteral("Открыть"), &main);
        layout->addWidget(open);
        child.setWindowTitle(QStringLiteral("Qt 2"));
        auto* childLayout = new QVBoxLayout(&child);
        childLayout->addWidget(new QLabel(QStringLiteral("Покупка"), &child));
        close = new QPushButton(QStringLiteral("Закрыть"), &child);
        childLayout->addWidget(close);
        QObject::connect(open, &QPushButton::clicked, &child, [this] {
            child.show();
            child.raise();
            child.activateWindow();
        });
        QObject::connect(close, &QPushButton::clicked, &child, [this] {
            child.hide();
            main.raise();
            main.activateWindow();
        });
    }
};

// ---- click to drawn on a real X server -----------------------------------------------------------

void runX(int repetitions)
{
    BareDialogs bare;
    bare.main.show();
    bare.main.activateWindow();
    settle(&bare.main);
    stabilize(&bare.main);
    press(bare.open);
    settle(&bare.child);
    stabilize(&bare.child);
    press(bare.close);
    settle(&bare.main);
    stabilize(&bare.main);

    writeData(999);
    const QByteArray file999 = orderFile(999);
    const QByteArray file1000 = orderFile(1000);
    startConsole();
    // Every window of the steps once, so that each repetition is a later opening.
    pressNamed(Form1, "BitBtn2");
    settle(Form5);
    stabilize(Form5);
    Form5->closeForm();
    settle(Form1);
    stabilize(Form1);

    for (int r = 0; r < repetitions; ++r) {
        measure(
            "bare: open a dialog", [&] { press(bare.open); }, &bare.child);
        measure(
            "bare: return to the first dialog", [&] { press(bare.close); }, &bare.main);
        bare.main.hide();
        Form1->bringToFront();
        settle(Form1);
        stabilize(Form1);

        // Booking the 1000th order: the file and the book hold 999 orders before each press.
        writeFile(ZakazFile, file999);
        Form1->FormActivate();
        pressNamed(Form1, "BitBtn2");
        settle(Form5);
        stabilize(Form5);
        preparePurchase();
        measure(
            "booking the 1000th order", [] { press(Form5->BitBtn1); }, Form1);

        measure(
            "opening the booked-orders window (1000 orders)", [] { pressNamed(Form1, "BitBtn4"); }, Form15);
        prepareOrder(1, 100 + r);
        measure(
            "completing an order (1000 orders)", [] { press(Form16->BitBtn1); }, Form15);
        measure(
            "return to the main window", [] { Form15->closeForm(); }, Form1);

        Form1->hide();
        bare.main.show();
        bare.main.raise();
        bare.main.activateWindow();
        settle(&bare.main);
        stabilize(&bare.main);
        Form1->show();
    }
    // The disk's floor: one file of 1000 orders replaced, and the two files a completion replaces.
    for (int r = 0; r < repetitions; ++r) {
        measure(
            "floor: QSaveFile zakaz",
            [&] {
                QSaveFile file(ZakazFile);
                if (!file.open(QIODevice::WriteOnly) || file.write(file1000) != file1000.size() || !file.commit())
                    fail("cannot write zakaz");
            },
            nullptr);
        measure(
            "floor: QSaveFile zakaz + cena",
            [&] {
                for (const QString& name : {ZakazFile, CenaFile}) {
                    const QByteArray& bytes = name == ZakazFile ? file1000 : tableBytes(exchange.worldPrices);
                    QSaveFile file(name);
                    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                        fail("cannot write a data file");
                }
            },
            nullptr);
    }
    destroyForms();
}

// Lets the window manager finish what it does with the windows (placing, unmapping frames).
void waitForWindowManager()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400) {
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void place(QWidget* window, int x, int y)
{
    window->move(x, y);
    waitForWindowManager();
}

void shoot(const QString& dir, const QString& name)
{
    waitForWindowManager();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!screen.save(dir + u'/' + name + QStringLiteral(".png")))
        fail("cannot save a screen image");
}

void runShots(const QString& dir)
{
    writeData(999);
    startConsole();
    place(Form1, 0, 0);
    shoot(dir, QStringLiteral("1-main-active"));
    pressNamed(Form1, "BitBtn4");
    settle(Form15);
    place(Form15, 300, 250);
    settle(Form15);
    shoot(dir, QStringLiteral("2-main-inactive-booked-active"));
    Form15->StringGrid1->selectRow(2);
    Form15->StringGrid1->setFocus();
    settle(Form15);
    shoot(dir, QStringLiteral("3-booked-focused-row"));
    prepareOrder(1, 500);
    place(Form16, 100, 100);
    settle(Form16);
    shoot(dir, QStringLiteral("4-order-looked-up"));
    Form16->closeForm();
    settle(Form15);
    Form15->closeForm();
    settle(Form1);
    shoot(dir, QStringLiteral("5-main-back"));
    destroyForms();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The offscreen platform says at every raise() that it cannot raise windows.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    setDecimalSeparator(u',');
    setErrorSink([](const QString& message, const QString& detail) {
        std::fprintf(stderr, "bench_actions: error shown: %s (%s)\n", message.toLocal8Bit().constData(),
                     detail.toLocal8Bit().constData());
        std::exit(1);
    });
    // The operator answers every question "Да", as he does when he means the action.
    setConfirmSink([](const QString&, const QString&) { return true; });
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("time");
    mode = what == u"ir" ? Mode::Instructions : what == u"x" ? Mode::X : what == u"shots" ? Mode::Shots : Mode::Time;
    PaintCounter counter;
    paintCounter = &counter;
    app.installEventFilter(&counter);

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        fail("no temporary folder");

    if (mode == Mode::Shots) {
        if (argc < 3)
            fail("shots needs a folder");
        runShots(QString::fromLocal8Bit(argv[2]));
    } else if (mode == Mode::X) {
        runX(argc > 2 ? std::atoi(argv[2]) : 11);
    } else if (what == u"journal") {
        const int history = argc > 2 ? std::atoi(argv[2]) : 0;
        const int crashed = argc > 3 ? std::atoi(argv[3]) : 0;
        const QByteArray bytes = journalHeader() + journalLines(busyJournal(history, crashed));
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        return 0;
    } else if (argc > 2 && QByteArrayView(argv[2]) == "journal") {
        runJournalActions(); // the journal window's rows alone
    } else if (argc > 2 && QByteArrayView(argv[2]) == "reading") {
        // The openings while the history is read, alone; further arguments are the journals' lengths.
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        runReadingActions(sizes.empty() ? std::vector<int>{0, 1000, 10000, 100000} : sizes);
    } else {
        // The first reading of the order file in the process, before anything else has run.
        writeData(1000);
        {
            Exchange book;
            measure(
                "loadOrders 1000, first in the process", [&] { loadOrders(book); }, nullptr);
        }
        runConsoleActions();
        runCoreActions();
        runJournalActions();
        runReadingActions({0, 1000, 10000, 100000});
    }
    QDir::setCurrent(QDir::tempPath());
    if (mode != Mode::Instructions)
        for (const auto& [name, samples] : times)
            std::printf("%s\t%.1f\n", name.c_str(), median(samples));
    return 0;
}
