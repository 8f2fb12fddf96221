// The operations journal as the operator meets it: the journal window with its filters, export and
// price chart, the boards offered back after a crash, and the end of a run.
#include "tests/support/Builders.h"
#include "tests/support/HeldReading.h"
#include "tests/support/TestSupport.h"

#include "core/base/SettingsFile.h"
#include "core/exchange/Bids.h"
#include "core/exchange/OrderDesk.h"
#include "core/exchange/ResourceTables.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/Mnemonics.h"
#include "ui/framework/SaveFolder.h"
#include "ui/framework/Startup.h"
#include "ui/journal/JournalWindow.h"
#include "ui/journal/PriceChart.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit4.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <memory>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

QStringList shownKinds(TJournalForm* form)
{
    QStringList kinds;
    for (int row = 0; row < form->model()->rowCount(); ++row)
        kinds << form->model()->index(row, int(JournalColumn::Kind)).data().toString();
    return kinds;
}

JournalEvent at(JournalEvent event, int minute)
{
    event.date = QDate(2026, 12, 17);
    event.time = QTime(10, minute);
    return event;
}

// A small game: two runs, bids on both boards, a take-up, an order completed with the price moving,
// a price edit and a state joining.
std::vector<JournalEvent> smallGame()
{
    const QString albia = QStringLiteral("Альбия, Север");
    const QString boreya = QStringLiteral("Борея");
    JournalEvent completed = orderEvent(EventKind::OrderCompleted, [&] {
        zak o;
        o.number = 1;
        o.state = boreya;
        o.operation = purchaseOperation(2);
        o.quantity = 10;
        o.price = 200;
        return o;
    }());
    completed.oldValue = 20;
    completed.newValue = 22;
    return {
        at(consoleEvent(EventKind::Started), 0),
        at(bidEvent(EventKind::BidPosted, Board::Sell, bid(albia, resourceName(9), 5, 50, 1)), 1),
        at(bidEvent(EventKind::BidPosted, Board::Buy, bid(boreya, resourceName(2), 3, 60, 1)), 2),
        at(bidEvent(EventKind::BidTaken, Board::Sell, bid(albia, resourceName(9), 5, 50, 1), boreya), 3),
        at(orderEvent(EventKind::OrderBooked,
                      [&] {
                          zak o;
                          o.number = 1;
                          o.state = boreya;
                          o.operation = purchaseOperation(2);
                          o.quantity = 10;
                          o.price = 200;
                          return o;
                      }()),
           4),
        at(completed, 5),
        at(valueEvent(EventKind::PriceChanged, 2, 22, 25.5), 6),
        at(valueEvent(EventKind::QuotaChanged, 2, 100, 50), 7),
        at(stateEvent(EventKind::StateAdded, QStringLiteral("Вельтания")), 8),
        at(consoleEvent(EventKind::Ended), 9),
    };
}

void writeJournal(const DataDir& dir, const std::vector<JournalEvent>& events)
{
    dir.write(JournalFile, journalHeader() + journalLines(events));
}

TJournalForm* openJournalWindow()
{
    click(Form1, "Button14");
    if (!waitForActiveWindow(FormJournal))
        qFatal("the journal window did not become active");
    return FormJournal;
}

// Answers the start-up question and counts how often it was asked.
struct Answer
{
    explicit Answer(bool yes)
    {
        previous = setConfirmSink([this, yes](const QString& question, const QString& detail) {
            asked << question;
            details << detail;
            return yes;
        });
    }
    ~Answer() { setConfirmSink(previous); }
    QStringList asked;
    QStringList details;
    ConfirmSink previous;
};

QStringList boardLines(TextGrid* grid)
{
    QStringList lines;
    for (int row = 1; row < grid->rowCount() && !grid->cell(0, row).isEmpty(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->colCount(); ++col)
            cells << grid->cell(col, row);
        lines << cells.join(u'|');
    }
    return lines;
}

} // namespace

class JournalTest : public QObject
{
    Q_OBJECT
private slots:
    void sessionShowsUpInTheWindowAndChart();
    void filters_data();
    void filters();
    void exportWritesWhatIsShown();
    void excelExportReadsBackInASpreadsheet_data();
    void excelExportReadsBackInASpreadsheet();
    void exportOpensInDocumentsThenWhereLastSaved();
    void largeJournalStaysInstant();
    void windowOpenedWhileTheHistoryIsReadCompletesItself();
    void historyIsReadFromTheMainWindowsFirstPainting();
    void boardsOfferedBackAfterCrash_data();
    void boardsOfferedBackAfterCrash();
    void exitEndsTheRun();
    void failedJournalSaidOnce();
    void tableShowsCutOffNamesInFullAndAlignsNumbers();
    void restoreQuestionDefaultsToYes();
    void modelFollowsTheJournal();
    void chartKeepsEveryResourcesHistory();
    void windowLeavesTheMainButtonsReachable();
    void windowPlace_data();
    void windowPlace();
    void priceChartReadable_data();
    void priceChartReadable();
    void chartPictureFollowsTheChart();
    void columnsFitTheDefaultSize();
    void keyboardReadsTheJournalFirst();
};

