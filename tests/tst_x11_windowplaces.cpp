// Window frames and places under a real window manager (Xvfb with openbox, started by the test
// command): what the window manager offers on each window, and a window found where it was left.
#include "tests/support/TestSupport.h"

#include "ui/framework/Startup.h"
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

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

TForm* form(int number)
{
    switch (number) {
    case 1:
        return Form1;
    case 2:
        return Form2;
    case 3:
        return Form3;
    case 4:
        return Form4;
    case 5:
        return Form5;
    case 6:
        return Form6;
    case 7:
        return Form7;
    case 8:
        return Form8;
    case 9:
        return Form9;
    case 10:
        return Form10;
    case 11:
        return Form11;
    case 12:
        return Form12;
    case 13:
        return Form13;
    case 14:
        return Form14;
    case 15:
        return Form15;
    case 16:
        return Form16;
    case 17:
        return Form17;
    }
    return nullptr;
}

// The actions the window manager allows on a window (_NET_WM_ALLOWED_ACTIONS), once it has set them.
QString allowedActions(QWidget* window)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QProcess xprop;
        xprop.start(u"xprop"_s, {u"-id"_s, QString::number(window->winId()), u"_NET_WM_ALLOWED_ACTIONS"_s});
        if (xprop.waitForFinished(2000) && xprop.exitCode() == 0) {
            const QString line = QString::fromLocal8Bit(xprop.readAllStandardOutput());
            if (line.contains(u'='))
                return line;
        }
        QTest::qWait(50);
    }
    return {};
}

// What a tool of x11-utils prints for a window, empty when it cannot answer.
QString windowInfo(const QString& tool, QWidget* window, const QStringList& more = {})
{
    QProcess process;
    process.start(tool, QStringList{u"-id"_s, QString::number(window->winId())} + more);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A place no window is framed at: what framePlace() gives before the window manager has framed it.
constexpr QPoint notFramed(-100000, -100000);

// Where the operator sees the window's frame, as the X server has it: the inside's place on the screen
// (xwininfo) less the frame's left and top (_NET_FRAME_EXTENTS, "left, right, top, bottom"). Not
// QWidget::pos(): Qt keeps the frame's size from the last time it looked, which on a busy machine can
// be before the window manager framed the window, and then gives the inside's place as the frame's.
QPoint framePlace(QWidget* window)
{
    const QString info = windowInfo(u"xwininfo"_s, window);
    const QRegularExpression absolute(u"Absolute upper-left (X|Y):\\s*(-?\\d+)"_s);
    QPoint inside;
    int found = 0;
    for (auto it = absolute.globalMatch(info); it.hasNext(); ++found) {
        const QRegularExpressionMatch match = it.next();
        (match.captured(1) == u"X"_s ? inside.rx() : inside.ry()) = match.captured(2).toInt();
    }
    const QString extents = windowInfo(u"xprop"_s, window, {u"_NET_FRAME_EXTENTS"_s});
    const QRegularExpressionMatch frame = QRegularExpression(u"= (\\d+), (\\d+), (\\d+), (\\d+)"_s).match(extents);
    if (found != 2 || !frame.hasMatch())
        return notFramed;
    return inside - QPoint(frame.captured(1).toInt(), frame.captured(3).toInt());
}

// Moves a window and returns where it settles: the window manager frames and places a window after
// the program asks, so the place to expect later is the one it shows once it stops changing, within a
// frame's width of the one asked for.
QPoint settledPlace(QWidget* window)
{
    QPoint last = framePlace(window);
    int same = 0;
    QElapsedTimer timer;
    timer.start();
    while (same < 5 && timer.elapsed() < 15000) {
        QTest::qWait(50);
        const QPoint now = framePlace(window);
        same = now == last && now != notFramed ? same + 1 : 0;
        last = now;
    }
    return last;
}

QPoint moveAndSettle(QWidget* window, QPoint place)
{
    window->move(place);
    return settledPlace(window);
}

bool near(QPoint a, QPoint b)
{
    return (a - b).manhattanLength() <= 60;
}

} // namespace

