#pragma once

#include "core/journal/JournalFollower.h"

#include <QSemaphore>

namespace testsupport {

// A reading ahead of the journal held after each piece it hands over, until the test lets it go: a window
// opened meanwhile meets a reading at work, however fast the machine. The reading is let go and waited for
// when this ends.
class HeldReading
{
public:
    explicit HeldReading(birzha::JournalFollower& follower) : m_follower(follower)
    {
        m_follower.afterPieceRead = [this] {
            m_handed.release();
            (void)m_go.tryAcquire(1, 20000);
        };
    }
    ~HeldReading()
    {
        letGo();
        m_follower.finishReadingAhead();
        m_follower.afterPieceRead = {};
    }
    HeldReading(const HeldReading&) = delete;
    HeldReading& operator=(const HeldReading&) = delete;

    // Starts the reading ahead; true once it has handed its first piece over and is held after it.
    bool start()
    {
        m_follower.readAhead();
        return m_handed.tryAcquire(1, 20000);
    }
    // Lets one more piece be read; true once it has been handed over.
    bool step()
    {
        m_go.release();
        return m_handed.tryAcquire(1, 20000);
    }
    void letGo() { m_go.release(1 << 20); }

private:
    birzha::JournalFollower& m_follower;
    QSemaphore m_handed;
    QSemaphore m_go;
};

} // namespace testsupport
