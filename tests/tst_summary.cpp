// The game's summary as the operator meets it: the deals of the journal in the table, the totals per
// state and per resource, the report written to a PDF or printed, and the settings window.
#include "tests/support/TestSupport.h"

#include "core/Bids.h"
#include "core/JournalFollower.h"
#include "core/OrderDesk.h"
#include "ui/Controls.h"
#include "ui/Mnemonics.h"
#include "ui/SummaryTable.h"
#include "ui/Unit1.h"
#include "ui/Unit11.h"
#include "ui/Unit8.h"
#include "ui/Unit9.h"

#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

using namespace birzha;
using namespace testsupport;

namespace {

const QStringList Titles{"Время", "Гос-во продавец", "Гос-во покупатель", "Тип ресурса", "Кол-во", "Цена"};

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
    zayavka bid;
    bid.time = "10:00:00";
    bid.state = state;
    bid.resource = resource;
    bid.quantity = quantity;
    bid.price = price;
    const std::int32_t n = postBid(exchange, board, bid);
    takeUpBid(exchange, board, n, taker);
}

std::int32_t book(const QString& state, const QString& operation, int quantity, double sum)
{
    zak order;
    order.time = "10:05:00";
    order.state = state;
    order.operation = operation;
    order.quantity = quantity;
    order.price = sum;
    order.paymentOrder = "П-1";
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
    dir.writeLines("koef", {"0,01"});
    QVERIFY(activate(Form1)); // reads the world prices
    takeUp(Board::Sell, "Альбия", "Борея", "Жилье", 5, 250.5);
    takeUp(Board::Buy, "Борея", "Вельтания", "Транспорт", 3, 90);
    completeOrder(exchange, book("Альбия", purchaseOperation(9), 4, 360)); // Жилье 90 → 93,6
    completeOrder(exchange, book("Борея", saleOperation(10), -2, 200));    // Продовольствие 100 → 98
    completeOrder(exchange, book("Вельтания", "Покупка нефти у биржи", 1, 50)); // moves no price
    deleteOrder(exchange, book("Альбия", purchaseOperation(1), 7, 70));
    zayavka withdrawn;
    withdrawn.state = "Альбия";
    withdrawn.resource = "Жилье";
    withdrawn.quantity = 1;
    withdrawn.price = 1;
    withdrawBid(exchange, Board::Sell, postBid(exchange, Board::Sell, withdrawn));
}

const QList<QStringList> GameDeals{
    {"Альбия", "Борея", "Жилье", "5", "250,5"},
    {"Вельтания", "Борея", "Транспорт", "3", "90"},
    {"Биржа", "Альбия", "Жилье", "4", "360"},
    {"Борея", "Биржа", "Продовольствие", "2", "200"},
    {"Биржа", "Вельтания", "Покупка нефти у биржи", "1", "50"},
};

// Per state: deals and sums bought from states, sold to states, bought from the exchange, sold to it.
const QList<QStringList> GameStates{
    {"Альбия", "0", "0", "1", "250,5", "1", "360", "0", "0"},
    {"Борея", "2", "340,5", "0", "0", "0", "0", "1", "200"},
    {"Вельтания", "0", "0", "1", "90", "1", "50", "0", "0"},
    {"Всего", "2", "340,5", "2", "340,5", "2", "410", "1", "200"},
};

// Per resource: volume, deals, sum, world price at the start and now.
const QList<QStringList> GameResources{
    {"Трудовые ресурсы", "0", "0", "0", "10", "10"},
    {"Пригодная территория", "0", "0", "0", "20", "20"},
    {"Здания и оборудование", "0", "0", "0", "30", "30"},
    {"Сырье и энергия", "0", "0", "0", "40", "40"},
    {"Технологии", "0", "0", "0", "50", "50"},
    {"Транспорт", "3", "1", "90", "60", "60"},
    {"Образование", "0", "0", "0", "70", "70"},
    {"Вооружение", "0", "0", "0", "80", "80"},
    {"Жилье", "9", "2", "610,5", "90", "93,6"},
    {"Продовольствие", "2", "1", "200", "100", "98"},
    {"Бытовые услуги", "0", "0", "0", "110", "110"},
    {"прочее", "1", "1", "50", "", ""},
};