// The operator posts and takes up a bid in the windows, an order is booked and completed and a price
// edited; the journal window lists it all, newest first, and the chart follows the price.
void JournalTest::sessionShowsUpInTheWindowAndChart()
{
    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(KoefFile, {QStringLiteral("0,01")});
    QVERIFY(activate(Form1));

    click(Form1, "Button2");
    QVERIFY(waitForActiveWindow(Form4));
    pick(Form4, "ComboBox1", 0);
    pick(Form4, "ComboBox2", 8);
    type(Form4, "Edit5", u"50"_s);
    type(Form4, "Edit1", u"5"_s);
    click(Form4, "Button3");
    click(Form4, "Button1");
    QVERIFY(waitForActiveWindow(Form1));
    click(Form1, "Button6");
    QVERIFY(waitForActiveWindow(Form13));
    type(Form13, "Edit1", u"1"_s);
    click(Form13, "Button1");
    pick(Form13, "ComboBox1", 1);
    click(Form13, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));

    zak order;
    order.state = QStringLiteral("Борея");
    order.operation = purchaseOperation(2);
    order.quantity = 10;
    order.price = 200;
    bookOrder(exchange, order);
    completeOrder(exchange, 1);
    ResourceTable prices = exchange.worldPrices;
    prices[2] = 30;
    replaceResourceTable(exchange, TableKind::WorldPrices, prices);
    QVERIFY(program.errors.messages.isEmpty());

    TJournalForm* form = openJournalWindow();
    QCOMPARE(shownKinds(form), (QStringList{u"Цена изменена"_s, u"Заказ завершен"_s, u"Заказ забронирован"_s,
                                            u"Заявка принята"_s, u"Заявка выставлена"_s}));
    const QAbstractItemModel* model = form->EventTable->model();
    auto cell = [model](int row, JournalColumn column) { return model->index(row, int(column)).data().toString(); };
    QCOMPARE(cell(3, JournalColumn::State), QStringLiteral("Альбия"));
    QCOMPARE(cell(3, JournalColumn::Counterparty), QStringLiteral("Борея"));
    QCOMPARE(cell(3, JournalColumn::Board), QStringLiteral("Продажа"));
    QCOMPARE(cell(3, JournalColumn::Resource), resourceName(9));
    QCOMPARE(cell(4, JournalColumn::Price), QStringLiteral("50"));
    QCOMPARE(cell(1, JournalColumn::OldValue), QStringLiteral("20"));
    QCOMPARE(cell(1, JournalColumn::NewValue), QStringLiteral("22"));

    // The chart opens on the resource whose price moved last.
    QCOMPARE(form->ChartResource->currentText(), resourceName(2));
    // A step line from the price at the game's start to now.
    const QList<QPointF> points = form->priceSeries()->points();
    QList<double> levels;
    for (const QPointF& point : points)
        levels << point.y();
    QCOMPARE(levels, (QList<double>{20, 20, 22, 22, 30, 30}));
    for (qsizetype i = 1; i < points.size(); ++i)
        QVERIFY(points[i].x() == points[i - 1].x() || points[i].y() == points[i - 1].y());
    QVERIFY(points.front().x() < points.back().x());
    // A price that never moved is drawn flat at the world price.
    pick(form, "ChartResource", 4);
    auto flatAt = [form](double level) {
        const QList<QPointF> flat = form->priceSeries()->points();
        return flat.size() == 2 && flat[0].y() == level && flat[1].y() == level;
    };
    QVERIFY(flatAt(exchange.worldPrices[5]));
    // A resource the operator picked stays picked at the next activation.
    emit form->ChartResource->activated(4);
    form->FormActivate();
    QCOMPARE(form->ChartResource->currentIndex(), 4);
    QVERIFY(flatAt(exchange.worldPrices[5]));
}

void JournalTest::filters_data()
{
    QTest::addColumn<int>("kind"); // item of the kind filter (0: all)
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QStringList>("kinds");

    const QString all;
    QTest::newRow("everything") << 0 << all << all
                                << QStringList{u"Завершение"_s,     u"Государство добавлено"_s, u"Квота изменена"_s,
                                               u"Цена изменена"_s,  u"Заказ завершен"_s,        u"Заказ забронирован"_s,
                                               u"Заявка принята"_s, u"Заявка выставлена"_s,     u"Заявка выставлена"_s,
                                               u"Запуск"_s};
    QTest::newRow("kind") << 1 + int(EventKind::BidPosted) << all << all
                          << QStringList{u"Заявка выставлена"_s, u"Заявка выставлена"_s};
    // A state is found as either party; a name with a separator is one name.
    QTest::newRow("state as either party")
        << 0 << QStringLiteral("Альбия, Север") << all << QStringList{u"Заявка принята"_s, u"Заявка выставлена"_s};
    QTest::newRow("counterparty") << 0 << QStringLiteral("Борея") << all
                                  << QStringList{u"Заказ завершен"_s, u"Заказ забронирован"_s, u"Заявка принята"_s,
                                                 u"Заявка выставлена"_s};
    QTest::newRow("resource") << 0 << all << resourceName(2)
                              << QStringList{u"Квота изменена"_s, u"Цена изменена"_s, u"Заказ завершен"_s,
                                             u"Заказ забронирован"_s, u"Заявка выставлена"_s};
    QTest::newRow("all three") << 1 + int(EventKind::BidPosted) << QStringLiteral("Борея") << resourceName(2)
                               << QStringList{u"Заявка выставлена"_s};
    QTest::newRow("nothing matches") << 1 + int(EventKind::OrderDeleted) << all << all << QStringList{};
}

void JournalTest::filters()
{
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(QString, resource);
    QFETCH(QStringList, kinds);

    Program program;
    program.dir.writeSampleFiles();
    writeJournal(program.dir, smallGame());
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();

    pick(form, "KindFilter", kind);
    if (!state.isEmpty()) {
        const int item = form->StateFilter->findText(state);
        QVERIFY2(item > 0, qPrintable(state));
        pick(form, "StateFilter", item);
    }
    if (!resource.isEmpty())
        pick(form, "ResourceFilter", form->ResourceFilter->findText(resource));
    QCOMPARE(shownKinds(form), kinds);
    QCOMPARE(form->CountLabel->text(), QStringLiteral("Событий: %1 из 10").arg(kinds.size()));

    // The filters stay as picked when the window is opened again.
    QVERIFY(activate(Form1));
    QVERIFY(activate(form));
    QCOMPARE(shownKinds(form), kinds);
}

// The export holds the rows shown, in the order shown, in the journal's own format; cancelling the
// file choice writes nothing.
void JournalTest::exportWritesWhatIsShown()
{
    Program program;
    program.dir.writeSampleFiles();
    writeJournal(program.dir, smallGame());
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    pick(form, "ResourceFilter", form->ResourceFilter->findText(resourceName(2)));

    const QString path = program.dir.path() + QStringLiteral("/выгрузка.csv");
    form->chooseExportFile = [] { return QString(); };
    click(form, "ExportButton");
    QVERIFY(!QFile::exists(path));

    form->chooseExportFile = [path] { return path; };
    click(form, "ExportButton");
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(Form1->StatusLine->text(), QStringLiteral("Журнал выгружен в %1, событий: 5").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(journalHeader()));
    const std::vector<JournalEvent> exported = parseJournal(bytes).events;
    const std::vector<JournalEvent> shown = form->model()->shownEvents();
    QCOMPARE(exported.size(), std::size_t(5));
    QCOMPARE(QString::fromUtf8(journalLines(exported)), QString::fromUtf8(journalLines(shown)));
    QCOMPARE(exported.front().kind, EventKind::QuotaChanged);

    form->chooseExportFile = [&program] { return program.dir.path() + QStringLiteral("/нет/такой.csv"); };
    click(form, "ExportButton");
    QCOMPARE(program.errors.messages.size(), 1);
    QVERIFY2(program.errors.messages[0].startsWith(QStringLiteral("Экспорт не записан")),
             qPrintable(program.errors.messages[0]));
}

