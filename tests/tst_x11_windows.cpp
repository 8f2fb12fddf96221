// The windows under a real window manager: stacking, activation and keyboard focus as the operator
// meets them. Runs on a desktop of its own (Xvfb with openbox) started by the test command; the keys
// and clicks go through the X server, as the operator's do.
#include "tests/support/TestSupport.h"

#include "ui/Unit1.h"
#include "ui/Unit13.h"
#include "ui/Unit15.h"
#include "ui/Unit16.h"
#include "ui/Unit17.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Unit7.h"
#include "ui/Unit8.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace birzha;
using namespace testsupport;

namespace {

QWidget* windowNamed(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// Opens a window with its main-window button and waits until the window manager has made it active.
QWidget* openByClick(const char* button, const QString& form)
{
    if (!activate(Form1))
        return nullptr;
    if (!realClick(control<QWidget>(Form1, button)))
        return nullptr;
    QWidget* window = windowNamed(form);
    return window && waitForActiveWindow(window) ? window : nullptr;
}

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// The text a field shows: an edit's, or the box of a drop-down list.
QString fieldText(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    return {};
}

// The keys that type text ("12a"): one key press per character, through the X server.
QStringList keysOf(const QString& text)
{
    QStringList keys;
    for (QChar ch : text)
        keys << QString(ch);
    return keys;
}

// The window whose button opens form: the main window, or the booked-orders list for the order window.
QWidget* openerOf(const QString& form)
{
    return form == QLatin1String("Form16") ? static_cast<QWidget*>(Form15) : static_cast<QWidget*>(Form1);
}

} // namespace

class X11WindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aButtonActivatesItsWindow();
    void secondaryWindowsStayAboveTheMainWindow_data();
    void secondaryWindowsStayAboveTheMainWindow();
    void theOrderWindowStaysAboveTheBookedOrders();
    void tabLeavesEveryGrid_data();
    void tabLeavesEveryGrid();
    void theErrorBoxShowsItsDetailAndFitsItsTitle();
    void aReopenedWindowStartsAtItsFirstField_data();
    void aReopenedWindowStartsAtItsFirstField();
    void tabPassesTheUncheckedPriceAfterAReopening_data();
    void tabPassesTheUncheckedPriceAfterAReopening();
    void aRoundByKeyboardAlone();
};

void X11WindowsTest::initTestCase()
{
    QVERIFY2(haveWindowManager(), "these tests need X11 with a window manager (scripts/xsession.sh)");
}

void X11WindowsTest::aButtonActivatesItsWindow()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    click(Form1, "BitBtn1");
    QVERIFY(waitForActiveWindow(Form7));
    QCOMPARE(TForm::lastActive(), Form7.created());
    QVERIFY(program.errors.messages.isEmpty());
}

void X11WindowsTest::secondaryWindowsStayAboveTheMainWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");
    QTest::newRow("Заявка на покупку") << "Button1"
                                       << "Form3";
    QTest::newRow("Снять с торгов") << "Button7"
                                    << "Form2";
    QTest::newRow("Купить у биржи") << "BitBtn2"
                                    << "Form5";
    QTest::newRow("Бронир. заказ") << "BitBtn4"
                                   << "Form15";
    QTest::newRow("МИРОВЫЕ ЦЕНЫ") << "BitBtn1"
                                  << "Form7";
    QTest::newRow("сводная таблица") << "Button4"
                                     << "Form8";
    QTest::newRow("Настройка") << "RzBitBtn1"
                               << "Form17";
}

// A click on the main window activates it but leaves the open window above it; the window's button
// then brings it to the front again.
void X11WindowsTest::secondaryWindowsStayAboveTheMainWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    Program program;
    program.dir.writeSampleFiles();
    QWidget* window = openByClick(qPrintable(button), form);
    QVERIFY(window);

    QVERIFY(realClick(Form1->Label1)); // a part of the main window that no secondary window covers
    QVERIFY(waitForActiveWindow(Form1));
    QVERIFY(window->isVisible());
    const QList<WId> stacking = managerStacking();
    QVERIFY(stacking.contains(Form1->winId()));
    QVERIFY2(stacking.indexOf(window->winId()) > stacking.indexOf(Form1->winId()), "buried under the main window");

    QVERIFY(realClick(control<QWidget>(Form1, qPrintable(button))));
    QVERIFY(waitForActiveWindow(window));
    QVERIFY(program.errors.messages.isEmpty());
}

