/*
 * Runs the console program as a child process and watches it from outside. Both constructors go
 * through start(), which waits until the process is up or has failed; says() then polls
 * errorOutput(), and the destructor ends whatever still runs.
 */
#include "tests/support/Console.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

namespace testsupport {

QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

Console::Console(const QString& folder, Disk disk)
{
    start(folder, offscreenEnvironment(), disk);
}

Console::Console(const QString& folder, const QProcessEnvironment& environment)
{
    start(folder, environment, Room);
}

void Console::start(const QString& folder, const QProcessEnvironment& environment, Disk disk)
{
    const QString program = QStringLiteral(BIRZHA_PROGRAM);
    if (disk == Full) {
        m_process.setProgram(u"bash"_s);
        // bash takes the argument after the script as $0, so a path with spaces stays whole. exec
        // keeps the process id, so pid() and kill() reach the console itself, and the ignored
        // signal stays ignored across it.
        m_process.setArguments({u"-c"_s, u"ulimit -f 0 && trap '' XFSZ && exec \"$0\""_s, program});
    } else {
        m_process.setProgram(program);
    }
    m_process.setWorkingDirectory(folder);
    m_process.setProcessEnvironment(environment);
    m_process.start();
    m_started = m_process.waitForStarted(10000);
}

Console::~Console()
{
    kill();
}

void Console::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString Console::errorOutput()
{
    // Reading drains the process's buffer, so the bytes are gathered here and decoded whole each
    // time.
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

bool Console::says(const QString& text, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!errorOutput().contains(text)) {
        if (deadline.hasExpired())
            return false;
        m_process.waitForReadyRead(50);
    }
    return true;
}

} // namespace testsupport