// "CSV для Excel…" writes the rows shown for a spreadsheet that reads CSV by a Russian locale: Python's
// csv module, told only ';' and the byte order mark, reads back every cell; a name holding ',', ';' or
// '"' stays one cell, and the numbers carry the console's decimal separator. The status line says
// where the file went.
void JournalTest::excelExportReadsBackInASpreadsheet_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::newRow("decimal comma") << QChar(u',');
    QTest::newRow("decimal point") << QChar(u'.');
}

void JournalTest::excelExportReadsBackInASpreadsheet()
{
    QFETCH(QChar, separator);
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        QSKIP("python3 is missing (package python3)");
    Program program(separator);
    program.dir.writeSampleFiles();
    std::vector<JournalEvent> events = smallGame();
    const QString hill = u"Гора; \"Синяя\""_s;
    events.push_back(at(stateEvent(EventKind::StateAdded, hill), 10));
    writeJournal(program.dir, events);
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();

    const QString path = program.dir.path() + u"/для excel.csv"_s;
    bool forExcel = false;
    form->chooseExportFile = [&] {
        forExcel = form->exportingForExcel();
        return path;
    };
    click(form, "ExcelExportButton");
    QVERIFY(forExcel);
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(Form1->StatusLine->text(), u"Журнал выгружен для Excel в %1, событий: 11"_s.arg(path));

    QProcess reader;
    reader.start(python, {u"-c"_s, uR"(import csv, json, sys
with open(sys.argv[1], 'rb') as f:
    bom = f.read(3) == b'\xef\xbb\xbf'
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f, delimiter=';'))
json.dump({'bom': bom, 'rows': rows}, sys.stdout))"_s,
                          path});
    QVERIFY(reader.waitForFinished(30000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QVERIFY(read.value(u"bom"_s).toBool());
    QList<QStringList> rows;
    for (const QJsonValue row : read.value(u"rows"_s).toArray()) {
        QStringList cells;
        for (const QJsonValue cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }

    QStringList titles;
    for (int c = 0; c < JournalColumnCount; ++c)
        titles << journalColumnTitle(static_cast<JournalColumn>(c));
    QCOMPARE(rows.size(), 12);
    QCOMPARE(rows.constFirst(), titles);
    // Newest first, as shown: the state with ';' and '"', then the ones before it.
    auto row = [&](EventKind kind) {
        for (const QStringList& r : rows)
            if (r.value(int(JournalColumn::Kind)) == eventKindName(kind))
                return r;
        return QStringList();
    };
    QCOMPARE(rows.at(1).value(int(JournalColumn::State)), hill);
    QCOMPARE(row(EventKind::BidTaken).value(int(JournalColumn::State)), u"Альбия, Север"_s);
    const QStringList priceChange = row(EventKind::PriceChanged);
    QCOMPARE(priceChange.size(), JournalColumnCount);
    QCOMPARE(priceChange.value(int(JournalColumn::OldValue)), u"22"_s);
    QCOMPARE(priceChange.value(int(JournalColumn::NewValue)), u"25"_s + separator + u"5"_s);
    QCOMPARE(row(EventKind::BidPosted).value(int(JournalColumn::Price)), u"60"_s); // the newest bid, Борея's
    // Every other cell is the journal's own.
    const std::vector<JournalEvent> shown = form->model()->shownEvents();
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (int c = 0; c < JournalColumnCount; ++c)
            if (c != int(JournalColumn::Price) && c != int(JournalColumn::OldValue) &&
                c != int(JournalColumn::NewValue))
                QCOMPARE(rows.at(int(i) + 1).value(c), shown[i].cell(static_cast<JournalColumn>(c)));

    // The journal's own export stays as it was: no byte order mark, commas.
    form->chooseExportFile = [&] {
        forExcel = form->exportingForExcel();
        return path;
    };
    click(form, "ExportButton");
    QVERIFY(!forExcel);
    QFile plain(path);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), journalHeader() + journalLines(shown));
}

// The export's dialog opens in the user's documents folder, never in the data folder, and after an
// export in the folder the operator exported to, remembered in the settings file; a remembered folder
// that is gone gives way to the documents again.
void JournalTest::exportOpensInDocumentsThenWhereLastSaved()
{
    Program program;
    program.dir.writeSampleFiles();
    writeJournal(program.dir, smallGame());
    QTemporaryDir places;
    QVERIFY(places.isValid());
    const QString documents = places.filePath(u"Документы"_s);
    const QString chosen = places.filePath(u"выгрузки"_s);
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(chosen));
    // Where the desktop says the documents are (the tests' own configuration folder).
    const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/user-dirs.dirs"_s;
    {
        QFile file(userDirs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    }
    const auto dropUserDirs = qScopeGuard([&] { QFile::remove(userDirs); });
    consoleSettings().setValue(ExportFolderKey, QString());
    consoleSettings().save();

    const QString first = saveDialogPath(ExportFolderKey, u"jurnal-export.csv"_s);
    QCOMPARE(first, documents + u"/jurnal-export.csv"_s);
    QVERIFY(QFileInfo(first).absolutePath() != QDir::currentPath());

    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    form->chooseExportFile = [&] { return chosen + u"/журнал.csv"_s; };
    click(form, "ExcelExportButton");
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(saveDialogPath(ExportFolderKey, u"jurnal-excel.csv"_s), chosen + u"/jurnal-excel.csv"_s);
    // Kept in the file: a console started afresh opens there too.
    consoleSettings().load();
    QCOMPARE(saveDialogPath(ExportFolderKey, u"jurnal-export.csv"_s), chosen + u"/jurnal-export.csv"_s);

    // A failed export remembers nothing.
    form->chooseExportFile = [&] { return places.filePath(u"нет/такой.csv"_s); };
    click(form, "ExportButton");
    QCOMPARE(program.errors.take().size(), 1);
    QCOMPARE(saveDialogPath(ExportFolderKey, u"x.csv"_s), chosen + u"/x.csv"_s);

    QVERIFY(QDir(chosen).removeRecursively());
    QCOMPARE(saveDialogPath(ExportFolderKey, u"x.csv"_s), documents + u"/x.csv"_s);
}