void X11WindowsTest::theOrderWindowStaysAboveTheBookedOrders()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openByClick("BitBtn4", "Form15"));
    QVERIFY(realClick(Form15->BitBtn1));
    QVERIFY(waitForActiveWindow(Form16));
    QVERIFY(realClick(Form15->StringGrid1, QPoint(20, Form15->StringGrid1->height() - 20)));
    QVERIFY(waitForActiveWindow(Form15));
    const QList<WId> stacking = managerStacking();
    QVERIFY(stacking.indexOf(Form16->winId()) > stacking.indexOf(Form15->winId()));
    QVERIFY(stacking.indexOf(Form15->winId()) > stacking.indexOf(Form1->winId()));
}

void X11WindowsTest::tabLeavesEveryGrid_data()
{
    QTest::addColumn<QString>("button"); // opens the window; empty: the main window itself
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    QTest::newRow("sale board") << ""
                                << "Form1"
                                << "StringGrid1"
                                << "Button7"
                                << "Button14";
    QTest::newRow("purchase board") << ""
                                    << "Form1"
                                    << "StringGrid2"
                                    << "Button8"
                                    << "Button2";
    QTest::newRow("booked orders") << "BitBtn4"
                                   << "Form15"
                                   << "StringGrid1"
                                   << "BitBtn1"
                                   << "Button1";
    QTest::newRow("summary") << "Button4"
                             << "Form8"
                             << "StringGrid1"
                             << "BitBtn1"
                             << "BitBtn1";
}

void X11WindowsTest::tabLeavesEveryGrid()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    QFETCH(QString, grid);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    Program program;
    program.dir.writeSampleFiles();
    QWidget* window = button.isEmpty() ? (activate(Form1) ? Form1 : nullptr) : openByClick(qPrintable(button), form);
    QVERIFY(window);
    auto* table = control<TextGrid>(window, qPrintable(grid));
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(table->model()->index(3, 2));
    QTRY_COMPARE(focusName(), grid);

    realKeys({QStringLiteral("Tab")});
    QTRY_COMPARE(focusName(), next);
    table->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(focusName(), grid);
    realKeys({QStringLiteral("shift+Tab")});
    QTRY_COMPARE(focusName(), previous);
}

// With no recorder in place the message goes to a box: the detail beneath it, room for the title.
void X11WindowsTest::theErrorBoxShowsItsDetailAndFitsItsTitle()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openByClick("BitBtn4", "Form15"));
    QVERIFY(realClick(Form15->BitBtn2));
    QVERIFY(waitForActiveWindow(Form16));
    const ErrorSink recorder = setErrorSink({});
    QString text, detail, title;
    int width = 0;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QTRY_VERIFY(box->isVisible());
        text = box->text();
        detail = box->informativeText();
        title = box->windowTitle();
        width = box->width();
        box->accept();
    });
    type(Form16, "Edit1", "12x");
    click(Form16, "Button1");
    setErrorSink(recorder);
    QCOMPARE(text, QString("'12x' is not a valid integer value"));
    QCOMPARE(title, QString("БИРЖА"));
    QVERIFY(width >= QFontMetrics(QApplication::font()).horizontalAdvance(title) + 150);
}

