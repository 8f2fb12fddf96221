// The game's summary as the operator meets it: the deals of the journal in the table, the totals per
// state and per resource, the report written to a PDF or printed, and the settings window.
#include "tests/support/Builders.h"
#include "tests/support/HeldReading.h"
#include "tests/support/TestSupport.h"

#include "core/exchange/Bids.h"
#include "core/exchange/OrderDesk.h"
#include "core/journal/JournalFollower.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/framework/SaveFolder.h"
#include "ui/summary/SummaryTable.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit11.h"
#include "ui/windows/Unit8.h"
#include "ui/windows/Unit9.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

const QStringList Titles{u"Время"_s,       u"Гос-во продавец"_s, u"Гос-во покупатель"_s,
                         u"Тип ресурса"_s, u"Кол-во"_s,          u"Цена"_s};

SummaryTableForm* summary(int n)
{
    return n == 8 ? static_cast<SummaryTableForm*>(Form8) : Form9;
}

QList<QStringList> dataRows(const TextGrid* grid)
{
    QList<QStringList> rows;
    for (int r = 1; r < grid->rowCount(); ++r)
        rows << gridRow(grid, r);
    return rows;
}

// The times of the deals as the journal holds them, oldest first.
QStringList dealTimes()
{
    QStringList times;
    for (const JournalEvent& e : readJournal().events)
        if (e.kind == EventKind::BidTaken || e.kind == EventKind::OrderCompleted)
            times << e.time.toString(u"HH:mm:ss");
    return times;
}

QList<QStringList> withTimes(QList<QStringList> rows, const QStringList& times)
{
    for (qsizetype r = 0; r < rows.size() && r < times.size(); ++r)
        rows[r].prepend(times[r]);
    return rows;
}

void takeUp(Board board, const QString& state, const QString& taker, const QString& resource, int quantity,
            double price)
{
    const std::int32_t n = postBid(exchange, board, bid(state, resource, quantity, price));
    takeUpBid(exchange, board, n, taker);
}

std::int32_t book(const QString& state, const QString& operation, int quantity, double sum)
{
    zak order;
    order.time = u"10:05:00"_s;
    order.state = state;
    order.operation = operation;
    order.quantity = quantity;
    order.price = sum;
    order.paymentOrder = u"П-1"_s;
    return bookOrder(exchange, order);
}

// A game of take-ups and completions (koef 0,01; world prices 10·k): two bids taken up, a purchase
// from and a sale to the exchange completed, an order of no catalogue resource completed, and what is
// not a deal: a bid withdrawn, an order deleted.
void playGame(DataDir& dir)
{
    // The console's shared journal first sees this folder without a journal, as a console started in
    // it would: a journal at the same inode as the last case's, with the same bytes, is not taken for it.
    consoleJournal().refresh();
    dir.writeSampleFiles();
    dir.writeLines(u"koef"_s, {u"0,01"_s});
    QVERIFY(activate(Form1)); // reads the world prices
    takeUp(Board::Sell, u"Альбия"_s, u"Борея"_s, u"Жилье"_s, 5, 250.5);
    takeUp(Board::Buy, u"Борея"_s, u"Вельтания"_s, u"Транспорт"_s, 3, 90);
    completeOrder(exchange, book(u"Альбия"_s, purchaseOperation(9), 4, 360)); // Жилье 90 → 93,6
    completeOrder(exchange, book(u"Борея"_s, saleOperation(10), -2, 200));    // Продовольствие 100 → 98
    completeOrder(exchange, book(u"Вельтания"_s, u"Покупка нефти у биржи"_s, 1, 50)); // moves no price
    deleteOrder(exchange, book(u"Альбия"_s, purchaseOperation(1), 7, 70));
    withdrawBid(exchange, Board::Sell, postBid(exchange, Board::Sell, bid(u"Альбия"_s, u"Жилье"_s, 1, 1)));
}

