/*
 * Drives the main window as an operator would, by activating windows, clicking buttons and
 * pressing Alt-letters, then checks the shared exchange state and the text of the two bid grids.
 * Nearly every test starts a Program, most of them fill its folder with sample files, and
 * activating Form1 makes it read orders, prices and quotas and then refill its boards. That
 * reading happens only when another program window was active before, so a test that changes data
 * in between must activate a second form first. The secondary forms are handles: using one as a
 * window makes it, while created() only looks.
 */
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/base/NumberText.h"
#include "core/files/DataFiles.h"
#include "ui/board/BoardControl.h"
#include "ui/board/InboxWindow.h"
#include "ui/board/ParticipantCodesWindow.h"
#include "ui/framework/Mnemonics.h"
#include "ui/help/HelpWindow.h"
#include "ui/journal/JournalWindow.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit10.h"
#include "ui/windows/Unit11.h"
#include "ui/windows/Unit12.h"
#include "ui/windows/Unit13.h"
#include "ui/windows/Unit14.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit16.h"
#include "ui/windows/Unit17.h"
#include "ui/windows/Unit2.h"
#include "ui/windows/Unit3.h"
#include "ui/windows/Unit4.h"
#include "ui/windows/Unit5.h"
#include "ui/windows/Unit6.h"
#include "ui/windows/Unit7.h"
#include "ui/windows/Unit8.h"
#include "ui/windows/Unit9.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Tests share the global forms and exchange, so
// each one that needs them holds its own local Program.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void createsSeventeenHiddenWindowsInOrder();
    void hiddenWindowsAreMadeAtTheirFirstUse();
    void boardsHaveTitlesWidthsAndARowForEveryBid();
    void activationListsBidsInUsePackedInSlotOrder();
    void activationRereadsOrdersPricesAndQuotas();
    void activationStopsAtTheFirstBadFile_data();
    void activationStopsAtTheFirstBadFile();
    void activationFiresOnAChangeOfWindowOnly();
    void buttonsOpenTheirWindows_data();
    void buttonsOpenTheirWindows();
    void withdrawButtonsChooseTheBoardFirst();
    void buttonsBringTheirOpenWindowToTheFront();
    void closingASecondaryWindowReturnsToTheMainWindow();
    void exitEndsTheEventLoop_data();
    void exitEndsTheEventLoop();
    void everyButtonHasALetterOfItsOwn();
    void statusLineStartsEmptyAndKeepsItsWidth();
    void qtsOwnDialogsSpeakRussian();
};

void MainWindowTest::createsSeventeenHiddenWindowsInOrder()
{
    Program program;
    // Putting a handle into this list converts it to TForm*, which is the first use that makes a
    // hidden window, so all seventeen exist before the loop. The position in the list matters: the
    // entry at index 15 must be Form16 of class TForm16.
    const QList<QPair<TForm*, QString>> forms{
        {Form1, u"БИРЖА"_s},
        {Form2, u"Снять с торгов"_s},
        {Form3, u"Заявка на покупку"_s},
        {Form4, u"Заявка на продажу"_s},
        {Form5, u"Купить у биржи"_s},
        {Form6, u"Продать бирже"_s},
        {Form7, u"Мировые цены"_s},
        {Form8, u"Сводная таблица по покупкам"_s},
        {Form9, u"Сводная таблица по операциям"_s},
        {Form10, u"Квоты на ресурс"_s},
        {Form11, u"Настройка"_s},
        {Form12, u"Изменить цены"_s},
        {Form13, u"Купить"_s},
        {Form14, u"Продать"_s},
        {Form15, u"Забронированные заказы"_s},
        {Form16, u""_s},
        {Form17, u"Настройка списка государств"_s},
    };
    for (int i = 0; i < forms.size(); ++i) {
        TForm* form = forms[i].first;
        QVERIFY2(form, qPrintable(u"Form%1 missing"_s.arg(i + 1)));
        QCOMPARE(form->objectName(), u"Form%1"_s.arg(i + 1));
        // The name comes from the meta-object, so a form class that lacks its own Q_OBJECT would
        // report its base class here and fail.
        QCOMPARE(QString::fromLatin1(form->metaObject()->className()), u"TForm%1"_s.arg(i + 1));
        QCOMPARE(form->windowTitle(), forms[i].second);
        QVERIFY(!form->isVisible());
        // Closing goes back to the window it opens from: the booked-orders list for the order window,
        // the main window for every other one; the main window goes back nowhere.
        TForm* back = form == Form1 ? nullptr : form == Form16.created() ? static_cast<TForm*>(Form15) : Form1;
        QCOMPARE(form->returnWindow(), back);
    }
    // The counters hold the next number to give out, so 1 means that nothing has been posted or
    // booked. A withdrawSide of 0 is the sale board.
    QCOMPARE(exchange.nextBuyBid, 1);
    QCOMPARE(exchange.nextSellBid, 1);
    QCOMPARE(exchange.nextOrder, 1);
    QCOMPARE(exchange.withdrawSide, 0);
}