void X11WindowsTest::aReopenedWindowStartsAtItsFirstField_data()
{
    QTest::addColumn<QString>("button"); // on the main window (the booked-orders list for the order window)
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("field"); // the first field
    // The control clicked last: a button that closes the window, else a control that keeps the focus
    // until Escape closes the window.
    QTest::addColumn<QString>("closer");
    QTest::addColumn<QString>("typed"); // typed after reopening; empty: a field that takes no text
    QTest::newRow("Снять с торгов") << "Button7"
                                    << "Form2"
                                    << "Edit1"
                                    << "Button3"
                                    << "17";
    QTest::newRow("Заявка на покупку") << "Button1"
                                       << "Form3"
                                       << "ComboBox1"
                                       << "Button2"
                                       << "ab1";
    QTest::newRow("Заявка на продажу") << "Button2"
                                       << "Form4"
                                       << "ComboBox1"
                                       << "Button2"
                                       << "ab2";
    QTest::newRow("Купить у биржи") << "BitBtn2"
                                    << "Form5"
                                    << "ComboBox1"
                                    << "BitBtn2"
                                    << "ab3";
    QTest::newRow("Продать бирже") << "BitBtn3"
                                   << "Form6"
                                   << "ComboBox1"
                                   << "BitBtn2"
                                   << "ab4";
    QTest::newRow("Квоты") << "Button11"
                           << "Form10"
                           << "Edit1"
                           << "Button1"
                           << "55";
    QTest::newRow("Изменить цены") << "Button10"
                                   << "Form12"
                                   << "Edit1"
                                   << "Button1"
                                   << "66";
    QTest::newRow("Купить") << "Button6"
                            << "Form13"
                            << "Edit1"
                            << "BitBtn2"
                            << "13";
    QTest::newRow("Продать") << "Button5"
                             << "Form14"
                             << "Edit1"
                             << "BitBtn2"
                             << "14";
    QTest::newRow("Завершить заказ") << "BitBtn1"
                                     << "Form16"
                                     << "Edit1"
                                     << "Button2"
                                     << "16";
    QTest::newRow("Настройка") << "RzBitBtn1"
                               << "Form17"
                               << "RzEdit1"
                               << "RzBitBtn3"
                               << "xyz";
    QTest::newRow("МИРОВЫЕ ЦЕНЫ") << "BitBtn1"
                                  << "Form7"
                                  << "Edit1"
                                  << "Button1"
                                  << "";
    QTest::newRow("сводная таблица") << "Button4"
                                     << "Form8"
                                     << "StringGrid1"
                                     << "BitBtn1"
                                     << "";
    QTest::newRow("Бронир. заказ") << "BitBtn4"
                                   << "Form15"
                                   << "StringGrid1"
                                   << "Button1"
                                   << "";
    // The journal's close button lies beyond the right edge of the test desktop's screen.
    QTest::newRow("Журнал операций") << "Button14"
                                     << "FormJournal"
                                     << "KindFilter"
                                     << "EventTable"
                                     << "";
}

// A window closed by one of its buttons opens again as it opened the first time: the keys the operator
// types go into its first field, not to the button pressed last.
void X11WindowsTest::aReopenedWindowStartsAtItsFirstField()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QString, closer);
    QFETCH(QString, typed);
    Program program;
    program.dir.writeSampleFiles();
    if (form == QLatin1String("Form16"))
        QVERIFY(openByClick("BitBtn4", "Form15"));
    else
        QVERIFY(activate(Form1));
    QWidget* opener = openerOf(form);

    QVERIFY(realClick(control<QWidget>(opener, qPrintable(button))));
    QWidget* window = windowNamed(form);
    QVERIFY(window && waitForActiveWindow(window));
    QTRY_COMPARE(focusName(), field);
    auto* last = control<QWidget>(window, qPrintable(closer));
    QVERIFY(realClick(last));
    if (!qobject_cast<QAbstractButton*>(last)) {
        QTRY_COMPARE(focusName(), closer);
        realKeys({QStringLiteral("Escape")});
    }
    QVERIFY(waitForActiveWindow(opener));
    QVERIFY(!window->isVisible());

    QVERIFY(realClick(control<QWidget>(opener, qPrintable(button))));
    QVERIFY(waitForActiveWindow(window));
    QTRY_COMPARE(focusName(), field);
    if (!typed.isEmpty()) {
        realKeys(keysOf(typed));
        QTRY_COMPARE(fieldText(control<QWidget>(window, qPrintable(field))), typed);
    }
    QVERIFY(program.errors.messages.isEmpty());
}

void X11WindowsTest::tabPassesTheUncheckedPriceAfterAReopening_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");
    QTest::newRow("Заявка на покупку") << "Button1"
                                       << "Form3";
    QTest::newRow("Заявка на продажу") << "Button2"
                                       << "Form4";
}

