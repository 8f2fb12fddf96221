#pragma once

#include "core/proposals/DeskChannel.h"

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

    // The channel to the board: frames written on its standard input (nothing while it does not run).
    void send(const QByteArray& frame);
    // What the board wrote on its standard output: read as frames of the channel, each proposal passed
    // on. The process's output comes here as it arrives. A stream that breaks (a frame oversized, of a
    // kind the board may not send, or that does not decode) is read no further for this board's run;
    // the board keeps running and the operator is told once.
    void takeOutput(QByteArrayView bytes);
    // Why proposals from the running board are no longer read; empty while they are.
    QString channelFault() const { return m_channelFault; }

signals:
    void changed();
    // The board's process is up: the console's frames reach it from now on.
    void started();
    // The board is gone (stopped, failed, or started anew): what it passed on has no one to answer.
    void stopped();
    void proposalReceived(const birzha::ProposalMessage& proposal);

private:
    void failed(const QString& reason);

    QProcess* m_process = nullptr;
    QString m_status;
    QString m_pageAddress;
    QStringList m_otherAddresses;
    QString m_lastWords;
    QString m_channelFault;
    FrameDecoder m_decoder{ChannelEnd::Console};
    bool m_stopping = false;
};

// The console's one network board.
NetworkBoard& networkBoard();
// Starts the network board when the operator left it on last time.
void startRememberedNetworkBoard();

} // namespace birzha
