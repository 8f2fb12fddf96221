// The operator's guide: F1 in any window and "Справка" in the main window open it, it shows the guide
// compiled into the program and, asked, the program's version, and closing it goes back to the window
// it was opened from.
#include "tests/support/TestSupport.h"

#include "ui/help/HelpWindow.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit15.h"
#include "ui/windows/Unit3.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#ifndef BIRZHA_GUIDE
#error "BIRZHA_GUIDE names the guide's source file"
#endif
#ifndef BIRZHA_VERSION
#error "BIRZHA_VERSION is the project's version"
#endif

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

QWidget* windowNamed(const QString& name)
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->objectName() == name)
            return w;
    return nullptr;
}

QString sourceGuide()
{
    QFile file(QStringLiteral(BIRZHA_GUIDE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", BIRZHA_GUIDE);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT
private slots:
    void opensWhereTheOperatorAsksAndGoesBack_data();
    void opensWhereTheOperatorAsksAndGoesBack();
    void showsTheGuideOfTheSourceTree();
    void aboutSaysTheNameAndVersion();
};

void HelpTest::opensWhereTheOperatorAsksAndGoesBack_data()
{
    QTest::addColumn<QString>("opener"); // the main window's button that opens the window F1 is pressed in
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("how"); // F1, or "Справка" in the main window by the mouse or its letter
    QTest::newRow("F1, main window") << ""
                                     << "Form1"
                                     << "F1";
    QTest::newRow("Справка") << ""
                             << "Form1"
                             << "click";
    QTest::newRow("Alt+А") << ""
                           << "Form1"
                           << "letter";
    QTest::newRow("Alt+F, Latin layout") << ""
                                         << "Form1"
                                         << "Latin";
    QTest::newRow("F1, bid entry") << "Button1"
                                   << "Form3"
                                   << "F1";
    QTest::newRow("F1, booked orders") << "BitBtn4"
                                       << "Form15"
                                       << "F1";
}

void HelpTest::opensWhereTheOperatorAsksAndGoesBack()
{
    QFETCH(QString, opener);
    QFETCH(QString, window);
    QFETCH(QString, how);
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(activate(Form1));
    if (!opener.isEmpty())
        click(Form1, qPrintable(opener));
    QWidget* from = windowNamed(window);
    QVERIFY(from);
    QVERIFY(waitForActiveWindow(from));
    QVERIFY(!FormHelp.created());

    QWidget* keys = from->focusWidget() ? from->focusWidget() : from;
    if (how == u"click"_s)
        click(Form1, "HelpButton");
    else if (how == u"letter"_s)
        pressKeys(keys, QKeySequence(Qt::ALT | Qt::Key(u'А')));
    else if (how == u"Latin"_s)
        pressKeys(keys, QKeySequence(Qt::ALT | Qt::Key_F));
    else
        pressKeys(keys, QKeySequence(Qt::Key_F1));
    QTRY_VERIFY(FormHelp.created()); // a button's letter presses it a moment later, as a click shows
    QVERIFY(waitForActiveWindow(FormHelp));
    QCOMPARE(FormHelp->windowTitle(), u"Справка"_s);
    QCOMPARE(QApplication::focusWidget(), FormHelp->Guide); // the keys read the guide at once
    QVERIFY(FormHelp->Guide->toPlainText().contains(u"Один круг игры"_s));

    // F1 again, in the guide itself, leaves it as it is.
    pressKeys(FormHelp->Guide, QKeySequence(Qt::Key_F1));
    QVERIFY(waitForActiveWindow(FormHelp));

    pressKeys(FormHelp->Guide, QKeySequence(Qt::Key_Escape));
    QVERIFY(!FormHelp->isVisible());
    QVERIFY(waitForActiveWindow(from));
    QVERIFY(program.errors.messages.isEmpty());
}

// The window shows the guide of the source tree, the very file the installation ships, every heading
// of it, with nothing that would reach outside the program.
void HelpTest::showsTheGuideOfTheSourceTree()
{
    Program program;
    const QString source = sourceGuide();
    QCOMPARE(guideText(), source);
    const QString shown = FormHelp->Guide->toPlainText();
    QStringList headings;
    for (const QString& line : source.split(u'\n'))
        if (line.startsWith(u'#'))
            headings << line.section(u' ', 1);
    QVERIFY2(headings.size() >= 8, qPrintable(headings.join(u" | "_s)));
    for (const QString& heading : std::as_const(headings))
        QVERIFY2(shown.contains(heading), qPrintable(heading));
    for (const char* topic :
         {"F1", "Ctrl+Enter", "Escape", "Alt+А", "Alt+E", "Табло в сети", "8080", "брандмауэр", "Изоляция клиентов",
          "CSV для Excel", "Отчёт об игре", "jurnal.csv", "Восстановить заявки на досках?", ".birzha-intent.rejected"})
        QVERIFY2(shown.contains(QString::fromUtf8(topic), Qt::CaseInsensitive), topic);
    const QString html = FormHelp->Guide->toHtml();
    QVERIFY(!html.contains(u"<img"_s));
    QVERIFY(!html.contains(u"href="_s));
}

void HelpTest::aboutSaysTheNameAndVersion()
{
    Program program;
    program.dir.writeSampleFiles();
    QVERIFY(openFromMainWindow("HelpButton", FormHelp));
    QVERIFY(!FormHelp->AboutText->isVisible());
    click(FormHelp, "AboutButton");
    QVERIFY(FormHelp->AboutText->isVisible());
    const QString about = FormHelp->AboutText->text();
    QVERIFY2(about.contains(u"БИРЖА, версия "_s + QStringLiteral(BIRZHA_VERSION)), qPrintable(about));
    QVERIFY2(about.contains(u"birzha "_s + QStringLiteral(BIRZHA_VERSION)), qPrintable(about)); // as --version says
    // Said in the window itself: no box to close.
    QCOMPARE(QApplication::activeWindow(), FormHelp.created());
    QVERIFY(program.errors.messages.isEmpty());
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