// Choosing the unit price moves the radio buttons' tab stop to it; a reopened window is back at the
// price of the lot, and so is the tab stop: Tab runs state, resource, the checked button, the lot price
// and the quantity, and the keys typed there are the quantity. Shift+Tab goes back the same way.
void X11WindowsTest::tabPassesTheUncheckedPriceAfterAReopening()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    Program program;
    program.dir.writeSampleFiles();
    QWidget* window = openByClick(qPrintable(button), form);
    QVERIFY(window);
    QVERIFY(realClick(control<QRadioButton>(window, "RadioButton2")));
    QTRY_COMPARE(focusName(), QString("RadioButton2"));
    QVERIFY(control<QRadioButton>(window, "RadioButton2")->isChecked());
    QVERIFY(realClick(control<QWidget>(window, "Button2"))); // "Отменить"
    QVERIFY(waitForActiveWindow(Form1));

    QVERIFY(realClick(control<QWidget>(Form1, qPrintable(button))));
    QVERIFY(waitForActiveWindow(window));
    QTRY_COMPARE(focusName(), QString("ComboBox1"));
    QVERIFY(control<QRadioButton>(window, "RadioButton1")->isChecked());
    QStringList stops;
    for (int i = 0; i < 4; ++i) {
        realKeys({QStringLiteral("Tab")});
        stops << focusName();
    }
    QCOMPARE(stops, QStringList({"ComboBox2", "RadioButton1", "Edit5", "Edit1"}));
    realKeys(keysOf("25"));
    QTRY_COMPARE(control<QLineEdit>(window, "Edit1")->text(), QString("25"));
    QCOMPARE(control<QLineEdit>(window, "Edit5")->text(), QString());
    realKeys({QStringLiteral("shift+Tab")});
    QTRY_COMPARE(focusName(), QString("Edit5"));
    QVERIFY(control<QRadioButton>(window, "RadioButton1")->isChecked());
}