// Start-up builds the main window only; a hidden window is made when something first uses it.
void MainWindowTest::hiddenWindowsAreMadeAtTheirFirstUse()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(Form1);
    // created() has to be used here, since naming the form as a window would make it and spoil the
    // check.
    QVERIFY(!Form3.created());
    QVERIFY(!Form15.created());
    QVERIFY(!Form16.created());
    // Reading the files and filling the boards must not make any other window as a side effect;
    // Form3 stands as the sample.
    QVERIFY(activate(Form1));
    QVERIFY(!Form3.created());

    click(Form1, "Button1");
    QVERIFY(Form3.created());
    QVERIFY(waitForActiveWindow(Form3.created()));
    QVERIFY(!Form4.created());

    // The order window returns to the booked-orders list, made with it if need be.
    TForm* back = Form16->returnWindow();
    // Form15 is looked up through created() here and in the next line. Converting the handle
    // itself would make the window and hide a failure of Form16 to do so.
    QVERIFY(Form15.created());
    QCOMPARE(back, static_cast<TForm*>(Form15.created()));
}

void MainWindowTest::boardsHaveTitlesWidthsAndARowForEveryBid()
{
    Program program;
    const QStringList titles{u"№"_s, u"Время"_s, u"Государство"_s, u"Тип ресурса"_s, u"Кол-во"_s, u"Цена"_s};
    QCOMPARE(gridRow(Form1->StringGrid1, 0), titles);
    QCOMPARE(gridRow(Form1->StringGrid2, 0), titles);
    // The boards differ by a pixel or two in the first and last columns only: 30 and 64 for sales,
    // 31 and 62 for purchases.
    const QList<int> sale{30, 66, 129, 197, 65, 64}, purchase{31, 66, 129, 197, 65, 62};
    for (int col = 0; col < 6; ++col) {
        QCOMPARE(Form1->StringGrid1->columnWidth(col), sale[col]);
        QCOMPARE(Form1->StringGrid2->columnWidth(col), purchase[col]);
    }
    // Row 0 holds the titles, so 200 bid slots need 201 rows.
    QCOMPARE(Form1->StringGrid1->rowCount(), 201);
    QCOMPARE(Form1->StringGrid2->rowCount(), 201);
    QCOMPARE(Form1->StringGrid1->verticalHeader()->defaultSectionSize(), 18);
    QCOMPARE(Form1->Label1->text(), u"Продажа"_s);
    QCOMPARE(Form1->Label2->text(), u"Покупка"_s);
    // the fifteen, "Журнал операций", "Табло", "Справка" and "Входящие" (hidden while proposals are off)
    QCOMPARE(Form1->findChildren<QPushButton*>().size(), 19);
    // isHidden() rather than !isVisible(): the main window is not shown yet, so every button on it
    // is invisible, but only one hidden by itself counts as hidden.
    QVERIFY(Form1->InboxButton->isHidden());
}