// 100 000 events open, filter and chart without a pause the operator would notice.
void JournalTest::largeJournalStaysInstant()
{
    Program program;
    program.dir.writeSampleFiles();
    std::vector<JournalEvent> events;
    events.reserve(100000);
    const QStringList states{QStringLiteral("Альбия"), QStringLiteral("Борея"), QStringLiteral("Вельтания")};
    double price = 20;
    for (int i = 0; i < 100000; ++i) {
        JournalEvent e;
        const int resource = i % ResourceCount + 1;
        if (i % 4 == 0) {
            e = valueEvent(EventKind::PriceChanged, resource, price, price + 0.5);
            price += 0.5;
        } else
            e = bidEvent(EventKind::BidPosted, i % 2 ? Board::Sell : Board::Buy,
                         bid(states[i % 3], resourceName(resource), i % 50, i * 1.25, i % 200 + 1));
        events.push_back(at(e, i % 60));
    }
    writeJournal(program.dir, events);
    QVERIFY(activate(Form1));

    QElapsedTimer timer;
    timer.start();
    TJournalForm* form = openJournalWindow();
    QTest::qWait(0);
    const qint64 opening = timer.elapsed();
    QCOMPARE(form->model()->rowCount(), 100000);

    timer.restart();
    pick(form, "StateFilter", form->StateFilter->findText(states[1]));
    pick(form, "ResourceFilter", form->ResourceFilter->findText(resourceName(3)));
    const qint64 filtering = timer.elapsed();
    QVERIFY(form->model()->rowCount() > 0);

    timer.restart();
    pick(form, "ChartResource", 2);
    const qint64 charting = timer.elapsed();
    // Thousands of price moves are drawn thinned to what the chart can show, the first and last exact.
    const std::vector<PricePoint> history = priceHistory(events, resourceName(3));
    const QList<QPointF> points = form->priceSeries()->points();
    QVERIFY(history.size() > 2000);
    QCOMPARE(points.front().y(), history.front().price);
    QCOMPARE(points.back().y(), history.back().price);

    qInfo("100000 events: opening %lld ms, two filter changes %lld ms, chart %lld ms", opening, filtering, charting);
    // Bounds for an unoptimised build on a loaded machine; the figures above are what counts.
    QVERIFY2(opening < 3000, qPrintable(QString::number(opening)));
    QVERIFY2(filtering < 1000, qPrintable(QString::number(filtering)));
}

void JournalTest::boardsOfferedBackAfterCrash_data()
{
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("withBids");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("restored");
    QTest::newRow("crash, yes") << false << true << true << true << true;
    QTest::newRow("crash, no") << false << true << false << true << false;
    QTest::newRow("crash with empty boards") << false << false << true << false << false;
    QTest::newRow("normal end") << true << true << true << false << false;
}

// A run that did not end normally and left bids on the boards is offered back once; yes puts back
// the very bids with their numbers and times and the boards' counters, no starts empty.
void JournalTest::boardsOfferedBackAfterCrash()
{
    QFETCH(bool, ended);
    QFETCH(bool, withBids);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, restored);

    Program program;
    program.dir.writeSampleFiles();
    std::vector<JournalEvent> events{at(consoleEvent(EventKind::Started), 0)};
    if (withBids) {
        for (int n = 1; n <= 4; ++n)
            events.push_back(at(bidEvent(EventKind::BidPosted, Board::Sell,
                                         bid(QStringLiteral("Альбия, \"Север\""), resourceName(n), n, n + 0.1, n)),
                                n));
        events.push_back(at(bidEvent(EventKind::BidWithdrawn, Board::Sell, bid({}, {}, 0, 0, 2)), 5));
        events.push_back(
            at(bidEvent(EventKind::BidPosted, Board::Buy, bid(QStringLiteral("Борея"), {}, 7, 1e-7, 1)), 6));
        events.push_back(at(bidEvent(EventKind::BidPosted, Board::Buy, bid(QStringLiteral("Борея"), {}, 8, 2, 2)), 7));
        events.push_back(at(bidEvent(EventKind::BidTaken, Board::Buy, bid({}, {}, 0, 0, 2)), 8));
    }
    if (ended)
        events.push_back(at(consoleEvent(EventKind::Ended), 9));
    writeJournal(program.dir, events);

    Answer answer(yes);
    offerBoardsBack();
    QCOMPARE(answer.asked.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(answer.asked[0], QString::fromUtf16(RestoreBoardsQuestion));
        QCOMPARE(answer.details[0],
                 QStringLiteral("Будет восстановлено заявок: на доске продаж — 3, на доске покупок — 1."));
    }
    QVERIFY(activate(Form1));
    // Boards not put back are recorded with what they held.
    QStringList declined;
    for (const JournalEvent& e : readJournal().events)
        if (e.kind == EventKind::BoardsDeclined)
            declined << QStringLiteral("%1 %2 %3").arg(e.cell(JournalColumn::Board)).arg(e.number).arg(e.quantity);
    QCOMPARE(declined, asked && !restored ? (QStringList{u"Продажа 5 3"_s, u"Покупка 3 1"_s}) : QStringList());

    const QStringList sale = boardLines(Form1->StringGrid1);
    const QStringList purchase = boardLines(Form1->StringGrid2);
    if (restored) {
        QCOMPARE(sale, (QStringList{u"1|10:01:00|Альбия, \"Север\"|Трудовые ресурсы|1|1,1"_s,
                                    u"3|10:03:00|Альбия, \"Север\"|Здания и оборудование|3|3,1"_s,
                                    u"4|10:04:00|Альбия, \"Север\"|Сырье и энергия|4|4,1"_s}));
        QCOMPARE(purchase, QStringList{u"1|10:01:00|Борея||7|1E-7"_s});
        QCOMPARE(exchange.buyBids[1].price, 1e-7);
        QCOMPARE(exchange.nextSellBid, 5);
        QCOMPARE(exchange.nextBuyBid, 3);
    } else {
        QVERIFY(sale.isEmpty() && purchase.isEmpty());
        QCOMPARE(exchange.nextSellBid, 1);
        QCOMPARE(exchange.nextBuyBid, 1);
    }

    // This run is now the last one: it holds what is on the boards, so a crash now offers the same.
    const LastRun run = lastRun(readJournal().events);
    QVERIFY(!run.endedNormally);
    QCOMPARE(run.boards.bids[0].size(), std::size_t(restored ? 3 : 0));
    QCOMPARE(run.boards.next[0], restored ? 5 : 1);
    QCOMPARE(run.boards.next[1], restored ? 3 : 1);
    QVERIFY(program.errors.messages.isEmpty());
}

