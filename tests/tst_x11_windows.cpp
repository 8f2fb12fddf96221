// The windows under a real window manager: stacking, activation and keyboard focus as the operator
// meets them. Runs on a desktop of its own (Xvfb with openbox) started by the test command; the keys
// and clicks go through the X server, as the operator's do.
#include "tests/support/TestSupport.h"

#include "ui/help/HelpWindow.h"
#include "ui/windows/Unit1.h"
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
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::StringLiterals;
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
    void f1OpensTheGuideAboveItsWindow_data();
    void f1OpensTheGuideAboveItsWindow();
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
    // Not the guide: like the journal window and the sizeable summary it is a window of its own that
    // the operator keeps beside the console, and a click on the main window may cover it.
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

    // A point of the main window that the secondary window does not cover (a large window, such as the
    // summary with its totals, covers every label of it).
    QPoint uncovered(-1, -1);
    for (int y = 5; y < Form1->height() && uncovered.x() < 0; y += 10)
        for (int x = 5; x < Form1->width(); x += 10)
            if (!window->frameGeometry().contains(Form1->mapToGlobal(QPoint(x, y)))) {
                uncovered = QPoint(x, y);
                break;
            }
    QVERIFY2(uncovered.x() >= 0, "the secondary window covers the whole main window");
    QVERIFY(realClick(Form1, uncovered));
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
    QVERIFY(openByClick("BitBtn4", u"Form15"_s));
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
                             << "StateTotalsGrid" // the totals beneath the table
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
    QVERIFY(openByClick("BitBtn4", u"Form15"_s));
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
    type(Form16, "Edit1", u"12x"_s);
    click(Form16, "Button1");
    setErrorSink(recorder);
    QCOMPARE(text, u"'12x' is not a valid integer value"_s);
    QCOMPARE(title, u"БИРЖА"_s);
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
    // The price view shows values that take no focus: its one control is "закрыть".
    QTest::newRow("МИРОВЫЕ ЦЕНЫ") << "BitBtn1"
                                  << "Form7"
                                  << "Button1"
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
    // The journal opens on its table, so that the keys read the journal.
    QTest::newRow("Журнал операций") << "Button14"
                                     << "FormJournal"
                                     << "EventTable"
                                     << "CloseButton"
                                     << "";
    // The guide opens on its text, so that the arrow and page keys read it.
    QTest::newRow("Справка") << "HelpButton"
                             << "FormHelp"
                             << "Guide"
                             << "CloseButton"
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
        QVERIFY(openByClick("BitBtn4", u"Form15"_s));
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
    QTRY_COMPARE(focusName(), u"RadioButton2"_s);
    QVERIFY(control<QRadioButton>(window, "RadioButton2")->isChecked());
    QVERIFY(realClick(control<QWidget>(window, "Button2"))); // "Отменить"
    QVERIFY(waitForActiveWindow(Form1));

    QVERIFY(realClick(control<QWidget>(Form1, qPrintable(button))));
    QVERIFY(waitForActiveWindow(window));
    QTRY_COMPARE(focusName(), u"ComboBox1"_s);
    QVERIFY(control<QRadioButton>(window, "RadioButton1")->isChecked());
    QStringList stops;
    for (int i = 0; i < 4; ++i) {
        realKeys({QStringLiteral("Tab")});
        stops << focusName();
    }
    QCOMPARE(stops, QStringList({u"ComboBox2"_s, u"RadioButton1"_s, u"Edit5"_s, u"Edit1"_s}));
    realKeys(keysOf(u"25"_s));
    QTRY_COMPARE(control<QLineEdit>(window, "Edit1")->text(), u"25"_s);
    QCOMPARE(control<QLineEdit>(window, "Edit5")->text(), QString());
    realKeys({QStringLiteral("shift+Tab")});
    QTRY_COMPARE(focusName(), u"Edit5"_s);
    QVERIFY(control<QRadioButton>(window, "RadioButton1")->isChecked());
}

void X11WindowsTest::f1OpensTheGuideAboveItsWindow_data()
{
    QTest::addColumn<QString>("button"); // the main window's button that opens the window; empty: the main window
    QTest::addColumn<QString>("form");
    QTest::newRow("main window") << ""
                                 << "Form1";
    QTest::newRow("Заявка на покупку") << "Button1"
                                       << "Form3";
}

// F1 pressed on the keyboard opens the guide, active and above the window it was pressed in; Escape
// goes back to that window.
void X11WindowsTest::f1OpensTheGuideAboveItsWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    Program program;
    program.dir.writeSampleFiles();
    QWidget* window = button.isEmpty() ? (activate(Form1) ? Form1 : nullptr) : openByClick(qPrintable(button), form);
    QVERIFY(window);

    QVERIFY(realKeys({QStringLiteral("F1")}));
    QVERIFY(waitForActiveWindow(FormHelp));
    QTRY_COMPARE(focusName(), u"Guide"_s);
    const QList<WId> stacking = managerStacking();
    QVERIFY2(stacking.indexOf(FormHelp->winId()) > stacking.indexOf(window->winId()), "the guide is below its window");

    QVERIFY(realKeys({QStringLiteral("Escape")}));
    QVERIFY(waitForActiveWindow(window));
    QVERIFY(!FormHelp->isVisible());
    QVERIFY(program.errors.messages.isEmpty());
}

QTEST_MAIN(X11WindowsTest)
#include "tst_x11_windows.moc"