void MainWindowTest::activationListsBidsInUsePackedInSlotOrder()
{
    Program program;
    program.dir.writeSampleFiles();
    // Purchase slots 1 to 4 get quantities 10, 20, 30, 40 and prices 2.5, 5, 7.5, 10, so each row
    // can be told from the others.
    for (int i = 1; i <= 4; ++i)
        exchange.appendBid(Board::Buy, bid(u"Гос%1"_s.arg(i), resourceName(i), i * 10, i * 2.5));
    exchange.appendBid(Board::Sell, bid(u"Продавец"_s, resourceName(9), 7, 1e20));
    // Leaves a gap between slots 2 and 4, which the board has to close when it lists the bids.
    exchange.clearBid(Board::Buy, 3);
    // The sale board already has its first bid, so n = 1 is skipped and the other 199 appends fill
    // it exactly; one more would go past the last slot.
    for (int n = 1; n <= BidSlots; ++n) // a full board shows its 200th bid too
        if (n > 1)
            exchange.appendBid(Board::Sell, bid(u"Продавец"_s, resourceName(1), n, n));

    QVERIFY(activate(Form1));
    QVERIFY(program.errors.messages.isEmpty());
    TextGrid* purchase = Form1->StringGrid2;
    QCOMPARE(gridRow(purchase, 1), QStringList({u"1"_s, u"10:00:00"_s, u"Гос1"_s, resourceName(1), u"10"_s, u"2,5"_s}));
    QCOMPARE(gridRow(purchase, 2), QStringList({u"2"_s, u"10:00:00"_s, u"Гос2"_s, resourceName(2), u"20"_s, u"5"_s}));
    // The first column shows the slot number, not the row: slot 4 moves up to row 3 but is still
    // called 4, the number an operator needs to refer to the bid.
    QCOMPARE(gridRow(purchase, 3), QStringList({u"4"_s, u"10:00:00"_s, u"Гос4"_s, resourceName(4), u"40"_s, u"10"_s}));
    QCOMPARE(gridRow(purchase, 4), QStringList(6, QString()));
    QCOMPARE(gridRow(Form1->StringGrid1, 1),
             QStringList({u"1"_s, u"10:00:00"_s, u"Продавец"_s, resourceName(9), u"7"_s, u"1E20"_s}));
    QCOMPARE(Form1->StringGrid1->cell(0, 200), u"200"_s);

    // A bid taken up on the next return: the rows below it move up and the last row empties.
    exchange.clearBid(Board::Buy, 2);
    // Form1 is already the last active program window, so without this detour its activation would
    // not fire and the board would keep the old rows.
    QVERIFY(activate(Form8));
    QVERIFY(activate(Form1));
    QCOMPARE(purchase->cell(0, 1), u"1"_s);
    QCOMPARE(purchase->cell(0, 2), u"4"_s);
    // Row 3 held slot 4 a moment ago. A refill that wrote only the bids in use would leave that
    // bid listed twice.
    QCOMPARE(gridRow(purchase, 3), QStringList(6, QString()));
}

void MainWindowTest::activationRereadsOrdersPricesAndQuotas()
{
    Program program;
    program.dir.writeSampleFiles();
    // Two orders are written, so the next free number becomes 3. The second price is typed with a
    // decimal comma and must come back as 7.5.
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(5), 5, u"100"_s) +
                                           orderLines(0, saleOperation(2), -3, u"7,5"_s));
    QVERIFY(activate(Form1));
    QVERIFY(program.errors.messages.isEmpty());
    QCOMPARE(exchange.nextOrder, 3);
    QCOMPARE(exchange.orders[2].operation, saleOperation(2));
    QCOMPARE(exchange.orders[2].price, 7.5);
    // Prices and quotas are indexed from 1. The sample files give resource i a price of 10 * i and
    // a quota of 100 * i, hence 110 for index 11 and 700 for index 7.
    QCOMPARE(exchange.worldPrices[11], 110.0);
    QCOMPARE(exchange.quotas[7], 700.0);
}

void MainWindowTest::activationStopsAtTheFirstBadFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // The two flags follow the reading order, zakaz, then cena, then kvota: a file counts as read
    // only if every file before it and the file itself were good.
    QTest::addColumn<bool>("ordersRead");
    QTest::addColumn<bool>("pricesRead");
    // Empty content together with "File not found" tells the test to delete the file instead of
    // writing an empty one.
    QTest::newRow("no zakaz") << "zakaz" << QByteArray() << "File not found" << false << false;
    QTest::newRow("bad zakaz") << "zakaz" << fileLines({u"x"_s}) << "'x' is not a valid integer value" << false
                               << false;
    // The bad text stands on the third line on purpose, so that the test can see the first two
    // prices taken over and the third left alone.
    QTest::newRow("bad cena") << "cena" << fileLines({u"1"_s, u"2"_s, u"abc"_s})
                              << "'abc' is not a valid floating point value" << true << false;
    QTest::newRow("no kvota") << "kvota" << QByteArray() << "File not found" << true << true;
}

