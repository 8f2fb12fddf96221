// The windows under a real window manager: activation, stacking and focus as the operator meets them.
// Runs on a desktop of its own (Xvfb with openbox) started by the test command.
#include "tests/support/TestSupport.h"

#include "ui/Unit1.h"
#include "ui/Unit7.h"

#include <QApplication>

using namespace birzha;
using namespace testsupport;

class X11WindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aButtonActivatesItsWindow();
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

QTEST_MAIN(X11WindowsTest)
#include "tst_x11_windows.moc"
