#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

// The environment of this test with the offscreen platform: a console that shows no window.
QProcessEnvironment offscreenEnvironment();

// One run of the console program on a data folder, started at once and killed (SIGKILL) when the
// object ends unless it has finished. Its error output is collected.
class Console
{
public:
    enum Disk {
        Room,
        // The console can write no byte to any file: a file size limit of 0, which binds root too, with
        // the signal it raises ignored so that the write just fails.
        Full
    };
    explicit Console(const QString& folder, Disk disk = Room);
    Console(const QString& folder, const QProcessEnvironment& environment);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool started() const { return m_started; } // false when the program could not be started
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // SIGKILL: nothing of the program runs after it.
    void kill();
    bool finishes(int ms) { return m_process.waitForFinished(ms); }
    int exitCode() const { return m_process.exitCode(); }
    // Everything the console has written to its error output so far.
    QString errorOutput();
    // Waits until the error output holds the text; false after ms.
    bool says(const QString& text, int ms);

private:
    void start(const QString& folder, const QProcessEnvironment& environment, Disk disk);

    QProcess m_process;
    QByteArray m_errors;
    bool m_started = false;
};

} // namespace testsupport