// The boards are neither cleared nor refilled when a file cannot be read; what was read stays.
void MainWindowTest::activationStopsAtTheFirstBadFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, ordersRead);
    QFETCH(bool, pricesRead);

    Program program;
    program.dir.writeSampleFiles();
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(1), 2, u"3"_s));
    exchange.appendBid(Board::Sell, bid(u"Первый"_s, resourceName(1), 1, 1));
    // A good activation first, so that the board shows a known bid and the later checks can tell
    // an untouched board from an empty one.
    QVERIFY(activate(Form1));
    QCOMPARE(Form1->StringGrid1->cell(2, 1), u"Первый"_s);

    // Changes that a good activation would show.
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(1), 2, u"3"_s) +
                                           orderLines(2, purchaseOperation(1), 2, u"3"_s));
    // Each changed value differs from the sample one, 5 against 100 for the first quota and 7
    // against 30 for the third price, so a value shows which file it came from.
    program.dir.writeLines(u"kvota"_s, QStringList(11, u"5"_s));
    if (file != u"cena"_s)
        program.dir.writeLines(u"cena"_s, QStringList(11, u"7"_s));
    exchange.clearBid(Board::Sell, 1);
    exchange.appendBid(Board::Sell, bid(u"Второй"_s, resourceName(2), 2, 2));
    // This must follow the good writes above, since it replaces or removes one of the files they
    // have just made.
    if (content.isEmpty() && message == u"File not found"_s)
        program.dir.remove(file);
    else
        program.dir.write(file, content);

    QVERIFY(activate(Form8));
    QVERIFY(activate(Form1));
    // Exactly one message is expected: the failure is told once and the reading ends there.
    QCOMPARE(program.errors.take(), QStringList{message});
    // The first activation read one order, leaving 2. The rewritten zakaz has two, so 3 proves
    // that it was read again.
    QCOMPARE(exchange.nextOrder, ordersRead ? 3 : 2);
    if (file == u"cena"_s) {
        // The sample price was 20, so 2 can only come from the second line of the broken file.
        QCOMPARE(exchange.worldPrices[2], 2.0); // the lines before the bad one stay read
        QCOMPARE(exchange.worldPrices[3], 30.0);
    } else {
        QCOMPARE(exchange.worldPrices[3], pricesRead ? 7.0 : 30.0);
    }
    QCOMPARE(exchange.quotas[1], 100.0); // quotas are never reached
    // The first bid has been cleared from the exchange and a second appended, yet the row must
    // still show the first. The empty row below rules out a partial refill.
    QCOMPARE(Form1->StringGrid1->cell(2, 1), u"Первый"_s);
    QCOMPARE(Form1->StringGrid1->cell(2, 2), QString());
}

void MainWindowTest::activationFiresOnAChangeOfWindowOnly()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    QCOMPARE(exchange.nextOrder, 1);

    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(1), 2, u"3"_s));
    // Back to the same window, as when the operator returns from another application: nothing fires.
    QWidget other;
    // A plain QWidget is not a TForm, so it does not count as a program window and Form1 remains
    // the last active one.
    QVERIFY(activate(&other));
    QVERIFY(activate(Form1));
    QCOMPARE(exchange.nextOrder, 1);

    // Another program window in between: the main window rereads its files.
    QVERIFY(activate(Form11));
    QVERIFY(activate(Form1));
    QCOMPARE(exchange.nextOrder, 2);
    QCOMPARE(TForm::lastActive(), Form1);
}

// Each button opens its window, clicked or by its Alt-letter.
void MainWindowTest::buttonsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("how");
    // Each entry gives the row name, the button's object name and the number of the form it opens.
    // Both withdrawal buttons lead to Form2, so their row names carry the board; with three ways
    // of pressing, the fourteen entries make 42 rows.
    const QList<std::tuple<const char*, const char*, int>> buttons{{"Заявка на продажу", "Button2", 4},
                                                                   {"Купить", "Button6", 13},
                                                                   {"Продать", "Button5", 14},
                                                                   {"Заявка на покупку", "Button1", 3},
                                                                   {"сводная таблица", "Button4", 8},
                                                                   {"Бронир. заказ", "BitBtn4", 15},
                                                                   {"Купить у биржи", "BitBtn2", 5},
                                                                   {"Продать бирже", "BitBtn3", 6},
                                                                   {"МИРОВЫЕ ЦЕНЫ", "BitBtn1", 7},
                                                                   {"Изменить цены", "Button10", 12},
                                                                   {"Квоты", "Button11", 10},
                                                                   {"Настройка", "RzBitBtn1", 17},
                                                                   {"Снять с торгов (продажа)", "Button7", 2},
                                                                   {"Снять с торгов (покупка)", "Button8", 2}};
    // 0: clicked; 1: its Alt-letter; 2: Alt and the key of that letter under the Latin layout.
    for (const auto& [row, button, form] : buttons)
        for (int how : {0, 1, 2})
            QTest::addRow("%s%s", row,
                          how == 0   ? ""
                          : how == 1 ? ", Alt-letter"
                                     : ", Alt-letter, Latin layout")
                << button << form << how;
}