// A round of the game by the keyboard alone, keys through the X server and the window manager: post a
// bid on each board, withdraw one, take the other up, book two orders, complete one and delete the
// other. Each key's effect is waited for before the next key. The keys each action takes are printed.
void X11WindowsTest::aRoundByKeyboardAlone()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    int keys = 0;
    QStringList counts;
    const auto press = [&keys](const QStringList& sequence) {
        keys += static_cast<int>(sequence.size());
        realKeys(sequence);
    };
    const auto done = [&](const char* action) {
        counts << QStringLiteral("%1: %2").arg(QString::fromUtf8(action)).arg(keys);
        keys = 0;
    };
    const auto answerYes = [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        press({"alt+Cyrillic_de"}); // "Да"
        QTRY_VERIFY(!QApplication::activeModalWidget());
    };

    // A bid to buy, then one to sell: state and resource picked with Down, Enter from field to field,
    // Enter in the quantity computes the preview, Ctrl+Enter posts it.
    const auto postBid = [&](const char* letter, BidEntryForm* form, const char* price, const char* quantity) {
        press({letter});
        QVERIFY(waitForActiveWindow(form));
        QTRY_COMPARE(focusName(), QString("ComboBox1"));
        press({"Down"});
        QTRY_COMPARE(form->ComboBox1->currentIndex(), 0);
        press({"Return"});
        QTRY_COMPARE(focusName(), QString("ComboBox2"));
        press({"Down"});
        QTRY_COMPARE(form->ComboBox2->currentIndex(), 0);
        press({"Return"});
        QTRY_COMPARE(focusName(), QString("RadioButton1"));
        press({"Return"});
        QTRY_COMPARE(focusName(), QString("Edit5"));
        press(keysOf(QString::fromLatin1(price)));
        QTRY_COMPARE(form->Edit5->text(), QString::fromLatin1(price));
        press({"Return"});
        QTRY_COMPARE(focusName(), QString("Edit1"));
        press(keysOf(QString::fromLatin1(quantity)));
        QTRY_COMPARE(form->Edit1->text(), QString::fromLatin1(quantity));
        press({"Return"});
        QTRY_COMPARE(form->Edit4->text(), QString::fromLatin1(price));
        press({"ctrl+Return"});
        QVERIFY(waitForActiveWindow(Form1));
    };
    postBid("alt+Cyrillic_u", Form3, "30", "3");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(exchange.nextBuyBid, 2);
    done("post a bid to buy");
    postBid("alt+Cyrillic_ze", Form4, "40", "4");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(exchange.nextSellBid, 2);
    done("post a bid to sell");

    // Withdraw the bid to buy: the number, Enter looks it up, Ctrl+Enter and "Да".
    press({"alt+Cyrillic_ya"});
    QVERIFY(waitForActiveWindow(Form2));
    QTRY_COMPARE(focusName(), QString("Edit1"));
    press({"1"});
    QTRY_COMPARE(Form2->Edit1->text(), QString("1"));
    press({"Return"});
    QTRY_COMPARE(Form2->lookedUpBid, 1);
    press({"ctrl+Return"});
    answerYes();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.buyBids[1].number, 0);
    done("withdraw a bid");

    // Take the bid to sell up: the number, Enter, the buyer picked with Down, Ctrl+Enter.
    press({"alt+Cyrillic_ka"});
    QVERIFY(waitForActiveWindow(Form13));
    QTRY_COMPARE(focusName(), QString("Edit1"));
    press({"1"});
    QTRY_COMPARE(Form13->Edit1->text(), QString("1"));
    press({"Return"});
    QTRY_COMPARE(focusName(), QString("ComboBox1"));
    QCOMPARE(Form13->lookedUpBid, 1);
    press({"Down"});
    QTRY_COMPARE(Form13->ComboBox1->currentIndex(), 0);
    press({"ctrl+Return"});
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.sellBids[1].number, 0);
    done("take a bid up");

    // Book an order; the window keeps its last use, so a second order takes the state alone.
    press({"alt+Cyrillic_zhe"});
    QVERIFY(waitForActiveWindow(Form5));
    QTRY_COMPARE(focusName(), QString("ComboBox1"));
    press({"Down"});
    QTRY_COMPARE(Form5->ComboBox1->currentIndex(), 0);
    press({"Return"});
    QTRY_COMPARE(focusName(), QString("ComboBox2"));
    press({"Down"});
    QTRY_COMPARE(Form5->ComboBox2->currentIndex(), 0);
    press({"Return"});
    QTRY_COMPARE(focusName(), QString("Edit3"));
    press({"5"});
    QTRY_COMPARE(Form5->Edit3->text(), QString("5"));
    press({"Return"});
    QTRY_COMPARE(focusName(), QString("Edit4"));
    press(keysOf("p1"));
    QTRY_COMPARE(Form5->Edit4->text(), QString("p1"));
    press({"ctrl+Return"});
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.nextOrder, 2);
    done("book an order");
    press({"alt+Cyrillic_zhe"});
    QVERIFY(waitForActiveWindow(Form5));
    QTRY_COMPARE(focusName(), QString("ComboBox1"));
    press({"Down"});
    QTRY_COMPARE(Form5->ComboBox1->currentIndex(), 0);
    press({"ctrl+Return"});
    QVERIFY(waitForActiveWindow(Form1));
    QCOMPARE(exchange.nextOrder, 3);
    done("book the same again");

    // Complete the first order of the list and delete the next: the row picked, the action's letter
    // opens the order window with that order looked up, Ctrl+Enter and "Да".
    const auto settle = [&](const char* action, OrderAction mode, int order) {
        press({"ctrl+Home"});
        QTRY_COMPARE(Form15->selectedOrderNumber(), QString::number(order));
        press({mode == CompleteOrder ? "alt+Cyrillic_ze" : "alt+Cyrillic_u"});
        QVERIFY(waitForActiveWindow(Form16));
        QTRY_COMPARE(Form16->lookedUpOrder, order);
        press({"ctrl+Return"});
        answerYes();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForActiveWindow(Form15));
        QCOMPARE(exchange.orders[order].number, 0);
        done(action);
    };
    press({"alt+Cyrillic_er"});
    QVERIFY(waitForActiveWindow(Form15));
    settle("complete an order", CompleteOrder, 1);
    if (QTest::currentTestFailed())
        return;
    settle("delete an order", DeleteOrder, 2);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.errors.messages.isEmpty());
    for (const QString& line : std::as_const(counts))
        qInfo("keys to %s", qPrintable(line));
}

QTEST_MAIN(X11WindowsTest)
#include "tst_x11_windows.moc"
