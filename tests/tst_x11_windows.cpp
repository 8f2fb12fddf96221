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
#include "ui/Unit5.h"
#include "ui/Unit7.h"
#include "ui/Unit8.h"

#include <QApplication>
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

QTEST_MAIN(X11WindowsTest)
#include "tst_x11_windows.moc"
