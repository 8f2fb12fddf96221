#pragma once

#include <QLabel>
#include <QTimer>
#include <functional>

namespace birzha {

// "Чтение журнала… 45 %": the line a window shows while the console's journal is being read on its thread.
// It follows the reading while its window is shown, and once the reading has ended hides itself and calls
// `finished`, with which the window takes the rest of the events without the operator doing anything.
class ReadingProgress : public QLabel
{
    Q_OBJECT
public:
    ReadingProgress(QWidget* parent, std::function<void()> finished);
    // After the window's refresh: shown and following while the reading is at work, hidden otherwise.
    void follow(bool reading);

    static QString caption(int percent);
    static constexpr int FollowMs = 100;

private:
    void step();

    QTimer m_timer;
    std::function<void()> m_finished;
    int m_percent = -1;
};

} // namespace birzha
