// The public board in the console: the projector board following every action without ever taking the
// operator's focus, its pages at full size, and the network switch that starts and stops the server.
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/base/SettingsFile.h"
#include "core/exchange/Bids.h"
#include "core/exchange/OrderDesk.h"
#include "core/exchange/ResourceTables.h"
#include "core/journal/Journal.h"
#include "core/journal/PublicBoard.h"
#include "ui/board/BoardControl.h"
#include "ui/board/BoardSettings.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ProjectorBoard.h"
#include "ui/board/QrCode.h"
#include "ui/framework/TextWrap.h"
#include "ui/windows/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;
using namespace Qt::Literals::StringLiterals;

namespace {

// The boards as the journal tells them to a board that follows it (the network board's view).
QString journalBoards()
{
    PublicBoardTracker tracker;
    tracker.take(readJournal().events, 0);
    ResourceTable none;
    return describeBoards(tracker.snapshot(none, false, none, false, QDateTime::currentDateTime()).boards);
}

// The console's boards in memory.
QString memoryBoards()
{
    BoardsState boards;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        exchange.forEachBid(board, [&](const zayavka& z) { boards.bids[b].push_back(z); });
        boards.next[b] = exchange.nextBid(board);
    }
    return describeBoards(boards);
}

bool boardShows(Board board, const QString& text)
{
    for (int turn = 0; turn < FormBoard->pageCount(board); ++turn) {
        if (FormBoard->pageRows(board).join(u'\n').contains(text))
            return true;
        FormBoard->turnPages();
    }
    return false;
}

// Opens the board from the main window's "Табло" button and its "Показать табло".
bool showBoard()
{
    if (!openFromMainWindow("BoardButton", FormBoardControl))
        return false;
    click(FormBoardControl, "ShowButton");
    return QTest::qWaitFor([] { return FormBoard.created() && FormBoard->isVisible(); });
}

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// A stand-in for the network server: it writes its command line and process number into the data
// folder, then lives until its standard input ends, as the real one does. Each file appears whole
// (written under another name, then renamed), so the test never reads one half written.
QString standIn(const QString& folder, const QString& body)
{
    QString path = folder + QStringLiteral("/board-standin.sh");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

const QString Lives = QStringLiteral("echo \"$@\" > args.tmp && mv args.tmp standin.args\n"
                                     "echo $$ > pid.tmp && mv pid.tmp standin.pid\n"
                                     "exec cat > /dev/null");

} // namespace

class ProjectorBoardTest : public QObject
{
    Q_OBJECT
private slots:
    // Each case starts with no remembered choices and the real server's path.
    void init() { forgetSettings(); }
    void cleanup() { NetworkBoard::setProgram({}); }

