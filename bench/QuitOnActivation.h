#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

// Ends the event loop right after the watched window has been activated for the first time (the
// activation handlers of that event still run), or with code 2 when that does not happen in time.
class QuitOnActivation : public QObject
{
public:
    explicit QuitOnActivation(QObject* window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(2); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_seen = false;
};

// Shows one window, as a program shows its first window, and runs the event loop until it is active.
inline int showUntilActive(QWidget& window)
{
    QuitOnActivation quit(&window);
    window.show();
    window.raise();
    window.activateWindow();
    return QApplication::exec();
}
