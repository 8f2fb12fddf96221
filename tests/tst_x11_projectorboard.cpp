// The projector board under a real window manager: it never takes the operator's focus, even when
// clicked, and with two monitors it fills the one the operator picks. The test desktop is one wide
// X screen that xrandr splits into two monitors when the server allows it; when Qt still reports one
// screen, the full-screen placement cannot be seen here and the program ends with ctest's skip code
// after its other cases have run.
#include "tests/support/Builders.h"
#include "tests/support/TestSupport.h"

#include "core/exchange/Bids.h"
#include "ui/board/BoardControl.h"
#include "ui/board/ProjectorBoard.h"
#include "ui/windows/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

using namespace birzha;
using namespace testsupport;

namespace {

constexpr int SkipCode = 77;
bool s_twoScreensMissing = false;

// The operator's windows on the first monitor, where the operator sits.
bool openBoardWindow()
{
    Form1->move(20, 20);
    FormBoardControl->move(40, 300);
    return activate(Form1) && realClick(control<QWidget>(Form1, "BoardButton")) &&
           waitForActiveWindow(FormBoardControl);
}

// Shows the board on the screen (by its name in the picker) with "Показать табло".
// xdotool's pointer move waits for a motion, so a second press of the button is a few pixels aside.
bool showBoardOn(const QScreen* screen, int press = 0)
{
    auto* picker = control<QComboBox>(FormBoardControl, "ScreenPicker");
    picker->setCurrentIndex(picker->findData(screen->name()));
    auto* button = control<QWidget>(FormBoardControl, "ShowButton");
    if (!realClick(button, button->rect().center() + QPoint(4 * press, 0)))
        return false;
    return QTest::qWaitFor([] { return FormBoard.created() && FormBoard->isVisible(); }) &&
           QTest::qWaitForWindowExposed(FormBoard);
}

// What the window manager says of a window: its states and the extents of its frame, as xprop prints
// them. Qt's own frame geometry can lag behind a frame the manager has just taken away.
QString managerView(const QWidget* w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_FRAME_EXTENTS")});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// The window fills the screen with no frame, as the manager has it.
bool fillsScreen(const QWidget* w, const QScreen* screen)
{
    const QString view = managerView(w);
    return w->isFullScreen() && w->geometry() == screen->geometry() &&
           view.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")) &&
           view.contains(QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"));
}

QString describe(const QWidget* w)
{
    QString text;
    QDebug(&text) << w->isVisible() << w->windowState() << w->frameGeometry() << w->geometry()
                  << (w->windowHandle() ? w->windowHandle()->screen()->name() : QString());
    return text;
}

} // namespace

class X11ProjectorBoardTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!haveWindowManager())
            QSKIP("no window manager: run through scripts/xsession.sh");
    }

    void operatorKeepsTheFocus()
    {
        Program p;
        p.dir.writeSampleFiles();
        QVERIFY(openBoardWindow());
        QVERIFY(showBoardOn(QGuiApplication::screens().constLast()));
        QCOMPARE(settledActiveWindow(), FormBoardControl.get());
        QCOMPARE(managerActiveWindow(), FormBoardControl->winId());

        // The board follows an action while the operator's window keeps the keyboard.
        postBid(exchange, Board::Sell, bid(QStringLiteral("Альбия"), resourceName(2), 4, 40));
        QTRY_COMPARE(FormBoard->shown().boards.bids[0].size(), std::size_t(1));
        auto* port = control<QLineEdit>(FormBoardControl, "PortEdit");
        QVERIFY(realClick(port));
        port->selectAll();
        realKeys({QStringLiteral("9"), QStringLiteral("1")});
        QTRY_COMPARE(port->text(), QStringLiteral("91"));

        // A click on the board itself leaves the focus with the operator.
        QVERIFY(realClick(FormBoard, QPoint(FormBoard->width() / 2, FormBoard->height() / 2)));
        QCOMPARE(settledActiveWindow(), FormBoardControl.get());
        QCOMPARE(managerActiveWindow(), FormBoardControl->winId());
        realKeys({QStringLiteral("2")});
        QTRY_COMPARE(port->text(), QStringLiteral("912"));
        QVERIFY(p.errors.messages.isEmpty());
    }

    void fullScreenOnThePickedScreen()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2) {
            s_twoScreensMissing = true;
            QSKIP("Qt reports one screen: the X server did not take the second monitor");
        }
        Program p;
        p.dir.writeSampleFiles();
        QVERIFY(openBoardWindow());
        // The operator's window sits on the second screen, which the board leaves free at first: the
        // board is shown on the first screen, then moved to the second while it is shown.
        FormBoardControl->move(screens[1]->geometry().topLeft() + QPoint(40, 300));
        QVERIFY(activate(FormBoardControl));
        int press = 0;
        for (QScreen* target : {screens[0], screens[1]}) {
            QVERIFY(showBoardOn(target, press++));
            QTRY_VERIFY2(fillsScreen(FormBoard, target), qPrintable(describe(FormBoard) + managerView(FormBoard)));
            QCOMPARE(FormBoard->windowHandle()->screen(), target);
            QCOMPARE(settledActiveWindow(), FormBoardControl.get());
            QCOMPARE(managerActiveWindow(), FormBoardControl->winId());
        }
    }
};

int main(int argc, char** argv)
{
    // Two monitors side by side on the one wide screen of the test desktop, before Qt reads them. The
    // left one takes over the screen's output, whose own monitor would otherwise span both: the
    // window manager would then fill that one, which overlaps a framed window the most.
    if (std::system("xrandr --setmonitor BIRZHA-LEFT 1280/338x1024/270+0+0 screen >/dev/null 2>&1 && "
                    "xrandr --setmonitor BIRZHA-RIGHT 1280/338x1024/270+1280+0 none >/dev/null 2>&1") != 0)
        std::fprintf(stderr, "xrandr could not add the monitors\n");
    QApplication app(argc, argv);
    X11ProjectorBoardTest test;
    const int failed = QTest::qExec(&test, argc, argv);
    if (failed == 0 && s_twoScreensMissing) {
        std::fprintf(stderr,
                     "SKIPPED: Qt reports %d screen(s) after xrandr --setmonitor, so the full-screen "
                     "placement on a picked screen was not tested\n",
                     static_cast<int>(QGuiApplication::screens().size()));
        return SkipCode;
    }
    return failed;
}

#include "tst_x11_projectorboard.moc"
