#include "ui/board/NetworkBoard.h"

#include "core/base/Error.h"
#include "ui/board/BoardSettings.h"
#include "ui/framework/Forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <utility>

namespace birzha {

namespace {

// The last line the server said of itself, at most 300 characters; its address line, which it writes
// there once it listens, says nothing of why it stopped. Empty when there is none.
QString lastWordsIn(const QString& text)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (const QString said = line->trimmed(); !said.isEmpty() && !said.startsWith(QLatin1StringView("http://")))
            return said.left(300);
    return {};
}

QString& programOverride()
{
    static QString path;
    return path;
}

// The machine's IPv4 addresses other than loopback, in the system's order.
QStringList localAddresses()
{
    QStringList addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            addresses << address.toString();
    return addresses;
}

QString pageUrl(const QString& host, int port)
{
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

} // namespace

void NetworkBoard::setProgram(const QString& path)
{
    programOverride() = path;
}

QString NetworkBoard::program()
{
    if (!programOverride().isEmpty())
        return programOverride();
    // Installed, the two programs share a folder. The build tree puts each program in its own folder
    // (app/birzha, board/birzha-board, the test programs in tests/): there the board is found through
    // the sibling folder.
    const QDir folder(QCoreApplication::applicationDirPath());
    QString beside = folder.filePath(QStringLiteral("birzha-board"));
    const QString inBuildTree = QDir::cleanPath(folder.filePath(QStringLiteral("../board/birzha-board")));
    for (const QString& path : {beside, inBuildTree}) {
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable())
            return path;
    }
    return beside;
}

void NetworkBoard::start(const QString& address, int port)
{
    stop();
    m_stopping = false;
    const QHostAddress host(address);
    m_pageAddress.clear();
    m_otherAddresses.clear();
    if (host == QHostAddress::AnyIPv4 || host == QHostAddress::Any || host == QHostAddress::AnyIPv6) {
        QStringList addresses = localAddresses();
        if (addresses.isEmpty())
            addresses << QStringLiteral("127.0.0.1");
        m_pageAddress = pageUrl(addresses.takeFirst(), port);
        for (const QString& other : addresses)
            m_otherAddresses << pageUrl(other, port);
    } else {
        m_pageAddress = pageUrl(address, port);
    }

    m_lastWords.clear();
    m_channelFault.clear();
    m_decoder = FrameDecoder(ChannelEnd::Console);
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(program());
    process->setArguments({QDir::currentPath(), QStringLiteral("--listen"),
                           QStringLiteral("%1:%2").arg(address).arg(port), QStringLiteral("--parent-pipe")});
    // The standard input stays open for the server's life: with --parent-pipe the server ends when it
    // reads its end, which comes when the console ends however it ends (and it asks the system for
    // SIGTERM at the console's death besides).
    process->setInputChannelMode(QProcess::ManagedInputChannel);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The board's output is the channel's other direction: frames of proposals, read as they come.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        const QByteArray bytes = process->readAllStandardOutput();
        if (process == m_process)
            takeOutput(bytes);
    });
    connect(process, &QProcess::started, this, [this, process] {
        if (process == m_process)
            emit started();
    });
    // Read as it comes, so that a talkative server never fills the pipe and stalls; its last line is
    // what it said when it stopped.
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        const QString said = lastWordsIn(QString::fromLocal8Bit(process->readAllStandardError()));
        if (process == m_process && !said.isEmpty())
            m_lastWords = said;
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process != m_process || m_stopping)
            return;
        if (error == QProcess::FailedToStart)
            failed(QStringLiteral("программа %1 не запускается: %2").arg(program(), process->errorString()));
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process != m_process || m_stopping)
            return;
        // The server's last words say why (a port taken); a crash says itself.
        const QString rest = lastWordsIn(QString::fromLocal8Bit(process->readAllStandardError()));
        const QString said = rest.isEmpty() ? m_lastWords : rest;
        QString reason = status == QProcess::CrashExit ? QStringLiteral("сервер аварийно завершился")
                                                       : QStringLiteral("сервер завершился с кодом %1").arg(code);
        if (!said.isEmpty())
            reason += QStringLiteral(": ") + said;
        failed(reason);
    });
    m_status = QStringLiteral("Табло в сети работает: %1").arg(m_pageAddress);
    process->start();
    emit changed();
}

void NetworkBoard::failed(const QString& reason)
{
    QProcess* process = std::exchange(m_process, nullptr);
    process->deleteLater();
    m_pageAddress.clear();
    m_otherAddresses.clear();
    m_status = QStringLiteral("Табло в сети остановлено: %1").arg(reason);
    emit stopped();
    emit changed();
    // Said once: the process is gone, nothing else follows from it.
    reportError(m_status);
}

void NetworkBoard::stop()
{
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    m_stopping = true;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->closeWriteChannel();
        process->terminate();
        // The process object goes once the server has ended; the console does not wait for it.
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->setParent(nullptr);
    } else {
        process->deleteLater();
    }
    m_pageAddress.clear();
    m_otherAddresses.clear();
    m_status = QStringLiteral("Табло в сети выключено");
    emit stopped();
    emit changed();
}

void NetworkBoard::send(const QByteArray& frame)
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->write(frame);
}

void NetworkBoard::takeOutput(QByteArrayView bytes)
{
    if (!m_process || !m_channelFault.isEmpty())
        return; // a broken stream is not read again: its bytes are dropped as they come
    m_decoder.feed(bytes);
    while (std::optional<Frame> frame = m_decoder.next()) {
        try {
            const ProposalMessage proposal = decodeProposalMessage(frame->payload);
            emit proposalReceived(proposal);
        } catch (const Error& e) {
            m_decoder.breakStream(e.message());
        }
        // A proposal's handling may have stopped the board, or the stream may be broken now.
        if (!m_process || m_decoder.broken())
            break;
    }
    if (m_process && m_decoder.broken()) {
        m_channelFault = m_decoder.fault();
        m_status = QStringLiteral("Табло в сети работает: %1; предложения от него больше не принимаются: %2")
                       .arg(m_pageAddress, m_channelFault);
        emit changed();
        reportError(QStringLiteral("Табло в сети: предложения больше не принимаются"), m_channelFault);
    }
}

bool NetworkBoard::running() const
{
    return m_process != nullptr;
}

NetworkBoard& networkBoard()
{
    static NetworkBoard* board = new NetworkBoard;
    return *board;
}

void startRememberedNetworkBoard()
{
    const BoardSettings settings = loadBoardSettings();
    if (settings.network)
        networkBoard().start(settings.address, settings.port);
}

} // namespace birzha