    void followsEveryActionWithoutTakingTheFocus()
    {
        Program p;
        p.dir.writeSampleFiles();
        p.dir.writeLines(QStringLiteral("koef"), {QStringLiteral("0,1")});
        QVERIFY(showBoard());
        const auto operatorKeepsFocus = [] {
            settle();
            return QApplication::activeWindow() == FormBoardControl && !FormBoard->isActiveWindow();
        };
        QVERIFY(operatorKeepsFocus());
        QCOMPARE(FormBoard->pageRows(Board::Sell), QStringList());
        QCOMPARE(FormBoard->resourceCells(3), (QStringList{resourceName(3), u"30"_s, u"= 0"_s, u"300"_s}));

        // Posted on both boards.
        const QString albia = QStringLiteral("Альбия");
        const QString boreya = QStringLiteral("Борея");
        postBid(exchange, Board::Sell, bid(albia, resourceName(4), 5, 50));
        postBid(exchange, Board::Sell, bid(albia, resourceName(5), 7, 70.5));
        postBid(exchange, Board::Buy, bid(boreya, resourceName(6), 3, 33));
        QTRY_VERIFY(
            boardShows(Board::Sell, QStringLiteral("2 | 10:00:00 | Альбия | %1 | 7 | 70,5").arg(resourceName(5))));
        QVERIFY(boardShows(Board::Buy, boreya));
        QCOMPARE(journalBoards(), memoryBoards());
        QCOMPARE(describeBoards(FormBoard->shown().boards), memoryBoards());
        QVERIFY(operatorKeepsFocus());

        // Withdrawn, then taken up: off the board, and the take-up on the ticker.
        withdrawBid(exchange, Board::Sell, 1);
        QTRY_COMPARE(FormBoard->shown().boards.bids[0].size(), std::size_t(1));
        takeUpBid(exchange, Board::Buy, 1, albia);
        QTRY_VERIFY(
            FormBoard->tickerText().contains(QStringLiteral("Альбия → Борея: %1, 3 за 33").arg(resourceName(6))));
        QVERIFY(FormBoard->shown().boards.bids[1].empty());
        QCOMPARE(journalBoards(), memoryBoards());
        QVERIFY(operatorKeepsFocus());

        // An order completed: the world price moves up from its first value, and the deal shows.
        zak order;
        order.time = QStringLiteral("10:05:00");
        order.state = boreya;
        order.operation = purchaseOperation(3);
        order.quantity = 10;
        order.price = 300;
        order.paymentOrder = QStringLiteral("ПП-555");
        bookOrder(exchange, order);
        completeOrder(exchange, 1); // 30 · (1 + 10 · 0,1)
        QTRY_COMPARE(FormBoard->resourceCells(3), (QStringList{resourceName(3), u"60"_s, u"▲ 30"_s, u"300"_s}));
        QVERIFY(FormBoard->tickerText().contains(QStringLiteral("Биржа → Борея")));
        QVERIFY(!publicBoardJson(FormBoard->shown()).contains("ПП-555"));
        QVERIFY(operatorKeepsFocus());
        QVERIFY(p.errors.messages.isEmpty());

        // Its own button takes it away; the operator's window stays active.
        click(FormBoard, "CloseButton");
        QVERIFY(!FormBoard->isVisible());
        QVERIFY(operatorKeepsFocus());
    }