const QList<QStringList> GameDeals{
    {u"Альбия"_s, u"Борея"_s, u"Жилье"_s, u"5"_s, u"250,5"_s},
    {u"Вельтания"_s, u"Борея"_s, u"Транспорт"_s, u"3"_s, u"90"_s},
    {u"Биржа"_s, u"Альбия"_s, u"Жилье"_s, u"4"_s, u"360"_s},
    {u"Борея"_s, u"Биржа"_s, u"Продовольствие"_s, u"2"_s, u"200"_s},
    {u"Биржа"_s, u"Вельтания"_s, u"Покупка нефти у биржи"_s, u"1"_s, u"50"_s},
};

// Per state: deals and sums bought from states, sold to states, bought from the exchange, sold to it.
const QList<QStringList> GameStates{
    {u"Альбия"_s, u"0"_s, u"0"_s, u"1"_s, u"250,5"_s, u"1"_s, u"360"_s, u"0"_s, u"0"_s},
    {u"Борея"_s, u"2"_s, u"340,5"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"1"_s, u"200"_s},
    {u"Вельтания"_s, u"0"_s, u"0"_s, u"1"_s, u"90"_s, u"1"_s, u"50"_s, u"0"_s, u"0"_s},
    {u"Всего"_s, u"2"_s, u"340,5"_s, u"2"_s, u"340,5"_s, u"2"_s, u"410"_s, u"1"_s, u"200"_s},
};

// Per resource: volume, deals, sum, world price at the start and now.
const QList<QStringList> GameResources{
    {u"Трудовые ресурсы"_s, u"0"_s, u"0"_s, u"0"_s, u"10"_s, u"10"_s},
    {u"Пригодная территория"_s, u"0"_s, u"0"_s, u"0"_s, u"20"_s, u"20"_s},
    {u"Здания и оборудование"_s, u"0"_s, u"0"_s, u"0"_s, u"30"_s, u"30"_s},
    {u"Сырье и энергия"_s, u"0"_s, u"0"_s, u"0"_s, u"40"_s, u"40"_s},
    {u"Технологии"_s, u"0"_s, u"0"_s, u"0"_s, u"50"_s, u"50"_s},
    {u"Транспорт"_s, u"3"_s, u"1"_s, u"90"_s, u"60"_s, u"60"_s},
    {u"Образование"_s, u"0"_s, u"0"_s, u"0"_s, u"70"_s, u"70"_s},
    {u"Вооружение"_s, u"0"_s, u"0"_s, u"0"_s, u"80"_s, u"80"_s},
    {u"Жилье"_s, u"9"_s, u"2"_s, u"610,5"_s, u"90"_s, u"93,6"_s},
    {u"Продовольствие"_s, u"2"_s, u"1"_s, u"200"_s, u"100"_s, u"98"_s},
    {u"Бытовые услуги"_s, u"0"_s, u"0"_s, u"0"_s, u"110"_s, u"110"_s},
    {u"прочее"_s, u"1"_s, u"1"_s, u"50"_s, u""_s, u""_s},
};

// The text of a PDF, laid out as on the page.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return u"pdftotext failed: "_s + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of a text without their spaces: a row of a table as pdftotext lays it out reads as its
// cells run together (how it spaces them depends on the glyphs' positions, a time's digits included).
QStringList simplifiedLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        lines << QString(line).remove(u' ');
    return lines;
}

} // namespace

class SummaryTest : public QObject
{
    Q_OBJECT
private slots:
    void bothWindowsShowTheTitlesOverTheDeals_data();
    void bothWindowsShowTheTitlesOverTheDeals();
    void aGameInTheTableAndItsTotals();
    void theTableFollowsTheJournal();
    void openedWhileTheHistoryIsReadCompletesItself();
    void openedOnceTheHistoryIsReadTakesItsSummary();
    void theReport_data();
    void theReport();
    void theReportWrapsNamesAndWritesTheSeparator();
    void aReportThatCannotBeWritten();
    void theMainWindowOpensThePurchaseSummary();
    void settingsWindowIsEmpty();
};

void SummaryTest::bothWindowsShowTheTitlesOverTheDeals_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("fixedSize");
    QTest::newRow("Сводная таблица по покупкам") << 8 << true;
    QTest::newRow("Сводная таблица по операциям") << 9 << false;
}