void MainWindowTest::buttonsOpenTheirWindows()
{
    QFETCH(QString, button);
    QFETCH(int, form);
    QFETCH(int, how);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    if (how > 0) {
        // The letter is taken from the button's present caption, so a changed caption needs no
        // change here. The sequence is empty if the caption marks no letter.
        const QKeySequence letter = QKeySequence::mnemonic(control<QAbstractButton>(Form1, qPrintable(button))->text());
        QVERIFY(!letter.isEmpty());
        if (how == 1) {
            pressKeys(Form1, letter);
        } else {
            // The key code of a Cyrillic letter is its Unicode value, which makes the cast to a
            // character possible. A result of 0 means that no Latin key was found for the letter.
            const int latin = latinKeyOf(QChar(static_cast<char16_t>(letter[0].key())));
            QVERIFY(latin != 0);
            // Sent to a grid inside the window, not to the window itself, so the shortcut must
            // also work while a child widget receives the keys.
            pressKeys(Form1->StringGrid1, QKeySequence(Qt::ALT | Qt::Key(latin)));
        }
    } else {
        click(Form1, qPrintable(button));
    }
    QWidget* target = nullptr;
    // Searches the existing top-level windows by name. Going through the form's handle would make
    // the window, and the test could then pass without the button having done it.
    const auto opened = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"Form%1"_s.arg(form))
                target = w;
        return target != nullptr;
    };
    QTRY_VERIFY(opened()); // a letter presses its button a moment later
    QVERIFY(waitForActiveWindow(target));
    QVERIFY(target->isVisible());
    // Counts program windows only. Two are expected, the main window and the one just opened, so a
    // button that opened an extra window fails here.
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visible += qobject_cast<TForm*>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(visible, 2);
}

void MainWindowTest::withdrawButtonsChooseTheBoardFirst()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    // The purchase button goes first because withdrawSide starts at 0. Only after it has become 1
    // does a later 0 prove that the sale button sets the side too.
    click(Form1, "Button8");
    QCOMPARE(exchange.withdrawSide, 1);
    QVERIFY(Form2->isVisible());
    // Closed again so that the second visibility check shows a new opening, not a window left over
    // from the first click.
    Form2->closeForm();
    click(Form1, "Button7");
    QCOMPARE(exchange.withdrawSide, 0);
    QVERIFY(Form2->isVisible());
}

void MainWindowTest::buttonsBringTheirOpenWindowToTheFront()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "BitBtn4");
    QVERIFY(waitForActiveWindow(Form15));
    QVERIFY(activate(Form1));
    click(Form1, "BitBtn4"); // already open behind the main window: comes to the front again
    QVERIFY(waitForActiveWindow(Form15));

    // Every other button brings its open window to the front as well.
    QVERIFY(activate(Form1));
    // Shown directly, not by its button, so the click further down meets a window that is already
    // open and has only to bring it forward.
    Form5->show();
    settle();
    QVERIFY(activate(Form1));
    click(Form1, "BitBtn2");
    QVERIFY(waitForActiveWindow(Form5));
}

void MainWindowTest::closingASecondaryWindowReturnsToTheMainWindow()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "Button4");
    QVERIFY(waitForActiveWindow(Form8));
    // Written while Form8 is active, after the main window has done its reading. The new order can
    // therefore reach the exchange only through the return to Form1.
    program.dir.writeLines(u"zakaz"_s, orderLines(1, purchaseOperation(1), 2, u"3"_s));
    QTest::keyClick(Form8, Qt::Key_Escape);
    QVERIFY(!Form8->isVisible());
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.nextOrder, 2);        // the main window reread "zakaz" on its return
    QTest::keyClick(Form1, Qt::Key_Escape); // Escape never ends the program
    QVERIFY(Form1->isVisible());
}

