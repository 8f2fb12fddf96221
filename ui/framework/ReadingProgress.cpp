#include "ui/framework/ReadingProgress.h"

#include "core/journal/JournalFollower.h"
#include "ui/framework/Forms.h"

#include <utility>

namespace birzha {

ReadingProgress::ReadingProgress(QWidget* parent, std::function<void()> finished)
    : QLabel(parent), m_finished(std::move(finished))
{
    setObjectName(QStringLiteral("ReadingProgress"));
    hide();
    m_timer.setInterval(FollowMs);
    connect(&m_timer, &QTimer::timeout, this, &ReadingProgress::step);
}

QString ReadingProgress::caption(int percent)
{
    return QStringLiteral("Чтение журнала… %1 %").arg(percent);
}

void ReadingProgress::follow(bool reading)
{
    if (!reading) {
        m_timer.stop();
        hide();
        return;
    }
    const int percent = consoleJournal().readingPercent();
    if (percent != m_percent) {
        m_percent = percent;
        setText(caption(percent));
    }
    show();
    if (!m_timer.isActive())
        m_timer.start();
}

void ReadingProgress::step()
{
    // A window closed meanwhile takes the rest at its next opening.
    if (!window()->isVisible()) {
        m_timer.stop();
        return;
    }
    if (consoleJournal().readingAhead()) {
        follow(true);
        return;
    }
    m_timer.stop();
    hide();
    guarded(m_finished); // a failure of the reading is said as any handler's is
}

} // namespace birzha