    // Every figure of the prices' panel is the console's own number text: a move reads as the two prices
    // read, never as what their binary fractions leave (120 to 119,4 is 0,6, not 0,599999999999994).
    void numberTextsAsTheConsoleWritesThem_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("start"); // in "cena" when the game starts
        QTest::addColumn<double>("price");  // put in by the price editor
        QTest::addColumn<QStringList>("figures");
        QTest::newRow("down") << QChar(u',') << u"120"_s << 119.4 << QStringList{u"119,4"_s, u"▼ 0,6"_s, u"300"_s};
        QTest::newRow("down, a point separator")
            << QChar(u'.') << u"120"_s << 119.4 << QStringList{u"119.4"_s, u"▼ 0.6"_s, u"300"_s};
        QTest::newRow("up") << QChar(u',') << u"90"_s << 93.6 << QStringList{u"93,6"_s, u"▲ 3,6"_s, u"300"_s};
        QTest::newRow("the start's decimals")
            << QChar(u',') << u"1,15"_s << 1.1 << QStringList{u"1,1"_s, u"▼ 0,05"_s, u"300"_s};
    }
    void numberTextsAsTheConsoleWritesThem()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, start);
        QFETCH(double, price);
        QFETCH(QStringList, figures);
        Program p(separator);
        p.dir.writeSampleFiles();
        QStringList prices;
        for (int r = 1; r <= ResourceCount; ++r)
            prices << (r == 3 ? start : QString::number(10 * r));
        p.dir.writeLines(u"cena"_s, prices);
        QVERIFY(showBoard());
        loadResourceTable(exchange, TableKind::WorldPrices);
        ResourceTable edited = exchange.worldPrices;
        edited[3] = price;
        replaceResourceTable(exchange, TableKind::WorldPrices, edited);
        QTRY_COMPARE(FormBoard->resourceCells(3), QStringList{resourceName(3)} + figures);
        QCOMPARE(FormBoard->resourceCells(4), (QStringList{resourceName(4), u"40"_s, u"= 0"_s, u"400"_s}));
        QVERIFY(p.errors.messages.isEmpty());
    }

    // A name too long for its column wraps at its spaces, or inside a word longer than the column; the
    // lines run together are the name.
    void wrappedLinesKeepTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::newRow("fits") << u"Борея"_s << 200 << 1;
        QTest::newRow("between words") << u"Королевство Эльфийских Островов и Прибрежных Земель"_s << 200 << 3;
        QTest::newRow("inside a long word") << u"Великоаргентинскаяфедерацияостровов"_s << 120 << 3;
    }
    void wrappedLinesKeepTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(20);
        const QStringList wrapped = wrappedLines(text, font, width);
        QVERIFY2(wrapped.size() >= lines, qPrintable(wrapped.join(u'|')));
        QCOMPARE(wrapped.join(QString()), text);
        const QFontMetrics metrics(font);
        for (const QString& line : wrapped)
            QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
    }

    // A page holds as many lines as fit: bids whose names wrap take the room of their lines, and the
    // board shows them over more pages; none is left out.
    void wrappedNamesTakeTheirLinesOnThePage()
    {
        Program p;
        p.dir.writeSampleFiles();
        FormBoard->resize(1280, 720);
        FormBoard->show();
        const int perPage = FormBoard->rowsPerPage();
        const QString longName = u"Королевство Эльфийских Островов и Прибрежных Земель Северного Моря"_s;
        for (int n = 1; n <= perPage; ++n) {
            postBid(exchange, Board::Sell, bid(longName, u"Жилье"_s, n, 10));
            postBid(exchange, Board::Buy, bid(u"Борея"_s, u"Жилье"_s, n, 10));
        }
        FormBoard->follow();
        QCOMPARE(FormBoard->pageCount(Board::Buy), 1);
        QCOMPARE(FormBoard->pageRows(Board::Buy).size(), perPage);
        QVERIFY(FormBoard->pageCount(Board::Sell) > 1);
        int seen = 0;
        for (int turn = 0; turn < FormBoard->pageCount(Board::Sell); ++turn) {
            const QStringList rows = FormBoard->pageRows(Board::Sell);
            QVERIFY(rows.size() < perPage);
            for (const QString& row : rows)
                QVERIFY(row.contains(longName));
            seen += static_cast<int>(rows.size());
            FormBoard->turnPages();
        }
        QCOMPARE(seen, perPage);
        FormBoard->hide();
    }

    // The ticker moves as a picture: its text is laid out once for each new text, not at every step.
    void theTickerIsLaidOutOncePerText()
    {
        Program p;
        p.dir.writeSampleFiles();
        FormBoard->resize(1280, 720);
        FormBoard->show();
        takeUpBid(exchange, Board::Sell, postBid(exchange, Board::Sell, bid(u"Альбия"_s, resourceName(2), 3, 30)),
                  u"Борея"_s);
        QTRY_VERIFY(FormBoard->tickerText().contains(u"Альбия → Борея"_s));
        QTRY_VERIFY(FormBoard->tickerLayouts() > 0);
        const int layouts = FormBoard->tickerLayouts();
        QTest::qWait(400); // ten steps
        QCOMPARE(FormBoard->tickerLayouts(), layouts);
        takeUpBid(exchange, Board::Buy, postBid(exchange, Board::Buy, bid(u"Борея"_s, resourceName(2), 4, 40)),
                  u"Альбия"_s);
        QTRY_COMPARE(FormBoard->tickerLayouts(), layouts + 1);
        FormBoard->hide();
    }

    // 200 bids a board fit at 1920×1080 in rows readable from the back of a room, on pages that turn.
    void twoHundredBidsWithoutScrolling()
    {
        Program p;
        p.dir.writeSampleFiles();
        for (int n = 1; n <= BidSlots; ++n) {
            exchange.sellBids[n] = bid(QStringLiteral("Альбия"), resourceName(1 + n % ResourceCount), n, n);
            exchange.sellBids[n].number = n;
            exchange.buyBids[n] = exchange.sellBids[n];
        }
        exchange.nextSellBid = exchange.nextBuyBid = BidSlots + 1;
        FormBoard->resize(1920, 1080);
        FormBoard->show();
        FormBoard->follow();
        QVERIFY(1080 / (FormBoard->rowsPerPage() + 3) >= 30);
        for (Board board : {Board::Sell, Board::Buy}) {
            QSet<QString> seen;
            QCOMPARE(FormBoard->page(board), 0);
            for (int turn = 0; turn < FormBoard->pageCount(board); ++turn) {
                const QStringList rows = FormBoard->pageRows(board);
                QVERIFY(rows.size() <= FormBoard->rowsPerPage());
                for (const QString& row : rows)
                    seen.insert(row);
                FormBoard->turnPages();
            }
            QCOMPARE(seen.size(), BidSlots);
            QCOMPARE(FormBoard->page(board), 0); // round to the first page again
        }
    }

    // A board's number, time, quantity and price columns are as wide as their widest text, whatever the
    // window's width (a projector of 1280×720 included); the names share what is left, and a board too
    // narrow for that still gives every column its part of the width.
    void columnsFitTheirTexts()
    {
        QFont cells(u"DejaVu Sans"_s);
        cells.setPixelSize(16);
        QFont titles = cells;
        titles.setBold(true);
        const QStringList names{u"№"_s, u"Время"_s, u"Государство"_s, u"Тип ресурса"_s, u"Кол-во"_s, u"Цена"_s};
        const std::vector<QStringList> rows{
            {u"1"_s, u"14:05:12"_s, u"Республика Северная Альбия"_s, u"Здания и оборудование"_s, u"10"_s, u"2400"_s},
            {u"200"_s, u"9:00:00"_s, u"Борея"_s, u"Жилье"_s, u"12345"_s, u"1234567,5"_s}};
        const QFontMetrics cellMetrics(cells);
        const QFontMetrics titleMetrics(titles);
        for (const int width : {454, 640}) {
            const std::array<int, 6> widths = bidColumnWidths(width, titles, cells, names, rows);
            QCOMPARE(std::accumulate(widths.begin(), widths.end(), 0), width);
            for (const int c : {0, 1, 4, 5}) {
                int widest = titleMetrics.horizontalAdvance(names[c]);
                for (const QStringList& row : rows)
                    widest = std::max(widest, cellMetrics.horizontalAdvance(row[c]));
                QVERIFY2(widths[std::size_t(c)] >= widest, qPrintable(u"%1 at %2"_s.arg(names[c]).arg(width)));
            }
            QVERIFY(widths[2] + widths[3] >= width / 3 && widths[3] >= widths[2]);
        }
        const std::array<int, 6> narrow = bidColumnWidths(150, titles, cells, names, rows);
        QCOMPARE(std::accumulate(narrow.begin(), narrow.end(), 0), 150);
        QVERIFY(std::all_of(narrow.begin(), narrow.end(), [](int w) { return w > 0; }));
    }

    void networkSwitch_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("page");
        QTest::newRow("one address") << "127.0.0.1"
                                     << "http://127.0.0.1:18765/";
        QTest::newRow("every address") << "0.0.0.0"
                                       << "";
    }
    void networkSwitch()
    {
        QFETCH(QString, address);
        QFETCH(QString, page);
        Program p;
        p.dir.writeSampleFiles();
        NetworkBoard::setProgram(standIn(p.dir.path(), Lives));
        QVERIFY(openFromMainWindow("BoardButton", FormBoardControl));
        auto* toggle = control<QCheckBox>(FormBoardControl, "NetworkSwitch");
        QVERIFY(!toggle->isChecked()); // off until the operator turns it on
        type(FormBoardControl, "AddressEdit", address);
        type(FormBoardControl, "PortEdit", QStringLiteral("18765"));
        click(FormBoardControl, "NetworkSwitch");
        QVERIFY(toggle->isChecked());
        QTRY_VERIFY(QFile::exists(p.dir.path() + QStringLiteral("/standin.pid")));
        QFile args(p.dir.path() + QStringLiteral("/standin.args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).trimmed(),
                 QStringLiteral("%1 --listen %2:18765 --parent-pipe").arg(QDir::currentPath(), address));
        QFile pidFile(p.dir.path() + QStringLiteral("/standin.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(processAlive(pid));

        const QString shown = control<QLabel>(FormBoardControl, "PageAddress")->text();
        if (!page.isEmpty())
            QCOMPARE(shown, page);
        QVERIFY(shown.startsWith(QStringLiteral("http://")));
        QVERIFY(!shown.contains(QStringLiteral("0.0.0.0")));
        QCOMPARE(FormBoardControl->PageCode->text(), shown);
        QVERIFY(!qrImage(shown).isNull());

        const BoardSettings remembered = loadBoardSettings();
        QVERIFY(remembered.network);
        QCOMPARE(remembered.address, address);
        QCOMPARE(remembered.port, 18765);

        // The console ends: so does the server, and the console did not wait for it to start.
        destroyForms();
        QTRY_VERIFY(!processAlive(pid));
        QVERIFY(p.errors.messages.isEmpty());
        createForms();
    }

    void serverFailureSaidOnce_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("said");
        QTest::newRow("port taken") << "echo 'готовлюсь' >&2\necho 'порт 18765 занят' >&2\nexit 3"
                                    << "сервер завершился с кодом 3: порт 18765 занят";
        QTest::newRow("crash") << "kill -SEGV $$"
                               << "сервер аварийно завершился";
        // The address line a listening server writes says nothing of why it stopped.
        QTest::newRow("crash after listening") << "echo 'http://127.0.0.1:18765/' >&2\nsleep 0.2\nkill -SEGV $$"
                                               << "сервер аварийно завершился";
        QTest::newRow("no program") << ""
                                    << "не запускается";
    }
    void serverFailureSaidOnce()
    {
        QFETCH(QString, body);
        QFETCH(QString, said);
        Program p;
        p.dir.writeSampleFiles();
        NetworkBoard::setProgram(body.isEmpty() ? p.dir.path() + QStringLiteral("/missing-board")
                                                : standIn(p.dir.path(), body));
        QVERIFY(showBoard());
        type(FormBoardControl, "AddressEdit", QStringLiteral("127.0.0.1"));
        click(FormBoardControl, "NetworkSwitch");
        QTRY_COMPARE(p.errors.messages.size(), 1);
        QVERIFY2(p.errors.messages[0].contains(said), qPrintable(p.errors.messages[0]));
        QVERIFY2(!p.errors.messages[0].contains(QStringLiteral("http://")), qPrintable(p.errors.messages[0]));
        QTest::qWait(300);
        QCOMPARE(p.errors.messages.size(), 1);
        QVERIFY(!control<QCheckBox>(FormBoardControl, "NetworkSwitch")->isChecked());
        QVERIFY(control<QLabel>(FormBoardControl, "StatusLabel")->text().contains(said));
        QVERIFY(control<QLabel>(FormBoardControl, "PageAddress")->text().isEmpty());
        // Nothing else changes: the projector board goes on following the console.
        QVERIFY(FormBoard->isVisible());
        postBid(exchange, Board::Sell, bid(QStringLiteral("Альбия"), resourceName(1), 1, 1));
        QTRY_COMPARE(FormBoard->shown().boards.bids[0].size(), std::size_t(1));
    }

    void wrongFieldsStartNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("address") << "зал"
                                 << "8080"
                                 << "Адрес табло «зал» — не IP-адрес";
        QTest::newRow("port too large") << "0.0.0.0"
                                        << "70000"
                                        << "Порт табло «70000» — не число от 1 до 65535";
        QTest::newRow("port text") << "0.0.0.0"
                                   << "порт"
                                   << "Порт табло «порт» — не число от 1 до 65535";
    }
    void wrongFieldsStartNothing()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, message);
        Program p;
        p.dir.writeSampleFiles();
        NetworkBoard::setProgram(standIn(p.dir.path(), Lives));
        QVERIFY(openFromMainWindow("BoardButton", FormBoardControl));
        type(FormBoardControl, "AddressEdit", address);
        type(FormBoardControl, "PortEdit", port);
        click(FormBoardControl, "NetworkSwitch");
        QCOMPARE(p.errors.take(), QStringList{message});
        QVERIFY(!networkBoard().running());
        QVERIFY(!control<QCheckBox>(FormBoardControl, "NetworkSwitch")->isChecked());
        QVERIFY(!loadBoardSettings().network);
    }

    // A phone reads the address from the code the console draws.
    void qrCodeReadsAsTheAddress()
    {
        const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbar.isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        DataDir dir;
        const QString url = QStringLiteral("http://192.168.17.5:8080/");
        const QImage code = qrImage(url);
        QVERIFY(!code.isNull());
        QVERIFY(code.scaled(code.size() * 8).save(dir.path() + QStringLiteral("/code.png")));
        QProcess reader;
        reader.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), dir.path() + QStringLiteral("/code.png")});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), url);
    }

    // The choices are keys of the console's settings file, beside the window places.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // screen|network|address|port
        QTest::newRow("none") << QByteArray() << "|off|0.0.0.0|8080";
        QTest::newRow("all") << QByteArray("Form7.place=10 20 300 200\nboard.screen=HDMI-1\nboard.network=on\n"
                                           "board.address=10.0.0.2\nboard.port=9000\n")
                             << "HDMI-1|on|10.0.0.2|9000";
        QTest::newRow("port out of range") << QByteArray("board.network=on\nboard.port=99999\n") << "|on|0.0.0.0|8080";
        QTest::newRow("other keys and noise")
            << QByteArray("screen=HDMI-1\nnetwork=on\n=x\nboard.network\nboard.port=12ab\nboard.address=\n")
            << "|off|0.0.0.0|8080";
        QTest::newRow("oversized") << QByteArray("board.network=on\n" + QByteArray(100000, '#')) << "|off|0.0.0.0|8080";
    }
    void settingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = consoleSettings().path();
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        consoleSettings().load();
        const auto describe = [](const BoardSettings& s) {
            return QStringList({s.screen, s.network ? u"on"_s : u"off"_s, s.address, QString::number(s.port)})
                .join(u'|');
        };
        QCOMPARE(describe(loadBoardSettings()), expected);
        // What is saved reads back the same from the file, and the file's other settings stay.
        saveBoardSettings(loadBoardSettings());
        consoleSettings().load();
        QCOMPARE(describe(loadBoardSettings()), expected);
        if (content.contains("Form7.place"))
            QCOMPARE(consoleSettings().value(u"Form7.place"_s), u"10 20 300 200"_s);
        forgetSettings();
    }

    // The choices made in the window are there at the next start.
    void choicesRemembered()
    {
        {
            Program p;
            p.dir.writeSampleFiles();
            QVERIFY(openFromMainWindow("BoardButton", FormBoardControl));
            type(FormBoardControl, "AddressEdit", QStringLiteral("127.0.0.1"));
            type(FormBoardControl, "PortEdit", QStringLiteral("18766"));
            click(FormBoardControl, "ShowButton");
            QTRY_VERIFY(FormBoard.created() && FormBoard->isVisible());
        }
        SettingsFile file(consoleSettings().path());
        file.load();
        QCOMPARE(file.value(u"board.address"_s), u"127.0.0.1"_s);
        QCOMPARE(file.value(u"board.port"_s), u"18766"_s);
        QCOMPARE(file.value(u"board.network"_s), u"off"_s);
        QCOMPARE(file.value(u"board.screen"_s), QGuiApplication::primaryScreen()->name());
        Program again;
        QVERIFY(openFromMainWindow("BoardButton", FormBoardControl));
        QCOMPARE(control<QLineEdit>(FormBoardControl, "AddressEdit")->text(), u"127.0.0.1"_s);
        QCOMPARE(control<QLineEdit>(FormBoardControl, "PortEdit")->text(), u"18766"_s);
    }

private:
    static void forgetSettings()
    {
        QFile::remove(consoleSettings().path());
        consoleSettings().load();
    }
};

QTEST_MAIN(ProjectorBoardTest)
#include "tst_projectorboard.moc"