class X11WindowPlacesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void onlyResizableWindowsMaximise_data();
    void onlyResizableWindowsMaximise();
    void windowsOpenWhereTheyWereLeft();
    void aSecondOpeningComesBackWhereTheWindowWasLeft_data();
    void aSecondOpeningComesBackWhereTheWindowWasLeft();
};

void X11WindowPlacesTest::initTestCase()
{
    QVERIFY2(haveWindowManager(), "these tests need X11 with a window manager (scripts/xsession.sh)");
}

void X11WindowPlacesTest::init()
{
    QFile::remove(windowPlacesFile());
    forgetWindowPlaces();
}

void X11WindowPlacesTest::onlyResizableWindowsMaximise_data()
{
    QTest::addColumn<int>("number");
    for (int number = 1; number <= 17; ++number)
        QTest::addRow("Form%d", number) << number;
}

void X11WindowPlacesTest::onlyResizableWindowsMaximise()
{
    QFETCH(int, number);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    TForm* window = form(number);
    window->makeVisible();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QString actions = allowedActions(window);
    QVERIFY2(actions.contains(u"_NET_WM_ACTION_CLOSE"_s), qPrintable(actions));
    const bool fixedSize = window->minimumSize() == window->maximumSize();
    // A maximise box on a window that cannot grow would do nothing.
    QCOMPARE(actions.contains(u"_NET_WM_ACTION_MAXIMIZE"_s), !fixedSize);
    QVERIFY(program.errors.messages.isEmpty());
}

void X11WindowPlacesTest::windowsOpenWhereTheyWereLeft()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    const QPoint mainPlace = moveAndSettle(Form1, QPoint(40, 30));
    QVERIFY2(near(mainPlace, QPoint(40, 30)), qPrintable(u"%1,%2"_s.arg(mainPlace.x()).arg(mainPlace.y())));
    Form7->makeVisible();
    QVERIFY(waitForActiveWindow(Form7));
    const QPoint viewPlace = moveAndSettle(Form7, QPoint(610, 240));
    QVERIFY2(near(viewPlace, QPoint(610, 240)), qPrintable(u"%1,%2"_s.arg(viewPlace.x()).arg(viewPlace.y())));
    Form7->closeForm();
    QVERIFY(waitForActiveWindow(Form1));

    // The program ends and starts again: both windows come back where the operator left them.
    finishConsole();
    forgetWindowPlaces();
    createForms();
    QVERIFY(activate(Form1));
    QTRY_COMPARE(framePlace(Form1), mainPlace);
    Form7->makeVisible();
    QVERIFY(waitForActiveWindow(Form7));
    QTRY_COMPARE(framePlace(Form7), viewPlace);
    QVERIFY(program.errors.messages.isEmpty());
}

void X11WindowPlacesTest::aSecondOpeningComesBackWhereTheWindowWasLeft_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("moved"); // moved by the operator, or left where it first opened
    for (int number : {2, 5, 7, 15})
        for (bool moved : {false, true})
            QTest::addRow("Form%d%s", number, moved ? ", moved" : "") << number << moved;
}

// Closed and opened again in the same run, a window comes back exactly where it was, not a frame's
// height lower.
void X11WindowPlacesTest::aSecondOpeningComesBackWhereTheWindowWasLeft()
{
    QFETCH(int, number);
    QFETCH(bool, moved);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    TForm* window = form(number);
    window->makeVisible();
    QVERIFY(waitForActiveWindow(window));
    const QPoint left = moved ? moveAndSettle(window, QPoint(300, 200)) : settledPlace(window);
    const QRect inside = window->geometry();
    for (int opening = 2; opening <= 3; ++opening) {
        window->closeForm();
        QVERIFY(waitForActiveWindow(Form1));
        window->makeVisible();
        QVERIFY(waitForActiveWindow(window));
        QCOMPARE(settledPlace(window), left);
        QCOMPARE(window->geometry(), inside);
    }
    QVERIFY(program.errors.messages.isEmpty());
}

QTEST_MAIN(X11WindowPlacesTest)
#include "tst_x11_windowplaces.moc"
