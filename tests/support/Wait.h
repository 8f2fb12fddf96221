#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// Waits until the condition holds; false once timeoutMs has passed. Between looks it sleeps in the
// event loop for pollMs, so that the program's sockets, processes and timers go on (and objects
// deleted later are deleted) while other processes have the machine. Header-only: the benchmarks,
// which do not link the test library, use it too.
template <class Condition> bool waitFor(Condition&& condition, int timeoutMs = 15000, int pollMs = 10)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace testsupport