void SummaryTest::bothWindowsShowTheTitlesOverTheDeals()
{
    QFETCH(int, window);
    QFETCH(bool, fixedSize);
    Program program;
    SummaryTableForm* form = summary(window);
    TextGrid* grid = control<TextGrid>(form, "StringGrid1");
    QCOMPARE(grid->colCount(), 6);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    auto* close = control<QPushButton>(form, "BitBtn1");
    QCOMPARE(plainCaption(close), u"Закрыть"_s);
    QVERIFY(close->font().bold());
    QCOMPARE(close->palette().color(QPalette::ButtonText), Red);
    QCOMPARE(plainCaption(control<QPushButton>(form, "BitBtn2")), u"Отчёт об игре…"_s);
    QCOMPARE(QKeySequence::mnemonic(control<QPushButton>(form, "BitBtn2")->text()).toString(), u"Alt+О"_s);
    QCOMPARE(form->layout()->sizeConstraint() == QLayout::SetFixedSize, fixedSize);

    // No journal: the titles over no rows, the same at every opening.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(activate(form));
        QCOMPARE(gridRow(grid, 0), Titles);
        QCOMPARE(grid->rowCount(), 1);
        click(form, "BitBtn1");
        QVERIFY(!form->isVisible());
    }
    // Both windows show the game's deals.
    playGame(program.dir);
    QVERIFY(activate(form));
    QCOMPARE(dataRows(grid), withTimes(GameDeals, dealTimes()));
    if (!fixedSize) {
        QVERIFY(form->minimumSize() != form->maximumSize());
        form->resize(form->sizeHint() + QSize(200, 100));
        QCOMPARE(form->size(), form->sizeHint() + QSize(200, 100));
    }
    QCOMPARE(program.errors.messages, QStringList());
}

void SummaryTest::aGameInTheTableAndItsTotals()
{
    Program program;
    playGame(program.dir);
    QVERIFY(openFromMainWindow("Button4", Form8));
    const QStringList times = dealTimes();
    QCOMPARE(times.size(), GameDeals.size());
    QCOMPARE(dataRows(Form8->StringGrid1), withTimes(GameDeals, times));
    QCOMPARE(gridRow(Form8->StateTotalsGrid, 0),
             (QStringList{u"Государство"_s, u"Куплено у гос-в"_s, u"на сумму"_s, u"Продано гос-вам"_s, u"на сумму"_s,
                          u"Куплено у биржи"_s, u"на сумму"_s, u"Продано бирже"_s, u"на сумму"_s}));
    QCOMPARE(dataRows(Form8->StateTotalsGrid), GameStates);
    QCOMPARE(gridRow(Form8->ResourceTotalsGrid, 0), (QStringList{u"Ресурс"_s, u"Объём, ед."_s, u"Сделок"_s,
                                                                 u"На сумму"_s, u"Цена в начале"_s, u"Цена сейчас"_s}));
    QCOMPARE(dataRows(Form8->ResourceTotalsGrid), GameResources);
    QCOMPARE(Form8->BalanceLabel->text(), QString(u"Между государствами: сделок 2, куплено = продано: 8 ед. на сумму "
                                                  "340,5. С биржей: куплено 5 ед. на сумму 410, продано 2 ед. на "
                                                  "сумму 200."_s));
    // The totals per state fit the window: no column scrolls out of sight, no title is cut.
    const TextGrid* states = Form8->StateTotalsGrid;
    QCOMPARE(states->horizontalScrollBar()->maximum(), 0);
    for (int col = 0; col < states->colCount(); ++col)
        QVERIFY(states->columnWidth(col) >= states->horizontalHeader()->sectionSizeHint(col));
    QCOMPARE(program.errors.messages, QStringList());
}

