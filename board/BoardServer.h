#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QtGlobal>
#include <memory>
#include <vector>

class QWebSocket;

namespace birzha::board {

// What one viewer may cost the server. A connection that is still speaking HTTP lives at most
// httpLifetimeMs and sends at most httpBytes; a live viewer whose unsent updates pass sendBacklogBytes
// does not read them and is dropped; past maxConnections a new connection is closed at once.
struct Limits
{
    int maxConnections = 2000;
    int httpLifetimeMs = 15000;
    qint64 httpBytes = 32 * 1024;
    qint64 sendBacklogBytes = 1024 * 1024;
    int pingIntervalMs = 20000;
    int silentDropMs = 65000; // a viewer that answers no ping for this long is gone
};

class ConnectionGuard;

// The listening socket: counts the open connections, closes the ones past the cap before anything
// is read from them, and puts a guard on each one it lets in.
class BoundedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    BoundedTcpServer(const Limits& limits, QObject* parent = nullptr);
    ~BoundedTcpServer() override;
    int openConnections() const { return m_open; }
    int refusedConnections() const { return m_refused; }
    // The guard of a connection by its peer's address and port, if it is still open.
    ConnectionGuard* guardOf(const QHostAddress& address, quint16 port) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ConnectionGuard;
    const Limits& m_limits;
    int m_open = 0;
    int m_refused = 0;
    QHash<QString, QPointer<ConnectionGuard>> m_guards;
};

// Lives as a child of its socket, so it ends with it. While the connection speaks HTTP it counts the
// bytes received and drops the connection past the byte budget or the lifetime; once the connection
// is a live viewer, the server watches its backlog instead.
class ConnectionGuard : public QObject
{
    Q_OBJECT
public:
    ConnectionGuard(BoundedTcpServer& server, QTcpSocket* socket, const QString& key);
    ~ConnectionGuard() override;
    void becameViewer();
    QTcpSocket* socket() const { return m_socket; }
    // The listening socket ends before this connection: nothing is counted any more.
    void forgetServer() { m_server = nullptr; }

private:
    void received();
    void drop();

    BoundedTcpServer* m_server;
    QTcpSocket* m_socket;
    QString m_key;
    qint64 m_received = 0;
    bool m_viewer = false;
    QTimer m_deadline;
};

// The public board's server: the page, its style and script, the snapshot as JSON, and the live
// stream at /live, which sends the snapshot on connecting and again at each change. Only GET and HEAD
// of these fixed routes are answered; everything is served from memory.
class BoardServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit BoardServer(Limits limits = {}, QObject* parent = nullptr);
    ~BoardServer() override;
    // Listens on the address and port (0: any free port). False with errorString() on failure.
    bool start(const QHostAddress& address, quint16 port);
    QString errorString() const { return m_error; }
    quint16 port() const;
    // A new snapshot: kept for /board.json and sent to every live viewer when it differs from the last.
    void publish(const QByteArray& json);
    int viewers() const { return static_cast<int>(m_viewers.size()); }
    int openConnections() const;

protected:
    // Qt 6.8 hands the handlers a responder where earlier versions hand the socket; either way both
    // come to answer().
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    bool handleRequest(const QHttpServerRequest& request, QHttpServerResponder& responder) override;
    void missingHandler(const QHttpServerRequest& request, QHttpServerResponder& responder) override;
#else
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;
#endif

private:
    bool answer(const QHttpServerRequest& request, QHttpServerResponder& responder, QTcpSocket* socket);
    void answerMissing(QHttpServerResponder& responder, QTcpSocket* socket);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QTcpSocket* socketOf(const QHttpServerRequest& request) const;
#endif
    struct Viewer
    {
        std::unique_ptr<QWebSocket> socket;
        qint64 lastHeard = 0; // ms since the server started
    };
    void takeViewers();
    void sendTo(Viewer& viewer);
    void dropViewer(QWebSocket* socket);
    void pingViewers();

    Limits m_limits;
    BoundedTcpServer* m_tcp = nullptr;
    QString m_error;
    QByteArray m_json;
    std::vector<Viewer> m_viewers;
    QTimer m_ping;
    QElapsedTimer m_clock;
};

} // namespace birzha::board