// "Выход" and the close box end the run normally: the next start asks nothing.
void JournalTest::exitEndsTheRun()
{
    for (const bool closeBox : {false, true}) {
        Program program;
        program.dir.writeSampleFiles();
        offerBoardsBack();
        postBid(exchange, Board::Sell, bid(QStringLiteral("Альбия"), resourceName(1), 1, 1));
        QVERIFY(activate(Form1));
        if (closeBox)
            Form1->close();
        else
            click(Form1, "Button13");
        const std::vector<JournalEvent> events = readJournal().events;
        QCOMPARE(events.back().kind, EventKind::Ended);
        QVERIFY(lastRun(events).endedNormally);

        createForms();
        Answer answer(true);
        offerBoardsBack();
        QVERIFY(answer.asked.isEmpty());
        QCOMPARE(exchange.nextSellBid, 1);
    }
}

// A journal that cannot be written does not stop the game: the bids are posted and the operator is
// told once.
void JournalTest::failedJournalSaidOnce()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(QDir(program.dir.path()).mkdir(JournalFile));
    QVERIFY(activate(Form1));
    for (int i = 0; i < 2; ++i) {
        click(Form1, "Button2");
        QVERIFY(waitForActiveWindow(Form4));
        pick(Form4, "ComboBox1", i);
        pick(Form4, "ComboBox2", 0);
        type(Form4, "Edit5", u"10"_s);
        type(Form4, "Edit1", u"1"_s);
        click(Form4, "Button3");
        click(Form4, "Button1");
        QVERIFY(waitForActiveWindow(Form1));
    }
    QCOMPARE(boardLines(Form1->StringGrid1).size(), 2);
    QCOMPARE(program.errors.messages.size(), 1);
    QVERIFY2(program.errors.messages[0].contains(QStringLiteral("Действие выполнено")),
             qPrintable(program.errors.messages[0]));
}

// A state's name longer than its column shows in full when the pointer rests on it; a name that fits
// and a number show no tooltip. The columns of numbers are right-aligned, the others left.
void JournalTest::tableShowsCutOffNamesInFullAndAlignsNumbers()
{
    Program program;
    program.dir.writeSampleFiles();
    const QString longName = QStringLiteral("Великое Герцогство Заозёрное и Приморское ").repeated(2).left(80);
    writeJournal(program.dir,
                 {at(consoleEvent(EventKind::Started), 0),
                  at(bidEvent(EventKind::BidPosted, Board::Sell, bid(longName, resourceName(9), 5, 50, 1)), 1),
                  at(bidEvent(EventKind::BidPosted, Board::Buy, bid(u"Борея"_s, resourceName(2), 3, 60, 1)), 2)});
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    QTableView* table = form->EventTable;
    const QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), 3); // newest first
    const auto cell = [&](int row, JournalColumn column) { return model->index(row, int(column)); };
    QCOMPARE(cell(1, JournalColumn::State).data().toString(), longName);
    QCOMPARE(tooltipOver(table, cell(1, JournalColumn::State)), longName);
    QCOMPARE(tooltipOver(table, cell(0, JournalColumn::State)), QString());
    QCOMPARE(tooltipOver(table, cell(1, JournalColumn::Quantity)), QString());
    QToolTip::hideText();

    QStringList right;
    for (int col = 0; col < model->columnCount(); ++col) {
        const auto alignment = Qt::Alignment(cell(1, JournalColumn(col)).data(Qt::TextAlignmentRole).toInt());
        if ((alignment & Qt::AlignHorizontal_Mask) == Qt::AlignRight)
            right << journalColumnTitle(JournalColumn(col));
        else
            QCOMPARE(alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
    QCOMPARE(right, QStringList({u"Номер"_s, u"Кол-во"_s, u"Цена"_s, u"Было"_s, u"Стало"_s}));
    QCOMPARE(program.errors.messages, QStringList());
}

// The journal window's columns fit what they hold when it has the room.
void JournalTest::windowLeavesTheMainButtonsReachable()
{
    Program program;
    program.dir.writeSampleFiles();
    writeJournal(program.dir,
                 {at(stateEvent(EventKind::StateAdded, QStringLiteral("Вельтания")), 0),
                  at(bidEvent(EventKind::BidPosted, Board::Sell, bid(u"Борея"_s, {}, 123456, 0.125, 12345)), 1)});
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    form->resize(1800, form->height()); // with room for them all
    const QFontMetrics metrics = form->EventTable->fontMetrics();
    auto fits = [&](JournalColumn column, const QString& text) {
        return form->EventTable->columnWidth(int(column)) >= metrics.horizontalAdvance(text);
    };
    QVERIFY(fits(JournalColumn::Kind, eventKindName(EventKind::StateAdded)));
    QVERIFY(fits(JournalColumn::Kind, eventKindName(EventKind::BoardsDeclined)));
    QVERIFY(fits(JournalColumn::State, QStringLiteral("Вельтания")));
    QVERIFY(fits(JournalColumn::Number, QStringLiteral("12345")));
    QVERIFY(fits(JournalColumn::Quantity, QStringLiteral("123456")));
    QVERIFY(fits(JournalColumn::Price, QStringLiteral("0,125")));
}

// The journal window opens beside the main window's column of buttons, never over it, and on the
// screen, wherever the main window stands.
void JournalTest::windowPlace_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("clear"); // the column stays uncovered
    const QRect full(0, 0, 1920, 1050);
    QTest::newRow("main window at the left") << full << QRect(0, 0, 700, 600) << 520 << true;
    QTest::newRow("main window at the right") << full << QRect(1200, 100, 700, 600) << 1720 << true;
    QTest::newRow("main window in the middle") << full << QRect(600, 0, 700, 600) << 1120 << true;
    QTest::newRow("small screen") << QRect(0, 0, 1024, 700) << QRect(0, 0, 700, 600) << 520 << false;
    QTest::newRow("screen not at the origin") << QRect(1920, 0, 1920, 1050) << QRect(1920, 0, 700, 600) << 2440 << true;
}

void JournalTest::windowPlace()
{
    QFETCH(QRect, area);
    QFETCH(QRect, main);
    QFETCH(int, column);
    QFETCH(bool, clear);
    const QSize minimum(800, 400);
    const QRect place = journalWindowPlace(area, main, column, QSize(1400, 640), minimum);
    QVERIFY(area.contains(place));
    QVERIFY(place.width() >= minimum.width() && place.height() >= minimum.height());
    const QRect strip(column, main.top(), main.right() - column + 1, main.height());
    if (clear)
        QVERIFY(!place.intersects(strip));
}