// The text of a PDF, laid out as on the page.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "pdftotext failed: " + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of a text without their spaces: a row of a table as pdftotext lays it out reads as its
// cells run together (how it spaces them depends on the glyphs' positions, a time's digits included).
QStringList simplifiedLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split('\n'))
        lines << QString(line).remove(' ');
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
    void theReport_data();
    void theReport();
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
    QCOMPARE(plainCaption(close), QString("Закрыть"));
    QVERIFY(close->font().bold());
    QCOMPARE(close->palette().color(QPalette::ButtonText), Red);
    QCOMPARE(plainCaption(control<QPushButton>(form, "BitBtn2")), QString("Отчёт об игре…"));
    QCOMPARE(QKeySequence::mnemonic(control<QPushButton>(form, "BitBtn2")->text()).toString(), QString("Alt+О"));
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
             (QStringList{"Государство", "Куплено у гос-в", "на сумму", "Продано гос-вам", "на сумму",
                          "Куплено у биржи", "на сумму", "Продано бирже", "на сумму"}));
    QCOMPARE(dataRows(Form8->StateTotalsGrid), GameStates);
    QCOMPARE(gridRow(Form8->ResourceTotalsGrid, 0),
             (QStringList{"Ресурс", "Объём, ед.", "Сделок", "На сумму", "Цена в начале", "Цена сейчас"}));
    QCOMPARE(dataRows(Form8->ResourceTotalsGrid), GameResources);
    QCOMPARE(Form8->BalanceLabel->text(), QString("Между государствами: сделок 2, куплено = продано: 8 ед. на сумму "
                                                  "340,5. С биржей: куплено 5 ед. на сумму 410, продано 2 ед. на "
                                                  "сумму 200."));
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
    takeUp(Board::Sell, "Вельтания", "Альбия", "Технологии", 2, 1e6);
    QVERIFY(activate(Form8));
    QList<QStringList> rows = dataRows(Form8->StringGrid1);
    QCOMPARE(rows.size(), before.size() + 1);
    QCOMPARE(rows.mid(0, before.size()), before);
    QCOMPARE(rows.last().mid(1), (QStringList{"Вельтания", "Альбия", "Технологии", "2", "1000000"}));
    QCOMPARE(gridRow(Form8->StateTotalsGrid, 1).mid(0, 3), (QStringList{"Альбия", "1", "1000000"}));

    // A journal cut short (a new game in this folder) is read again from its start.
    click(Form8, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    program.dir.remove(JournalFile);
    takeUp(Board::Buy, "Гардария", "Борея", "Образование", 1, 7);
    QVERIFY(activate(Form8));
    rows = dataRows(Form8->StringGrid1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().mid(1), (QStringList{"Борея", "Гардария", "Образование", "1", "7"}));
    QCOMPARE(dataRows(Form8->StateTotalsGrid), (QList<QStringList>{{"Борея", "0", "0", "1", "7", "0", "0", "0", "0"},
                                                                   {"Гардария", "1", "7", "0", "0", "0", "0", "0", "0"},
                                                                   {"Всего", "1", "7", "1", "7", "0", "0", "0", "0"}}));

    // Another window reads the shared journal after it was replaced by a longer one: the table starts
    // again from the new journal's first event, though its own refresh reports nothing reset.
    click(Form8, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form1));
    const qsizetype oldSize = program.dir.read(JournalFile).size();
    takeUp(Board::Sell, "Альбия", "Борея", "Жилье", 1, 3);
    const QByteArray deal = program.dir.read(JournalFile).mid(oldSize);
    program.dir.remove(JournalFile);
    program.dir.write(JournalFile, journalHeader() + deal + deal);
    QVERIFY(consoleJournal().refresh().reset);
    QVERIFY(activate(Form8));
    QCOMPARE(dataRows(Form8->StringGrid1).size(), 2);
    for (const QStringList& row : dataRows(Form8->StringGrid1))
        QCOMPARE(row.mid(1), (QStringList{"Альбия", "Борея", "Жилье", "1", "3"}));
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
    const QString path = program.dir.path() + "/отчёт игры.pdf";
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
    QCOMPARE(Form8->ReportLabel->text(), "Отчёт записан: " + path);

    const QString text = pdfText(path);
    const QStringList lines = simplifiedLines(text);
    QVERIFY2(lines.contains("Отчётобигре"), qPrintable(text));
    QList<QStringList> rows = GameStates + GameResources + withTimes(GameDeals, dealTimes());
    for (const QStringList& row : rows)
        QVERIFY2(lines.contains(row.join("").remove(' ')), qPrintable(row.join(' ') + "\n" + text));
    QVERIFY2(text.simplified().contains("Между государствами: сделок 2, куплено = продано: 8 ед. на сумму 340,5."),
             qPrintable(text));
    // A chart for every resource of the catalogue, headed by its name.
    for (const QString& name : resourceNames())
        QVERIFY2(text.count(name) >= 2, qPrintable(name));
}

void SummaryTest::aReportThatCannotBeWritten()
{
    Program program;
    playGame(program.dir);
    QVERIFY(activate(Form8));
    const QString path = program.dir.path() + "/нет такой папки/отчёт.pdf";
    Form8->chooseReportFile = [&] { return path; };
    click(Form8, "BitBtn2");
    QCOMPARE(program.errors.take(), QStringList{"Отчёт не записан: файл «" + path + "» не открыт"});
    QCOMPARE(Form8->ReportLabel->text(), QString());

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
    QCOMPARE(Form11->windowTitle(), QString("Настройка"));
    QCOMPARE(Form11->findChildren<QWidget*>().size(), 0);
    QVERIFY(activate(Form11));
    QCOMPARE(program.errors.messages, QStringList());
}

QTEST_MAIN(SummaryTest)
#include "tst_summary.moc"
