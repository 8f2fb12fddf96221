#include "tests/support/TestSupport.h"

#include "core/base/SettingsFile.h"
#include "ui/framework/Startup.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit7.h"
#include "ui/windows/Unit9.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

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
    void placesFileThatIsNotOne_data();
    void placesFileThatIsNotOne();
    void otherSettingsAreKept();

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
    ::unlink(QFile::encodeName(windowPlacesFile()).constData());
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
    Form9->makeVisible(); // a resizable window, still open at the end, a little larger than its smallest
    const QSize size =
        Form9->minimumSizeHint().expandedTo(Form9->minimumSize()).expandedTo(QSize(790, 450)) + QSize(10, 10);
    Form9->resize(size);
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
    QCOMPARE(Form9->size(), size);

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
        QFile file(windowPlacesFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"Form7.place=%1 %2 300 200\n"_s.arg(corner.x()).arg(corner.y()).toUtf8());
    }
    forgetWindowPlaces();
    createForms();
    Form7->makeVisible();
    QCOMPARE(Form7->geometry().topLeft(), restored ? corner : defaultPlace);
}

// A places file that is not a small regular file is ignored at once, with a note, and left as it is:
// the window opens at its default place, and the end of the run neither blocks nor replaces it.
void WindowPlacesTest::placesFileThatIsNotOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("FIFO") << u"fifo"_s << u"именованный канал"_s;
    QTest::newRow("oversized") << u"big"_s << u"слишком велик"_s;
    QTest::newRow("folder") << u"folder"_s << u"I/O error"_s;
}

void WindowPlacesTest::placesFileThatIsNotOne()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QByteArray path = QFile::encodeName(windowPlacesFile());
    QVERIFY(QDir().mkpath(QFileInfo(windowPlacesFile()).absolutePath()));
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    } else if (kind == u"big") {
        QFile file(windowPlacesFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid lines all through, so that only the size can be why it is ignored.
        const QByteArray line = "Form7.place=30 40 300 200\n";
        for (int i = 0; i < 4000; ++i)
            file.write(line);
    } else {
        QVERIFY(QDir().mkdir(windowPlacesFile()));
    }
    struct stat before = {};
    QCOMPARE(::lstat(path.constData(), &before), 0);

    // A read that blocked would hold the test for good: the alarm ends it instead.
    ::alarm(20);
    QElapsedTimer timer;
    timer.start();
    Program program;
    forgetWindowPlaces();
    QVERIFY2(consoleSettings().note().contains(said), qPrintable(consoleSettings().note()));
    Form7->makeVisible();
    QVERIFY(Form7->pos() != QPoint(30, 40));
    Form7->move(120, 90);
    Form7->closeForm();
    finishConsole();
    createForms();
    ::alarm(0);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

    struct stat after = {};
    QCOMPARE(::lstat(path.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    if (kind == u"folder")
        QVERIFY(QDir().rmdir(windowPlacesFile()));
}

// The places share the file with the console's other settings: saving them keeps the rest.
void WindowPlacesTest::otherSettingsAreKept()
{
    {
        QFile file(windowPlacesFile());
        QVERIFY(QDir().mkpath(QFileInfo(windowPlacesFile()).absolutePath()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# written by hand\nboard.screen=HDMI-1\r\nboard.port=8080\nnot a setting\n");
    }
    Program program;
    forgetWindowPlaces();
    Form7->makeVisible();
    Form7->move(120, 90);
    Form7->closeForm();
    finishConsole();
    createForms();

    forgetWindowPlaces();
    QCOMPARE(consoleSettings().value(u"board.screen"_s), u"HDMI-1"_s);
    QCOMPARE(consoleSettings().value(u"board.port"_s), u"8080"_s);
    QVERIFY(consoleSettings().contains(u"Form7.place"_s));
    Form7->makeVisible();
    QCOMPARE(Form7->pos(), QPoint(120, 90));
}

QTEST_MAIN(WindowPlacesTest)
#include "tst_windowplaces.moc"
