#include "tests/support/TestSupport.h"

#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/Unit7.h"
#include "ui/Unit9.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;
using namespace birzha;
using namespace testsupport;

class WindowPlacesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void placesSurviveARestart();
    void placeOffEveryScreenFallsBack_data();
    void placeOffEveryScreenFallsBack();

private:
    // Ends the program as the console does, then starts a fresh one that reads the places file again.
    static void restart()
    {
        finishConsole();
        forgetWindowPlaces();
        createForms();
    }
};

void WindowPlacesTest::init()
{
    QFile::remove(windowPlacesFile());
    forgetWindowPlaces();
}

void WindowPlacesTest::placesSurviveARestart()
{
    Program program;
    program.dir.writeSampleFiles();
    const QStringList dataFiles = QDir(program.dir.path()).entryList(QDir::Files);

    Form1->makeVisible();
    Form1->move(37, 41);
    Form7->makeVisible(); // a fixed-size window, closed before the end
    Form7->move(120, 90);
    Form7->closeForm();
    Form9->makeVisible(); // a resizable window, still open at the end
    Form9->resize(790, 450);
    Form9->move(15, 25);
    restart();

    // The places are the user's configuration, not data: nothing new in the data folder.
    QVERIFY(windowPlacesFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/'));
    QVERIFY(QFile::exists(windowPlacesFile()));
    QCOMPARE(QDir(program.dir.path()).entryList(QDir::Files), dataFiles);

    Form1->makeVisible();
    QCOMPARE(Form1->pos(), QPoint(37, 41));
    Form7->makeVisible();
    QCOMPARE(Form7->pos(), QPoint(120, 90));
    Form9->makeVisible();
    QCOMPARE(Form9->pos(), QPoint(15, 25));
    QCOMPARE(Form9->size(), QSize(790, 450));

    // A window left where it opened keeps that place too, and moving it again is what counts.
    Form7->move(200, 150);
    Form7->closeForm();
    restart();
    Form7->makeVisible();
    QCOMPARE(Form7->pos(), QPoint(200, 150));
    Form1->makeVisible();
    QCOMPARE(Form1->pos(), QPoint(37, 41));
}

void WindowPlacesTest::placeOffEveryScreenFallsBack_data()
{
    // Relative to the screen: x, y of the top left corner of the window's inside; it is 300 × 200.
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<bool>("restored");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("on the screen") << screen.topLeft() + QPoint(30, 40) << true;
    QTest::newRow("half off the left, title bar to grab") << screen.topLeft() + QPoint(-150, 40) << true;
    QTest::newRow("right of every screen") << QPoint(screen.right() + 500, screen.top() + 40) << false;
    QTest::newRow("below every screen") << QPoint(screen.left() + 30, screen.bottom() + 100) << false;
    QTest::newRow("title bar above the screen") << QPoint(screen.left() + 30, screen.top() - 150) << false;
    QTest::newRow("a sliver of title bar on the left") << screen.topLeft() + QPoint(-290, 40) << false;
}

void WindowPlacesTest::placeOffEveryScreenFallsBack()
{
    QFETCH(QPoint, corner);
    QFETCH(bool, restored);

    Program program;
    Form7->makeVisible();
    const QPoint defaultPlace = Form7->geometry().topLeft();
    QVERIFY(defaultPlace != corner);
    destroyForms();

    {
        QSettings file(windowPlacesFile(), QSettings::IniFormat);
        file.setValue(u"Form7/place"_s, QRect(corner, QSize(300, 200)));
    }
    forgetWindowPlaces();
    createForms();
    Form7->makeVisible();
    QCOMPARE(Form7->geometry().topLeft(), restored ? corner : defaultPlace);
}

QTEST_MAIN(WindowPlacesTest)
#include "tst_windowplaces.moc"