void MainWindowTest::exitEndsTheEventLoop_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Выход") << false;
    QTest::newRow("close box") << true;
}

void MainWindowTest::exitEndsTheEventLoop()
{
    QFETCH(bool, closeBox);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    // Runs once the event loop below has started. Leaving the program before exec() would be lost,
    // since a request to exit does nothing while no loop is running.
    QTimer::singleShot(0, [closeBox] {
        if (closeBox)
            Form1->close();
        else
            click(Form1, "Button13");
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If neither way of leaving ends the loop, it is stopped after five seconds with 42, so the
    // comparison with 0 fails and the test run does not hang.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!Form1->isVisible());
}

// Every button of every window is pressed by Alt and a Cyrillic letter of its caption, and no two
// buttons of one window share a letter.
void MainWindowTest::everyButtonHasALetterOfItsOwn()
{
    Program program;
    // Listing the handles makes every window that does not exist yet, so their buttons can be
    // examined without opening any of them.
    QList<QWidget*> windows{Form1,  Form2,  Form3,  Form4,       Form5,    Form6,           Form7,
                            Form8,  Form9,  Form10, Form11,      Form12,   Form13,          Form14,
                            Form15, Form16, Form17, FormJournal, FormHelp, FormBoardControl};
    windows << FormParticipantCodes << FormInbox;
    for (QWidget* window : windows) {
        // A new set for each window: the same letter may serve in two windows, but not twice in
        // one, where Qt would find the shortcut ambiguous.
        QSet<QString> letters;
        // QAbstractButton also covers check boxes and radio buttons, so these need a letter of
        // their own as well.
        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        for (const QAbstractButton* button : buttons) {
            if (button->objectName().isEmpty() || qobject_cast<QTabBar*>(button->parentWidget()))
                continue; // a part of a Qt widget (a grid's corner button, a tab bar's arrows), not a control
            const QString where =
                window->objectName() + u"/"_s + button->objectName() + u" «"_s + button->text() + u"»"_s;
            const QString letter = QKeySequence::mnemonic(button->text()).toString();
            // The portable text of a mnemonic is "Alt+" and one letter, five characters in all; a
            // caption without a marked letter gives an empty string.
            QVERIFY2(letter.startsWith(u"Alt+"_s) && letter.size() == 5, qPrintable(where + u": no letter"_s));
            // The range is А to Я in capitals. Ё lies outside it at 0x0401, so a caption that
            // marks Ё fails, as does one that marks a Latin letter.
            QVERIFY2(letter.at(4) >= QChar(0x0410) && letter.at(4) <= QChar(0x042F),
                     qPrintable(where + u": "_s + letter));
            QVERIFY2(!letters.contains(letter), qPrintable(where + u": "_s + letter + u" twice"_s));
            letters.insert(letter);
        }
    }
}

// The status line says nothing before the first action, and a long text never widens the window.
void MainWindowTest::statusLineStartsEmptyAndKeepsItsWidth()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    QCOMPARE(Form1->StatusLine->text(), QString());
    const int width = Form1->width();
    showStatus(QString(300, QChar(0x0416)));
    // Lets the layout react to the long text first; comparing at once could pass before the window
    // had any chance to grow.
    QCoreApplication::processEvents();
    QCOMPARE(Form1->width(), width);
}

// Qt's own texts (the export's file dialog, standard buttons) come in Russian whatever the system's
// language.
void MainWindowTest::qtsOwnDialogsSpeakRussian()
{
    QVERIFY(speakRussian());
    // Pairs of translation context and source text. Both must match Qt's own strings exactly, as
    // translate() looks them up by the two together.
    const QList<QPair<const char*, const char*>> texts{
        {"QFileDialog", "Look in:"}, {"QPlatformTheme", "Save"}, {"QPlatformTheme", "Cancel"}};
    for (const auto& [context, text] : texts) {
        const QString translated = QCoreApplication::translate(context, text);
        // translate() gives back the source text when it finds no translation, so an unchanged
        // result means that the Russian texts are not loaded.
        QVERIFY2(translated != QString::fromLatin1(text), text);
        QVERIFY2(translated.contains(QRegularExpression(u"[а-яА-Я]"_s)), qPrintable(translated));
    }
}

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in a source file, not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
