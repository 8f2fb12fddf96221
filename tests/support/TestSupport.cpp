#include "tests/support/TestSupport.h"

#include "core/base/NumberText.h"
#include "ui/windows/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolTip>

namespace testsupport {

ErrorRecorder::ErrorRecorder()
{
    m_previous = birzha::setErrorSink([this](const QString& message, const QString& detail) {
        messages << message;
        details << detail;
    });
}

ErrorRecorder::~ErrorRecorder()
{
    birzha::setErrorSink(std::move(m_previous));
}

ConfirmRecorder::ConfirmRecorder()
{
    m_previous = birzha::setConfirmSink([this](const QString& question, const QString& detail) {
        questions << question;
        details << detail;
        return answer;
    });
}

ConfirmRecorder::~ConfirmRecorder()
{
    birzha::setConfirmSink(std::move(m_previous));
}

namespace {

// A test never reads or writes the user's own configuration or data: both go to a fresh folder of
// this test program, set before anything asks for them.
struct UserFolders
{
    UserFolders()
    {
        if (!home.isValid())
            qFatal("cannot make a temporary home for configuration and data");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    }
    QTemporaryDir home;
};
const UserFolders s_userFolders;

QtMessageHandler s_previousHandler = nullptr;

// The offscreen platform says at every raise() that it cannot raise windows; that is noise here.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

Program::Program(QChar decimalSeparator)
{
    static const QtMessageHandler installed = s_previousHandler = qInstallMessageHandler(quietHandler);
    Q_UNUSED(installed);
    birzha::setDecimalSeparator(decimalSeparator);
    // Each case starts like a fresh program: window places as the file holds them.
    birzha::forgetWindowPlaces();
    birzha::createForms();
}

Program::~Program()
{
    birzha::destroyForms();
    settle();
}

bool openFromMainWindow(const char* button, QWidget* form)
{
    if (!activate(Form1))
        return false;
    click(Form1, button);
    return waitForActiveWindow(form);
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList gridRow(const birzha::TextGrid* grid, int row)
{
    QStringList texts;
    for (int col = 0; col < grid->colCount(); ++col)
        texts << grid->cell(col, row);
    return texts;
}

QColor textColour(const QWidget* widget)
{
    return widget->palette().color(qobject_cast<const QAbstractButton*>(widget) ? QPalette::ButtonText
                                                                                : QPalette::WindowText);
}

QString tooltipOver(QAbstractItemView* view, const QModelIndex& index)
{
    // A tooltip left from before fades out first, so that it cannot pass for the answer.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        return QStringLiteral("a tooltip stays up");
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void click(QWidget* form, const char* button)
{
    auto* b = control<QAbstractButton>(form, button);
    if (!b->isEnabled())
        qWarning("clicking the disabled button %s", button);
    QTest::mouseClick(b, Qt::LeftButton);
}

void type(QWidget* form, const char* edit, const QString& text)
{
    auto* e = control<QLineEdit>(form, edit);
    if (e->focusPolicy() != Qt::NoFocus)
        e->setFocus(); // the operator types where the cursor is
    e->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Delete);
        return;
    }
    // QTest::keyClicks maps Latin-1 only; any other character goes as a key event carrying its text.
    for (QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(e, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void pressKeys(QWidget* widget, const QKeySequence& keys)
{
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination combination = keys[i];
        const auto key = combination.key();
        const QString text = key < Qt::Key_Escape ? QString(QChar(key)).toLower() : QString();
        QTest::sendKeyEvent(QTest::Press, widget, key, text, combination.keyboardModifiers());
        QTest::sendKeyEvent(QTest::Release, widget, key, text, combination.keyboardModifiers());
    }
}

void typeKeys(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

void pick(QWidget* form, const char* combo, int index)
{
    control<QComboBox>(form, combo)->setCurrentIndex(index);
}

QWidget* nextTabStop(QWidget* widget)
{
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

bool activate(QWidget* form)
{
    form->show();
    form->raise();
    form->activateWindow();
    return waitForActiveWindow(form);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

namespace {

// A window counts as settled once the same answer came this many polls in a row.
constexpr int settledPolls = 3;
constexpr int pollMs = 30;

// One property of the root window as xprop prints it, empty when xprop cannot answer.
QString rootProperty(const char* name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(name)});
    if (!xprop.waitForFinished(15000) || xprop.exitStatus() != QProcess::NormalExit || xprop.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The window id at the end of an xprop line ("... window id # 0x1a00007"), 0 when there is none.
WId windowIdOf(const QString& line)
{
    const qsizetype at = line.lastIndexOf(QLatin1String("0x"));
    if (at < 0)
        return 0;
    bool ok = false;
    const WId id = line.mid(at + 2).toULongLong(&ok, 16);
    return ok ? id : 0;
}

} // namespace

bool haveWindowManager()
{
    // The x11 tests start on a desktop whose window manager is running already and stays to the end.
    static const bool managed = QGuiApplication::platformName() == QLatin1String("xcb") &&
                                windowIdOf(rootProperty("_NET_SUPPORTING_WM_CHECK")) != 0;
    return managed;
}

WId managerActiveWindow()
{
    return windowIdOf(rootProperty("_NET_ACTIVE_WINDOW"));
}

bool waitForActiveWindow(QWidget* window, int timeoutMs)
{
    // Not QTest::qWaitForWindowActive: Qt counts a window active while a transient of it has the focus.
    const auto focused = [window] {
        return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
    };
    if (!haveWindowManager())
        return QTest::qWaitFor(focused, timeoutMs);
    const auto active = [&] { return focused() && QApplication::activeWindow() == window; };
    QElapsedTimer timer;
    timer.start();
    int inARow = 0;
    while (!timer.hasExpired(timeoutMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        inARow = active() && managerActiveWindow() == window->winId() ? inARow + 1 : 0;
        if (inARow >= settledPolls)
            return true;
        QTest::qWait(pollMs);
    }
    return false;
}

QList<WId> managerStacking()
{
    QList<WId> ids;
    const QString line = rootProperty("_NET_CLIENT_LIST_STACKING");
    const qsizetype at = line.indexOf(QLatin1Char('#'));
    if (at < 0)
        return ids;
    for (const QString& part : line.mid(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const WId id = windowIdOf(part))
            ids << id;
    return ids;
}

namespace {

// Counts the input events the program's windows receive: the effect an xdotool action waits for.
class InputCounter : public QObject
{
public:
    InputCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int mouseReleases = 0;
    int keyReleases = 0; // of keys other than the modifiers

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The window system delivers an input event to a window first; the widgets get it from there.
        if (receiver->isWindowType()) {
            if (event->type() == QEvent::MouseButtonRelease)
                ++mouseReleases;
            if (event->type() == QEvent::KeyRelease && !isModifier(static_cast<QKeyEvent*>(event)->key()))
                ++keyReleases;
        }
        return false;
    }

private:
    static bool isModifier(int key)
    {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
               key == Qt::Key_AltGr;
    }
};

InputCounter& inputCounter()
{
    static InputCounter counter;
    return counter;
}

// Runs xdotool; true when it succeeded and the program has received the releases it is expected to
// cause (releases() reaching the count it had before plus expected) within two seconds.
template <class Releases> bool xdotool(const QStringList& arguments, Releases releases, int expected)
{
    const int before = releases();
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // The limits are far beyond a quiet desktop's few milliseconds: on a machine whose cores are busy
    // with a build, starting the tool and delivering its events can take seconds.
    const bool ok = tool.waitForFinished(15000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QTest::qWaitFor([&] { return releases() >= before + expected; }, 10000) && ok;
}

} // namespace

bool realClick(QWidget* widget, QPoint at)
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    const QPoint global = widget->mapToGlobal(at);
    return xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
         QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")},
        [] { return inputCounter().mouseReleases; }, 1);
}

bool realKeys(const QStringList& keys)
{
    // Each key (a combination counts as its last key) ends with one release of a key that is not a
    // modifier.
    return xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} + keys,
        [] { return inputCounter().keyReleases; }, int(keys.size()));
}

QWidget* settledActiveWindow(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QWidget* last = QApplication::activeWindow();
    int inARow = 0;
    while (!timer.hasExpired(timeoutMs) && inARow < settledPolls) {
        QTest::qWait(pollMs);
        QWidget* now = QApplication::activeWindow();
        inARow = now == last ? inARow + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace testsupport