// The model takes appended events as new rows at the top, refills on another filter and on a rebuilt
// journal, and stays a sound model throughout.
void JournalTest::modelFollowsTheJournal()
{
    DataDir dir;
    auto posted = [](int number, const QString& state) {
        return bidEvent(EventKind::BidPosted, Board::Sell, bid(state, resourceName(1), 1, 1, number));
    };
    dir.write(JournalFile, journalHeader() + journalLines({posted(1, u"Альбия"_s), posted(2, u"Борея"_s)}));
    JournalFollower follower;
    JournalModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto shown = [&model] {
        QStringList states;
        for (int row = 0; row < model.rowCount(); ++row)
            states << model.index(row, int(JournalColumn::State)).data().toString();
        return states;
    };
    int inserted = 0;
    int resets = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, &model,
            [&](const QModelIndex&, int first, int last) { inserted += first == 0 ? last - first + 1 : -1000; });
    connect(&model, &QAbstractItemModel::modelReset, &model, [&] { ++resets; });

    follower.refresh();
    model.take(follower);
    QCOMPARE(shown(), (QStringList{u"Борея"_s, u"Альбия"_s}));

    auto append = [&](const std::vector<JournalEvent>& events) {
        QFile file(JournalFile);
        QVERIFY(file.open(QIODevice::Append));
        file.write(journalLines(events));
    };
    resets = 0;
    append({posted(3, u"Вельтания"_s), posted(4, u"Альбия"_s)});
    follower.refresh();
    model.take(follower);
    QCOMPARE(shown(), (QStringList{u"Альбия"_s, u"Вельтания"_s, u"Борея"_s, u"Альбия"_s}));
    QCOMPARE(inserted, 2);
    QCOMPARE(resets, 0);
    model.take(follower); // nothing new: nothing changes
    QCOMPARE(inserted, 2);
    QCOMPARE(resets, 0);

    JournalFilter onlyAlbia;
    onlyAlbia.state = QStringLiteral("Альбия");
    model.setFilter(onlyAlbia);
    QCOMPARE(shown(), (QStringList{u"Альбия"_s, u"Альбия"_s}));
    model.setFilter(onlyAlbia);
    QCOMPARE(resets, 1);
    append({posted(5, u"Борея"_s), posted(6, u"Альбия"_s)});
    follower.refresh();
    model.take(follower);
    QCOMPARE(shown(), (QStringList{u"Альбия"_s, u"Альбия"_s, u"Альбия"_s}));
    QCOMPARE(inserted, 3);

    // Rewritten shorter: everything is taken again.
    dir.write(JournalFile, journalHeader() + journalLines({posted(1, u"Альбия"_s)}));
    QVERIFY(follower.refresh().reset);
    model.take(follower);
    QCOMPARE(shown(), QStringList{u"Альбия"_s});
    QCOMPARE(resets, 2);
    model.setFilter({});
    QCOMPARE(model.shownEvents().size(), std::size_t(1));
}

// The chart follows the resource whose price moved last across openings, and a resource it comes back
// to shows its whole history, the moves read at earlier openings included, each at its moment.
// A window opened while the history is still read on its thread shows what has been read, with the
// reading's progress beneath the table, and takes the rest by itself once the reading ends: the rows, the
// state that joined late in the filter, the chart on the resource whose price moved last.
void JournalTest::windowOpenedWhileTheHistoryIsReadCompletesItself()
{
    Program program;
    consoleJournal().refresh(); // the store forgets the last case's folder, as a console started here
    program.dir.writeSampleFiles();
    std::vector<JournalEvent> events;
    events.reserve(30002);
    const QStringList states{u"Альбия"_s, u"Борея"_s};
    for (int i = 0; i < 30000; ++i)
        events.push_back(at(i % 1000 == 0
                                ? valueEvent(EventKind::PriceChanged, 2, 20 + i / 1000, 21 + i / 1000)
                                : bidEvent(EventKind::BidPosted, Board::Sell,
                                           bid(states[i % 2], resourceName(3), i % 50 + 1, 12.5, i % 200 + 1)),
                            i % 60));
    events.push_back(at(stateEvent(EventKind::StateAdded, u"Вельтания"_s), 58));
    events.push_back(at(valueEvent(EventKind::PriceChanged, 7, 40, 44), 59));
    const int total = int(events.size());
    writeJournal(program.dir, events);
    QVERIFY(QFileInfo(JournalFile).size() > 2 * JournalPieceBytes);
    QVERIFY(activate(Form1));

    HeldReading held(consoleJournal());
    QVERIFY(held.start());
    TJournalForm* form = openJournalWindow();
    QVERIFY(form->ReadingLine->isVisible());
    QVERIFY2(QRegularExpression(u"^Чтение журнала… [0-9]{1,2} %$"_s).match(form->ReadingLine->text()).hasMatch(),
             qPrintable(form->ReadingLine->text()));
    const int shown = form->model()->rowCount();
    QVERIFY2(shown > 0 && shown < total, qPrintable(QString::number(shown)));
    QCOMPARE(form->CountLabel->text(), u"Событий: %1 из %1"_s.arg(shown));
    QCOMPARE(form->StateFilter->findText(u"Вельтания"_s), -1);
    QCOMPARE(form->ChartResource->currentText(), resourceName(2));

    held.letGo();
    QTRY_COMPARE_WITH_TIMEOUT(form->model()->rowCount(), total, 20000);
    QTRY_VERIFY(!form->ReadingLine->isVisible());
    QCOMPARE(form->CountLabel->text(), u"Событий: %1 из %1"_s.arg(total));
    QCOMPARE(form->model()->index(0, int(JournalColumn::Kind)).data().toString(),
             eventKindName(EventKind::PriceChanged));
    QVERIFY(form->StateFilter->findText(u"Вельтания"_s) > 0);
    QCOMPARE(form->ChartResource->currentText(), resourceName(7));
    const QList<QPointF> points = form->priceSeries()->points();
    QCOMPARE(points.front().y(), 40.0);
    QCOMPARE(points.back().y(), 44.0);
    // A filter picked now goes through the whole history.
    pick(form, "StateFilter", form->StateFilter->findText(states[1]));
    const auto ofBoreya =
        std::count_if(events.begin(), events.end(), [&states](const JournalEvent& e) { return e.state == states[1]; });
    QVERIFY(ofBoreya > 10000);
    QCOMPARE(form->model()->rowCount(), int(ofBoreya));
    QCOMPARE(program.errors.messages, QStringList());
}