void SummaryTest::theTableFollowsTheJournal()
{
    Program program;
    playGame(program.dir);
    QVERIFY(activate(Form8));
    const QList<QStringList> before = dataRows(Form8->StringGrid1);
    QCOMPARE(before.size(), GameDeals.size());

    // A deal made while the window is closed is the last row at the next opening; the rows before stay.
    click(Form8, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    takeUp(Board::Sell, u"Вельтания"_s, u"Альбия"_s, u"Технологии"_s, 2, 1e6);
    QVERIFY(activate(Form8));
    QList<QStringList> rows = dataRows(Form8->StringGrid1);
    QCOMPARE(rows.size(), before.size() + 1);
    QCOMPARE(rows.mid(0, before.size()), before);
    QCOMPARE(rows.last().mid(1), (QStringList{u"Вельтания"_s, u"Альбия"_s, u"Технологии"_s, u"2"_s, u"1000000"_s}));
    QCOMPARE(gridRow(Form8->StateTotalsGrid, 1).mid(0, 3), (QStringList{u"Альбия"_s, u"1"_s, u"1000000"_s}));

    // A journal cut short (a new game in this folder) is read again from its start.
    click(Form8, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    program.dir.remove(JournalFile);
    takeUp(Board::Buy, u"Гардария"_s, u"Борея"_s, u"Образование"_s, 1, 7);
    QVERIFY(activate(Form8));
    rows = dataRows(Form8->StringGrid1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().mid(1), (QStringList{u"Борея"_s, u"Гардария"_s, u"Образование"_s, u"1"_s, u"7"_s}));
    QCOMPARE(dataRows(Form8->StateTotalsGrid),
             (QList<QStringList>{{u"Борея"_s, u"0"_s, u"0"_s, u"1"_s, u"7"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s},
                                 {u"Гардария"_s, u"1"_s, u"7"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s},
                                 {u"Всего"_s, u"1"_s, u"7"_s, u"1"_s, u"7"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}}));

    // Another window reads the shared journal after it was replaced by a longer one: the table starts
    // again from the new journal's first event, though its own refresh reports nothing reset.
    click(Form8, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    const qsizetype oldSize = program.dir.read(JournalFile).size();
    takeUp(Board::Sell, u"Альбия"_s, u"Борея"_s, u"Жилье"_s, 1, 3);
    const QByteArray deal = program.dir.read(JournalFile).mid(oldSize);
    program.dir.remove(JournalFile);
    program.dir.write(JournalFile, journalHeader() + deal + deal);
    QVERIFY(consoleJournal().refresh().reset);
    QVERIFY(activate(Form8));
    QCOMPARE(dataRows(Form8->StringGrid1).size(), 2);
    for (const QStringList& row : dataRows(Form8->StringGrid1))
        QCOMPARE(row.mid(1), (QStringList{u"Альбия"_s, u"Борея"_s, u"Жилье"_s, u"1"_s, u"3"_s}));
    QCOMPARE(program.errors.messages, QStringList());
}

// The summary opened while the history is still read on its thread shows the deals read so far with the
// reading's progress, and takes the rest by itself once the reading ends, totals included.
void SummaryTest::openedWhileTheHistoryIsReadCompletesItself()
{
    Program program;
    consoleJournal().refresh(); // the store forgets the last case's folder, as a console started here
    program.dir.writeSampleFiles();
    std::vector<JournalEvent> events;
    for (int i = 0; i < 20000; ++i) {
        JournalEvent deal =
            bidEvent(EventKind::BidTaken, Board::Sell, bid(u"Альбия"_s, u"Жилье"_s, 1, 2, i % 200 + 1), u"Борея"_s);
        deal.date = QDate(2026, 12, 17);
        deal.time = QTime(10, i % 60);
        events.push_back(deal);
    }
    JournalEvent last =
        bidEvent(EventKind::BidTaken, Board::Buy, bid(u"Борея"_s, u"Транспорт"_s, 3, 90, 7), u"Вельтания"_s);
    last.date = QDate(2026, 12, 17);
    last.time = QTime(11, 0);
    events.push_back(last);
    program.dir.write(JournalFile, journalHeader() + journalLines(events));
    QVERIFY(QFileInfo(JournalFile).size() > 2 * JournalPieceBytes);
    QVERIFY(activate(Form1));

    HeldReading held(consoleJournal());
    QVERIFY(held.start());
    QVERIFY(activate(Form8));
    QVERIFY(Form8->ReadingLine->isVisible());
    QVERIFY2(QRegularExpression(u"^Чтение журнала… [0-9]{1,2} %$"_s).match(Form8->ReadingLine->text()).hasMatch(),
             qPrintable(Form8->ReadingLine->text()));
    const int shown = Form8->StringGrid1->rowCount() - 1;
    QVERIFY2(shown > 0 && shown < 20001, qPrintable(QString::number(shown)));
    QCOMPARE(Form8->StateTotalsGrid->rowCount(), 4); // Альбия, Борея, Всего
    QVERIFY2(Form8->BalanceLabel->text().contains(u"сделок %1,"_s.arg(shown)), qPrintable(Form8->BalanceLabel->text()));

    held.letGo();
    QTRY_COMPARE_WITH_TIMEOUT(Form8->StringGrid1->rowCount(), 20002, 20000);
    QTRY_VERIFY(!Form8->ReadingLine->isVisible());
    QCOMPARE(gridRow(Form8->StringGrid1, 20001).mid(1),
             (QStringList{u"Вельтания"_s, u"Борея"_s, u"Транспорт"_s, u"3"_s, u"90"_s}));
    QCOMPARE(gridRow(Form8->StateTotalsGrid, 3),
             (QStringList{u"Вельтания"_s, u"0"_s, u"0"_s, u"1"_s, u"90"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    QVERIFY2(Form8->BalanceLabel->text().contains(u"сделок 20001,"_s), qPrintable(Form8->BalanceLabel->text()));
    QCOMPARE(program.errors.messages, QStringList());
}

// Once the history has been read on its thread, the summary starts from what that thread added up, and goes
// on adding the deals made after it: every deal counted once.
void SummaryTest::openedOnceTheHistoryIsReadTakesItsSummary()
{
    Program program;
    playGame(program.dir);
    consoleJournal().readAhead();
    consoleJournal().finishReadingAhead();
    QVERIFY(openFromMainWindow("Button4", Form8));
    std::size_t read = 0;
    QVERIFY(consoleJournal().summaryRead(read) != nullptr);
    QCOMPARE(read, consoleJournal().events().size());
    QCOMPARE(dataRows(Form8->StringGrid1), withTimes(GameDeals, dealTimes()));
    QCOMPARE(dataRows(Form8->StateTotalsGrid), GameStates);
    QCOMPARE(dataRows(Form8->ResourceTotalsGrid), GameResources);

    click(Form8, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    takeUp(Board::Sell, u"Альбия"_s, u"Борея"_s, u"Жилье"_s, 1, 3);
    QVERIFY(activate(Form8));
    const QList<QStringList> rows = dataRows(Form8->StringGrid1);
    QCOMPARE(rows.size(), GameDeals.size() + 1);
    QCOMPARE(rows.back().mid(1), (QStringList{u"Альбия"_s, u"Борея"_s, u"Жилье"_s, u"1"_s, u"3"_s}));
    QVERIFY2(Form8->BalanceLabel->text().startsWith(u"Между государствами: сделок 3,"_s),
             qPrintable(Form8->BalanceLabel->text()));
    QCOMPARE(program.errors.messages, QStringList());
}

void SummaryTest::theReport_data()
{
    QTest::addColumn<bool>("printed");
    QTest::newRow("PDF file") << false;
    QTest::newRow("printer") << true;
}

// The report holds the totals per state and per resource and every deal, and says where it went.
void SummaryTest::theReport()
{
    QFETCH(bool, printed);
    Program program;
    playGame(program.dir);
    QVERIFY(openFromMainWindow("Button4", Form8));
    const QString path = program.dir.path() + u"/отчёт игры.pdf"_s;
    int asked = 0;
    Form8->chooseReportFile = [&] {
        ++asked;
        return path;
    };
    Form8->choosePrinter = [&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    click(Form8, printed ? "BitBtn3" : "BitBtn2");
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(asked, 1);
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(Form8->ReportLabel->text(), u"Отчёт записан: "_s + path);
    // The report's dialog opens next where this one went (a printer's file is not the dialog's).
    if (!printed)
        QCOMPARE(saveDialogPath(ReportFolderKey, u"otchet.pdf"_s), program.dir.path() + u"/otchet.pdf"_s);

    const QString text = pdfText(path);
    const QStringList lines = simplifiedLines(text);
    QVERIFY2(lines.contains(u"Отчётобигре"_s), qPrintable(text));
    QList<QStringList> rows = GameStates + GameResources + withTimes(GameDeals, dealTimes());
    for (const QStringList& row : rows)
        QVERIFY2(lines.contains(row.join(u""_s).remove(u' ')), qPrintable(row.join(u' ') + u"\n"_s + text));
    QVERIFY2(text.simplified().contains(u"Между государствами: сделок 2, куплено = продано: 8 ед. на сумму 340,5."_s),
             qPrintable(text));
    // A chart for every resource of the catalogue, headed by its name.
    for (const QString& name : resourceNames())
        QVERIFY2(text.count(name) >= 2, qPrintable(name));
}

// A name too long for its column wraps onto the lines beneath, never cut short, and the charts' price
// axes write numbers as the console does, with its decimal separator.
void SummaryTest::theReportWrapsNamesAndWritesTheSeparator()
{
    Program program;
    playGame(program.dir);
    const QString kingdom = u"Королевство Эльфийских Островов и Прибрежных Земель Северного Моря"_s;
    takeUp(Board::Sell, kingdom, u"Борея"_s, u"Жилье"_s, 1, 12.5);
    completeOrder(exchange, book(u"Борея"_s, purchaseOperation(1), 1, 10)); // Трудовые ресурсы 10 → 10,1
    QVERIFY(openFromMainWindow("Button4", Form8));
    const QString path = program.dir.path() + u"/отчёт.pdf"_s;
    Form8->chooseReportFile = [&] { return path; };
    click(Form8, "BitBtn2");
    QCOMPARE(program.errors.messages, QStringList());

    const QString text = pdfText(path);
    QVERIFY2(!text.contains(u'…'), qPrintable(text));
    // In the totals per state and among the deals, as seller.
    for (const QString& word : kingdom.split(u' '))
        QVERIFY2(text.count(word) >= 2, qPrintable(word + u"\n"_s + text));
    // Трудовые ресурсы went from 10 to 10,1: its axis has ticks 9,95 to 10,15.
    for (const QString& tick : {u"9,95"_s, u"10,05"_s, u"10,15"_s})
        QVERIFY2(text.contains(tick), qPrintable(tick));
    // A number with a point: only the report's date ("17.12.2026") has points, and never just one.
    static const QRegularExpression pointNumber(uR"((?<![\d.])\d+\.\d+(?![\d.]))"_s);
    QVERIFY2(!text.contains(pointNumber), qPrintable(pointNumber.match(text).captured()));
}

void SummaryTest::aReportThatCannotBeWritten()
{
    Program program;
    playGame(program.dir);
    QVERIFY(activate(Form8));
    const QString path = program.dir.path() + u"/нет такой папки/отчёт.pdf"_s;
    Form8->chooseReportFile = [&] { return path; };
    click(Form8, "BitBtn2");
    QCOMPARE(program.errors.take(), QStringList{u"Отчёт не записан: файл «"_s + path + u"» не открыт"_s});
    QCOMPARE(Form8->ReportLabel->text(), QString());
    // A report not written leaves its folder unremembered.
    QVERIFY(!saveDialogPath(ReportFolderKey, u"otchet.pdf"_s).contains(u"нет такой папки"_s));

    // Cancelling the dialog writes nothing and says nothing.
    Form8->chooseReportFile = [] { return QString(); };
    click(Form8, "BitBtn2");
    QCOMPARE(program.errors.messages, QStringList());
    QCOMPARE(Form8->ReportLabel->text(), QString());
}

void SummaryTest::theMainWindowOpensThePurchaseSummary()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "Button4"); // "сводная таблица по операциям"
    QVERIFY(waitForActiveWindow(Form8));
    QCOMPARE(gridRow(Form8->StringGrid1, 0), Titles);
    QVERIFY(!Form9->isVisible());
    click(Form8, "BitBtn1");
    QVERIFY(!Form8->isVisible());
    QVERIFY(waitForActiveWindow(Form1));
}

void SummaryTest::settingsWindowIsEmpty()
{
    Program program;
    QCOMPARE(Form11->windowTitle(), u"Настройка"_s);
    QCOMPARE(Form11->findChildren<QWidget*>().size(), 0);
    QVERIFY(activate(Form11));
    QCOMPARE(program.errors.messages, QStringList());
}

QTEST_MAIN(SummaryTest)
#include "tst_summary.moc"
