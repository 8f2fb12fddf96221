// The menu entry and the running program as the desktop matches them: the program's real window
// carries, in its X window class, the name the desktop entry gives as StartupWMClass, so that the menu
// entry and the window share one icon and one entry in the task list.
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// What a tool prints to its output, empty when it fails.
QByteArray outputOf(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

// The value of a key of the desktop entry's main group.
QString entryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = key + u'=';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const QString text = QString::fromUtf8(line).trimmed(); text.startsWith(prefix))
            return text.mid(prefix.size());
    return {};
}

// The strings of a text property as xprop prints them: "NAME(STRING) = "a", "b"", each byte above
// the printable ASCII written as an octal escape. The bytes are UTF-8.
QStringList propertyStrings(const QByteArray& line)
{
    QStringList strings;
    const qsizetype at = line.indexOf('=');
    if (at < 0)
        return strings;
    QByteArray current;
    bool inside = false;
    for (qsizetype i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (!inside) {
            inside = c == '"';
            continue;
        }
        if (c == '"') {
            strings << QString::fromUtf8(current);
            current.clear();
            inside = false;
        } else if (c == '\\' && i + 3 < line.size() && QByteArrayView("01234567").contains(line[i + 1])) {
            current += char(line.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else if (c == '\\' && i + 1 < line.size()) {
            current += line[++i];
        } else {
            current += c;
        }
    }
    return strings;
}

} // namespace

class X11DesktopEntryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theWindowClassNamesTheMenuEntry();
};

void X11DesktopEntryTest::initTestCase()
{
    QVERIFY2(haveWindowManager(), "these tests need X11 with a window manager (scripts/xsession.sh)");
}

void X11DesktopEntryTest::theWindowClassNamesTheMenuEntry()
{
    const QString wmClass = entryValue(QStringLiteral(BIRZHA_DESKTOP_ENTRY), u"StartupWMClass"_s);
    QVERIFY2(!wmClass.isEmpty(), "the desktop entry has no StartupWMClass");
    // Desktops compare it byte for byte with what the window carries; ASCII matches whatever they
    // assume of its encoding.
    QVERIFY2(QRegularExpression(u"^[a-z0-9._-]+$"_s).match(wmClass).hasMatch(), qPrintable(wmClass));

    // The program itself, as the menu entry starts it (by its name), in a data folder of its own.
    DataDir dir;
    dir.writeSampleFiles();
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"RESOURCE_NAME"_s); // the X resource name would take the place of the program's name
    console.setProcessEnvironment(env);
    console.setWorkingDirectory(dir.path());
    console.start(QStringLiteral(BIRZHA_PROGRAM), {dir.path()});
    QVERIFY(console.waitForStarted());
    const auto stop = qScopeGuard([&] {
        console.kill();
        console.waitForFinished(5000);
    });

    // Its main window, once the window manager manages it.
    QByteArray window;
    QElapsedTimer timer;
    timer.start();
    while (window.isEmpty() && !timer.hasExpired(10000)) {
        window = outputOf(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                         QString::number(console.processId()), u"--name"_s, u"^БИРЖА$"_s})
                     .trimmed();
        if (window.isEmpty())
            console.waitForFinished(50); // the console is still coming up
    }
    QVERIFY2(!window.isEmpty(), "the console's main window did not come up");
    window = window.split('\n').first();

    const QStringList windowClass =
        propertyStrings(outputOf(u"xprop"_s, {u"-id"_s, QString::fromLatin1(window), u"WM_CLASS"_s}).trimmed());
    QCOMPARE(windowClass.size(), 2); // the instance, then the class
    QVERIFY2(windowClass.contains(wmClass), qPrintable(windowClass.join(u", "_s)));
    // The class stays the program's name as the operator reads it.
    QCOMPARE(windowClass[1], u"БИРЖА"_s);
}

QTEST_MAIN(X11DesktopEntryTest)
#include "tst_x11_desktopentry.moc"
