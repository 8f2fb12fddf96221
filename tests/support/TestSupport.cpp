#include "tests/support/TestSupport.h"

#include "core/NumberText.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

ErrorRecorder::ErrorRecorder()
{
    m_previous = birzha::setErrorSink([this](const QString& message) { messages << message; });
}

ErrorRecorder::~ErrorRecorder()
{
    birzha::setErrorSink(std::move(m_previous));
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

void pick(QWidget* form, const char* combo, int index)
{
    control<QComboBox>(form, combo)->setCurrentIndex(index);
}

bool activate(QWidget* form)
{
    form->show();
    form->raise();
    form->activateWindow();
    return QTest::qWaitForWindowActive(form, 2000);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace testsupport
