#include "TestSupport.h"

#include "NumberText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <algorithm>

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
    const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (text.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Delete);
    } else if (latin) {
        QTest::keyClicks(e, text);
    } else {
        // QTest has keys for Latin text only; other text arrives as an input method's commit, as it
        // does from a Russian keyboard layout.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(e, &commit);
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
