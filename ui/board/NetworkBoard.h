#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace birzha {

// The public board on the local network: the program birzha-board, started beside the console and
// ended with it. The console never waits for it; its own failure (a port taken, a crash) is said once
// and changes nothing else.
class NetworkBoard : public QObject
{
    Q_OBJECT
public:
    // The program's path: birzha-board beside the console's own executable, or in the build tree's
    // board/ folder beside the console's app/, unless set (tests set a stand-in); an empty path puts the
    // default back.
    static void setProgram(const QString& path);
    static QString program();

    // Starts the server on the address and port; a running one is stopped first.
    void start(const QString& address, int port);
    // Stops the server: its standard input closes (a server whose console ends, even killed, sees the
    // same) and it is told to end. Never waits for it.
    void stop();
    bool running() const;
    // What the operator reads: running on what, or why it stopped.
    QString status() const { return m_status; }
    // The address participants open: for a server on every address, the machine's first
    // non-loopback IPv4 address; the others are listed apart.
    QString pageAddress() const { return m_pageAddress; }
    QStringList otherAddresses() const { return m_otherAddresses; }

signals:
    void changed();

private:
    void failed(const QString& reason);

    QProcess* m_process = nullptr;
    QString m_status;
    QString m_pageAddress;
    QStringList m_otherAddresses;
    QString m_lastWords;
    bool m_stopping = false;
};

// The console's one network board.
NetworkBoard& networkBoard();
// Starts the network board when the operator left it on last time.
void startRememberedNetworkBoard();

} // namespace birzha