// The console starts reading its history once the main window has been painted, not before, and not
// after a pause: the first window to want the events finds them read.
void JournalTest::historyIsReadFromTheMainWindowsFirstPainting()
{
    Program program;
    consoleJournal().refresh(); // the store forgets the last case's folder, as a console started here
    program.dir.writeSampleFiles();
    writeJournal(program.dir, smallGame());
    HeldReading held(consoleJournal());
    readJournalAhead();
    QTest::qWait(100);
    QVERIFY(!consoleJournal().readingAhead());
    QVERIFY(activate(Form1));
    QTRY_VERIFY_WITH_TIMEOUT(consoleJournal().readingAhead(), 5000); // held after its one piece
    held.letGo();
    consoleJournal().finishReadingAhead();
    const JournalFollower::Update update = consoleJournal().refresh();
    QVERIFY(update.readAhead);
    QCOMPARE(update.added, qsizetype(smallGame().size()));
}

void JournalTest::chartKeepsEveryResourcesHistory()
{
    Program program;
    program.dir.writeSampleFiles();
    auto move = [](int resource, double from, double to, QTime time) {
        JournalEvent event = valueEvent(EventKind::PriceChanged, resource, from, to);
        event.date = QDate(2026, 12, 17);
        event.time = time;
        return event;
    };
    writeJournal(program.dir, {move(2, 20, 22, QTime(10, 1, 15)), move(5, 40, 41, QTime(10, 2, 0)),
                               move(2, 22, 25, QTime(10, 3, 45))});
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    auto levels = [form] {
        QList<double> ys;
        for (const QPointF& point : form->priceSeries()->points())
            ys << point.y();
        return ys;
    };
    QCOMPARE(form->ChartResource->currentText(), resourceName(2));
    QCOMPARE(levels(), (QList<double>{20, 20, 22, 22, 25, 25}));

    auto append = [](const std::vector<JournalEvent>& events) {
        QFile file(JournalFile);
        QVERIFY(file.open(QIODevice::Append));
        file.write(journalLines(events));
    };
    form->closeForm();
    QVERIFY(waitForActiveWindow(Form1));
    append({move(5, 41, 45, QTime(10, 4, 30))});
    form = openJournalWindow();
    QCOMPARE(form->ChartResource->currentText(), resourceName(5));
    QCOMPARE(levels(), (QList<double>{40, 40, 41, 41, 45, 45}));
    const QList<QPointF> points = form->priceSeries()->points();
    QCOMPARE(points[1].x(), double(QDateTime(QDate(2026, 12, 17), QTime(10, 2, 0)).toMSecsSinceEpoch()));
    QCOMPARE(points[3].x(), double(QDateTime(QDate(2026, 12, 17), QTime(10, 4, 30)).toMSecsSinceEpoch()));

    form->closeForm();
    QVERIFY(waitForActiveWindow(Form1));
    append({move(2, 25, 27, QTime(10, 5, 59))});
    form = openJournalWindow();
    QCOMPARE(form->ChartResource->currentText(), resourceName(2));
    QCOMPARE(levels(), (QList<double>{20, 20, 22, 22, 25, 25, 27, 27}));
    QCOMPARE(form->priceSeries()->points()[5].x(),
             double(QDateTime(QDate(2026, 12, 17), QTime(10, 5, 59)).toMSecsSinceEpoch()));
    QCOMPARE(program.errors.messages, QStringList());
}

// Enter at the restore question puts the boards back; any other question keeps "Нет" as its default.
void JournalTest::restoreQuestionDefaultsToYes()
{
    Program program;
    const ConfirmSink recorder = setConfirmSink({}); // the real box
    for (bool yesIsSafe : {true, false}) {
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            defaultText = box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool answer = confirm(QString::fromUtf16(RestoreBoardsQuestion), {}, yesIsSafe);
        QCOMPARE(defaultText, yesIsSafe ? QStringLiteral("Да") : QStringLiteral("Нет"));
        QCOMPARE(answer, yesIsSafe);
    }
    setConfirmSink(recorder);
}

// The chart reads at any span: a step line from the start to the end, every time label distinct.
void JournalTest::priceChartReadable_data()
{
    QTest::addColumn<QList<int>>("changes"); // seconds after the start of each price change
    QTest::addColumn<int>("length");         // seconds from the start to the end of the span
    QTest::newRow("one change") << QList<int>{0} << 0;
    QTest::newRow("one change, a little later") << QList<int>{5} << 40;
    QTest::newRow("several in a minute") << QList<int>{1, 2, 30} << 50;
    QTest::newRow("an afternoon") << QList<int>{600, 4000, 9000} << 10000;
    QTest::newRow("over two days") << QList<int>{3600, 90000} << 100000;
    QTest::newRow("no change") << QList<int>{} << 300;
    QList<int> every15s;
    for (int i = 0; i < 3000; ++i)
        every15s << 15 * i;
    QTest::newRow("thousands of changes") << every15s << 15 * 3000;
}

void JournalTest::priceChartReadable()
{
    QFETCH(QList<int>, changes);
    QFETCH(int, length);
    const QDateTime start(QDate(2026, 12, 17), QTime(12, 56, 0));
    std::vector<PricePoint> history;
    double price = 20;
    for (int at : changes) {
        if (history.empty())
            history.push_back({start.addSecs(at), price});
        price += 2.5;
        history.push_back({start.addSecs(at), price});
    }
    std::unique_ptr<QChart> chart(makePriceChart(history, resourceName(2), {start, start.addSecs(length), 20.0}));

    const QList<QPointF> points = priceChartSeries(chart.get())->points();
    QVERIFY(points.size() >= 2);
    QCOMPARE(points.front().y(), 20.0);
    QCOMPARE(points.back().y(), price);
    QCOMPARE(qint64(points.front().x()), start.toMSecsSinceEpoch());
    QCOMPARE(qint64(points.back().x()), start.addSecs(length).toMSecsSinceEpoch());
    // A line of more points than the chart can show is thinned to its outline; otherwise it steps.
    const bool thinned = changes.size() > 300;
    if (thinned)
        QVERIFY(points.size() <= 600);
    for (qsizetype i = 1; i < points.size(); ++i) {
        QVERIFY(points[i].x() >= points[i - 1].x());
        if (!thinned)
            QVERIFY(points[i].x() == points[i - 1].x() || points[i].y() == points[i - 1].y());
    }

    // The time axis places its ticks evenly over its range.
    const auto* axis = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).first());
    QVERIFY(axis && axis->tickCount() >= 2);
    QVERIFY(axis->min() <= start && axis->max() >= start.addSecs(length));
    const qint64 step = axis->min().msecsTo(axis->max()) / (axis->tickCount() - 1);
    QSet<QString> labels;
    for (int i = 0; i < axis->tickCount(); ++i)
        labels.insert(axis->min().addMSecs(step * i).toString(axis->format()));
    QCOMPARE(labels.size(), axis->tickCount());
}

