#pragma once

#include "board/BoardUpdate.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace birzha::board {

class StateDesk;

// What one viewer may cost the server. A connection that is still speaking HTTP lives at most
// httpLifetimeMs and sends at most httpBytes; it is answered once and closed. A live viewer holds at
// most one update in the server (a newer one replaces one not yet sent); one whose output has waited
// for stallDropMs, or passed sendBacklogBytes (answers to its own pings), does not read and is dropped.
// Past maxConnections, or past maxPerAddress from its address (0: no such cap), a new connection is
// closed at once.
struct Limits
{
    int maxConnections = 2000;
    int maxPerAddress = 64;
    int httpLifetimeMs = 15000;
    qint64 httpBytes = 32 * 1024;
    qint64 sendBacklogBytes = 1024 * 1024;
    int stallDropMs = 5000;
    int watchIntervalMs = 1000; // how often waiting output is looked at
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
    // The connections open from one address.
    int openFrom(const QHostAddress& address) const;
    // The states' desk and where their affairs come from; without one, no state is served.
    using Affairs = std::function<QJsonObject(const QString& state)>;
    void attachDesk(StateDesk* desk, Affairs affairs);
    // Every state's page is sent its data again (the journal changed).
    void affairsChanged();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ConnectionGuard;
    const Limits& m_limits;
    int m_open = 0;
    int m_refused = 0;
    QHash<QString, QPointer<ConnectionGuard>> m_guards;
    QHash<QString, int> m_perAddress;
};

// Lives as a child of its socket, so it ends with it. While the connection speaks HTTP it counts the
// bytes received and drops the connection past the byte budget or the lifetime; once the connection
// is a live viewer, the server watches its output instead, and the guard only drops it when answers to
// its own pings pile up.
//
// A connection is answered once: after its answer nothing more it sent is parsed, and once the answer
// has gone to the system the connection is shut for writing and the rest of what the client sends is
// read and thrown away until it closes (or the lifetime ends). Closing with unread requests would
// reset the connection and could lose the answer on its way.
class ConnectionGuard : public QObject
{
    Q_OBJECT
public:
    ConnectionGuard(BoundedTcpServer& server, QTcpSocket* socket, const QString& key, const QString& address);
    ~ConnectionGuard() override;
    void becameViewer();
    QTcpSocket* socket() const { return m_socket; }
    // The answer is written: close the connection once it has gone.
    void finishAnswer();
    bool answered() const { return m_answered; }
    // The listening socket ends before this connection: nothing is counted any more.
    void forgetServer() { m_server = nullptr; }

private:
    void received();
    void discard();
    void shutWhenSent();
    void drop();

    BoundedTcpServer* m_server;
    QTcpSocket* m_socket;
    QString m_key;
    QString m_address;
    qint64 m_received = 0;
    bool m_viewer = false;
    bool m_answered = false;
    bool m_shut = false;
    QTimer m_deadline;
};

// The public board's server: the page, its style and script, the snapshot as JSON, and the live
// stream at /live, which sends the whole board on connecting and then what each update changed (see
// BoardUpdate.h). Only GET and HEAD of these fixed routes are answered, only for a Host that names this
// machine and from no other site's page (Origin); everything is served from memory.
//
// With a desk attached it serves the states too: the state's page /s (its code stays in the page:
// the address's fragment, then the tab's session storage), the state's data /state.json and the
// proposals POST /proposal, both with the code in the header X-Code, and on /live a page whose first
// message is "code:CODE" gets its state's data beside the board, again whenever it changes:
//   {"state":{"name":"...","affairs":{...BoardFeed::affairsOf...},"proposals":[...StateDesk::proposalsOf...]}}
// or {"state":null} when the code is not (or no longer) in force. A wrong or missing code is answered 403
// and nothing more.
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
    // A new snapshot: kept for /board.json and, when it differs from the last, a new version for every
    // live viewer: what changed to one that has the version before, the whole board to any other.
    void publish(const QByteArray& json);
    quint64 version() const { return m_version; }
    int viewers() const { return static_cast<int>(m_viewers.size()); }
    // The viewers whose output waits in the server: behind, they will get the whole board next.
    int waitingViewers() const;
    int openConnections() const;
    int openFrom(const QHostAddress& address) const;
    // The states' desk and where their affairs come from; without one, no state is served.
    using Affairs = std::function<QJsonObject(const QString& state)>;
    void attachDesk(StateDesk* desk, Affairs affairs);
    // Every state's page is sent its data again (the journal changed).
    void affairsChanged();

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
    bool answer(const QHttpServerRequest& request, QHttpServerResponder& responder, ConnectionGuard* guard);
    void answerProposal(const QHttpServerRequest& request, QHttpServerResponder& responder, ConnectionGuard* guard);
    // The state's data as its page takes it (see above); for an empty state, {"state":null}.
    QByteArray stateMessage(const QString& state);
    void answerMissing(QHttpServerResponder& responder, ConnectionGuard* guard);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ConnectionGuard* guardOf(const QHttpServerRequest& request) const;
#endif
    // The Host names this machine (DNS rebinding) and the Origin, if any, is the page's own.
    bool knownHost(const QByteArray& value);
    static bool sameOrigin(const QByteArray& origin, const QByteArray& host);
    struct Viewer
    {
        std::unique_ptr<QWebSocket> socket;
        QPointer<QTcpSocket> connection; // under the WebSocket: the updates' frames are written here
        qint64 lastHeard = 0;            // ms since the server started
        qint64 waitingSince = -1;        // since when its output has waited unsent; -1: none waits
        quint64 sent = 0;                // the version last written to it; 0: none yet
        quint64 wholeSent = 0;           // the version it was last written whole
        bool wantsWhole = false;         // it asked for the whole board
        bool codeHeard = false;          // its first message was a code (one only is ever tried)
        QString code;                    // the code it gave, when it was right
        QString state;                   // the code's state
        bool stateDue = false;           // its state's data is to be sent once its output has gone
    };
    void takeViewers();
    void sendTo(Viewer& viewer);
    void sent(Viewer& viewer);
    void heard(Viewer& viewer, const QString& message);
    void sendState(Viewer& viewer);
    void stateChanged(const QString& state);
    void codesChanged();
    const QByteArray& wholeFrame();
    void dropViewer(QWebSocket* socket);
    void pingViewers();
    void watchViewers();

    Limits m_limits;
    BoundedTcpServer* m_tcp = nullptr;
    QString m_error;
    // Each update is encoded once, and its frames are shared by every viewer (a socket keeps a reference
    // to the bytes, no copy): what changed, and the whole board, made when a viewer first needs it.
    QByteArray m_json;
    std::optional<JsonCut> m_cut; // m_json cut into its members, to tell the next update's change
    quint64 m_version = 0;
    QByteArray m_changeFrame; // from m_version - 1 to m_version; empty when there is none
    QByteArray m_wholeFrame;
    quint64 m_wholeVersion = 0; // the version m_wholeFrame holds
    std::vector<std::unique_ptr<Viewer>> m_viewers;
    QTimer m_ping;
    QTimer m_watch;
    QElapsedTimer m_clock;
    QStringList m_names;             // the names a Host may give, lower case
    QList<QHostAddress> m_addresses; // the machine's addresses, looked up again now and then
    QElapsedTimer m_addressesAge;
    StateDesk* m_desk = nullptr;
    Affairs m_affairs;
    // Each state's data made once for all of its pages, until it changes.
    QHash<QString, QByteArray> m_stateMessages;
};

} // namespace birzha::board