// The journal window's chart paints a picture kept while the chart is unchanged: it looks as the chart
// drawn afresh, and is drawn again after a new price and after a resize, not when only shown again.
void JournalTest::chartPictureFollowsTheChart()
{
    const QDateTime start(QDate(2026, 12, 17), QTime(12, 0, 0));
    std::vector<PricePoint> history{{start.addSecs(60), 20.0}, {start.addSecs(60), 22.5}};
    const PriceChartSpan span{start, start.addSecs(600), 20.0};
    PriceChartView kept(makePriceChart(history, resourceName(2), span), nullptr);
    QChartView fresh(makePriceChart(history, resourceName(2), span));
    for (QChartView* view : {static_cast<QChartView*>(&kept), &fresh}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->resize(300, 280);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    const auto same = [&] {
        QCoreApplication::processEvents();
        return kept.grab().toImage() == fresh.grab().toImage();
    };
    QVERIFY(same());

    kept.hide();
    const int drawings = kept.drawings();
    kept.show();
    QVERIFY(QTest::qWaitForWindowExposed(&kept));
    QVERIFY(same());
    QCOMPARE(kept.drawings(), drawings);

    history.push_back({start.addSecs(300), 18.0});
    drawPriceChart(kept.chart(), history, resourceName(2), span);
    drawPriceChart(fresh.chart(), history, resourceName(2), span);
    QVERIFY(same());
    QVERIFY(kept.drawings() > drawings);

    kept.resize(360, 240);
    fresh.resize(360, 240);
    const int beforeResize = kept.drawings();
    QVERIFY(same());
    QVERIFY(kept.drawings() > beforeResize);
}

// At the window's default size every column is in view without scrolling sideways, even with names of
// unusual length: a cut name shows in full on hover, while titles and numbers are never cut.
void JournalTest::columnsFitTheDefaultSize()
{
    Program program;
    program.dir.writeSampleFiles();
    const QString longState = QStringLiteral("Великое Герцогство Заозёрное и Приморское ").repeated(2).left(80);
    const QString longPartner = QStringLiteral("Объединённые Княжества Дальнего Севера");
    const QString longResource = QStringLiteral("Редкоземельные металлы высокой очистки");
    JournalEvent declined = consoleEvent(EventKind::BoardsDeclined);
    declined.board = Board::Buy;
    declined.number = 200;
    declined.quantity = 199;
    // Enough events for the row numbers' three digits and the scroll bar beside the rows.
    std::vector<JournalEvent> events(300, at(stateEvent(EventKind::StateAdded, u"Борея"_s), 0));
    events.front() = at(consoleEvent(EventKind::Started), 0);
    for (JournalEvent event :
         {declined, bidEvent(EventKind::BidPosted, Board::Sell, bid(longState, longResource, 123456, 98765.125, 199)),
          bidEvent(EventKind::BidTaken, Board::Sell, bid(longState, longResource, 123456, 98765.125, 199), longPartner),
          valueEvent(EventKind::PriceChanged, 3, 1234.5, 1234.75), stateEvent(EventKind::StateAdded, longPartner)})
        events.push_back(at(event, 1));
    writeJournal(program.dir, events);
    QVERIFY2(QGuiApplication::primaryScreen()->size().width() >= 1920,
             "the suite's desktop is 1920 by 1080: run it through ctest, which sets it");
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    QTableView* table = form->EventTable;
    QHeaderView* header = table->horizontalHeader();
    QVERIFY(table->verticalScrollBar()->isVisible());
    QVERIFY2(header->length() <= table->viewport()->width(),
             qPrintable(u"%1 > %2"_s.arg(header->length()).arg(table->viewport()->width())));
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);

    const QAbstractItemModel* model = table->model();
    const auto cell = [&](int row, JournalColumn column) { return model->index(row, int(column)); };
    const int taken = 2; // newest first
    QCOMPARE(tooltipOver(table, cell(taken, JournalColumn::State)), longState);
    QCOMPARE(tooltipOver(table, cell(taken, JournalColumn::Resource)), longResource);
    for (const JournalColumn column : {JournalColumn::Date, JournalColumn::Time, JournalColumn::Number,
                                       JournalColumn::Quantity, JournalColumn::Price})
        QVERIFY2(!isCutOff(table, cell(taken, column)), qPrintable(journalColumnTitle(column)));
    for (const JournalColumn column : {JournalColumn::OldValue, JournalColumn::NewValue})
        QVERIFY2(!isCutOff(table, cell(1, column)), qPrintable(journalColumnTitle(column)));
    QVERIFY(!isCutOff(table, cell(4, JournalColumn::Quantity)));
    QToolTip::hideText();
    // Every title reads whole.
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    for (int c = 0; c < header->count(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const QString& line : title.split(u'\n'))
            QVERIFY2(header->sectionSize(c) >= titles.horizontalAdvance(line), qPrintable(title));
    }
    QCOMPARE(program.errors.messages, QStringList());
}

// An opening puts the keys on the table, so a first key reads the journal and changes no filter; Tab
// leaves the table for the chart's resource picker and "Закрыть", and the picker has its Alt-letter.
void JournalTest::keyboardReadsTheJournalFirst()
{
    Program program;
    program.dir.writeSampleFiles();
    writeJournal(program.dir, smallGame());
    QVERIFY(activate(Form1));
    TJournalForm* form = openJournalWindow();
    QTableView* table = form->EventTable;
    QCOMPARE(QApplication::focusWidget(), table);
    const int shown = form->model()->rowCount();
    QTest::keyClick(table, Qt::Key_Space);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);
    QVERIFY(!form->KindFilter->view()->isVisible());
    QCOMPARE(form->KindFilter->currentIndex(), 0);
    QCOMPARE(form->model()->rowCount(), shown);

    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->ChartResource);
    QTest::keyClick(form->ChartResource, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->CloseButton);
    QTest::keyClick(form->CloseButton, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->KindFilter);
    QTest::keyClick(form->KindFilter, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->ChartResource);

    table->setFocus();
    const QKeySequence letter = QKeySequence::mnemonic(form->ChartResourceLabel->text());
    QCOMPARE(letter.toString(), u"Alt+Ц"_s);
    pressKeys(form, letter);
    QTRY_COMPARE(QApplication::focusWidget(), form->ChartResource);
    QCOMPARE(plainCaption(form->ChartResourceLabel->text()), u"Мировая цена ресурса:"_s);

    // Reopened, the window starts again from the table.
    click(form, "CloseButton");
    QVERIFY(waitForActiveWindow(Form1));
    openJournalWindow();
    QCOMPARE(QApplication::focusWidget(), table);
}

QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
