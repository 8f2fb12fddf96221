#include "board/BoardServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#include <QHttpServerWebSocketUpgradeResponse>
#endif
#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace birzha::board {

namespace {

QString peerKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + u'|' + QString::number(port);
}

// The connection is closed without reading a byte; the system's backlog stays short.
void closeDescriptor(qintptr descriptor)
{
    QTcpSocket socket;
    if (socket.setSocketDescriptor(descriptor))
        socket.abort();
}

struct Route
{
    QString path;
    QByteArray type;
    QString resource; // the page's own files, compiled into the program; empty for the snapshot
};

const std::vector<Route>& routes()
{
    static const std::vector<Route> table{
        {u"/"_s, "text/html; charset=utf-8", u":/board/index.html"_s},
        {u"/board.css"_s, "text/css; charset=utf-8", u":/board/board.css"_s},
        {u"/board.js"_s, "text/javascript; charset=utf-8", u":/board/board.js"_s},
        {u"/board.json"_s, "application/json; charset=utf-8", QString()},
    };
    return table;
}

QByteArray resourceBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("board: the page's resource %s is missing", qPrintable(name));
    return file.readAll();
}

// The page may run only its own script and style and talk only to its own server.
constexpr auto SecurityPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                                "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
QByteArray statusLine(QHttpServerResponder::StatusCode status)
{
    const char* reason = "";
    switch (status) {
    case QHttpServerResponder::StatusCode::Ok:
        reason = "OK";
        break;
    case QHttpServerResponder::StatusCode::NotFound:
        reason = "Not Found";
        break;
    case QHttpServerResponder::StatusCode::MethodNotAllowed:
        reason = "Method Not Allowed";
        break;
    case QHttpServerResponder::StatusCode::UpgradeRequired:
        reason = "Upgrade Required";
        break;
    default:
        break;
    }
    return "HTTP/1.1 " + QByteArray::number(static_cast<int>(status)) + ' ' + reason + "\r\n";
}
#endif

// The answer's head carries the body's length also when only the head is sent (HEAD).
void respond(QHttpServerResponder& responder, QTcpSocket* socket, QHttpServerResponder::StatusCode status,
             const QByteArray& type, const QByteArray& body, bool withBody, bool close, const QByteArray& allow = {})
{
    std::vector<std::pair<QByteArray, QByteArray>> headers{
        {"Content-Type", type},
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy", SecurityPolicy},
    };
    if (!allow.isEmpty())
        headers.emplace_back("Allow", allow);
    if (close)
        headers.emplace_back("Connection", "close");
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 writes the length of the body it is given and sends that body whatever the method: the
    // head of a HEAD answer is written here, the one place the real length can go.
    if (!withBody && socket) {
        QByteArray head = statusLine(status);
        for (const auto& [name, value] : headers)
            head += name + ": " + value + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        socket->write(head);
        return;
    }
    QHttpHeaders fields;
    for (const auto& [name, value] : headers)
        fields.append(name, value);
    responder.write(withBody ? body : QByteArray(), fields, status);
#else
    static_cast<void>(socket);
    responder.writeStatusLine(status);
    for (const auto& [name, value] : headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(withBody ? body : QByteArray());
#endif
}

// Ends the connection once its answer has gone.
void closeAfterAnswer(QTcpSocket* socket)
{
    if (!socket)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 deletes a connection that is no longer open as soon as the handler returns, with what
    // was still unsent; from the event loop the socket is closed the ordinary way, after its data.
    QMetaObject::invokeMethod(socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
#else
    socket->disconnectFromHost();
#endif
}

} // namespace

BoundedTcpServer::BoundedTcpServer(const Limits& limits, QObject* parent) : QTcpServer(parent), m_limits(limits) {}

BoundedTcpServer::~BoundedTcpServer()
{
    for (const QPointer<ConnectionGuard>& guard : std::as_const(m_guards))
        if (guard)
            guard->forgetServer();
}

ConnectionGuard* BoundedTcpServer::guardOf(const QHostAddress& address, quint16 port) const
{
    return m_guards.value(peerKey(address, port)).data();
}

void BoundedTcpServer::incomingConnection(qintptr descriptor)
{
    if (m_open >= m_limits.maxConnections) {
        ++m_refused;
        closeDescriptor(descriptor);
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString key = peerKey(socket->peerAddress(), socket->peerPort());
    auto* guard = new ConnectionGuard(*this, socket, key);
    m_guards.insert(key, guard);
    addPendingConnection(socket);
}

ConnectionGuard::ConnectionGuard(BoundedTcpServer& server, QTcpSocket* socket, const QString& key)
    : QObject(socket), m_server(&server), m_socket(socket), m_key(key)
{
    ++m_server->m_open;
    // Connected before the HTTP server's own reader, so each new chunk is counted before it is taken.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::received);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ConnectionGuard::drop);
    m_deadline.start(server.m_limits.httpLifetimeMs);
}

ConnectionGuard::~ConnectionGuard()
{
    if (!m_server)
        return;
    --m_server->m_open;
    const auto found = m_server->m_guards.constFind(m_key);
    if (found != m_server->m_guards.cend() && (found->isNull() || found->data() == this))
        m_server->m_guards.erase(found);
}

void ConnectionGuard::becameViewer()
{
    m_viewer = true;
    m_deadline.stop();
}

void ConnectionGuard::received()
{
    m_received += m_socket->bytesAvailable();
    // Dropped once the HTTP server has taken this chunk too, so that it never reads a closed socket.
    if (!m_viewer && m_server && m_received > m_server->m_limits.httpBytes)
        QMetaObject::invokeMethod(this, &ConnectionGuard::drop, Qt::QueuedConnection);
}

void ConnectionGuard::drop()
{
    if (m_viewer)
        return;
    m_deadline.stop();
    m_socket->abort();
    // The HTTP server deletes the sockets it still follows when they disconnect; one it gave up on (a
    // request it could not parse) would stay, so it goes a little later, once nothing queued can
    // still name it.
    QTimer::singleShot(2000, m_socket, &QObject::deleteLater);
}

BoardServer::BoardServer(Limits limits, QObject* parent) : QAbstractHttpServer(parent), m_limits(limits)
{
    m_clock.start();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &BoardServer::takeViewers);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 asks here, not in handleRequest, whether an upgrade goes on: only a GET of /live does;
    // any other is passed on, to missingHandler.
    addWebSocketUpgradeVerifier(this, [](const QHttpServerRequest& request) {
        const bool live =
            request.method() == QHttpServerRequest::Method::Get && request.url().path(QUrl::FullyEncoded) == "/live"_L1;
        return live ? QHttpServerWebSocketUpgradeResponse::accept() : QHttpServerWebSocketUpgradeResponse::passToNext();
    });
#endif
    connect(&m_ping, &QTimer::timeout, this, &BoardServer::pingViewers);
    m_ping.start(m_limits.pingIntervalMs);
}

BoardServer::~BoardServer()
{
    for (Viewer& viewer : m_viewers)
        viewer.socket->abort();
    m_viewers.clear();
}

bool BoardServer::start(const QHostAddress& address, quint16 port)
{
    auto* tcp = new BoundedTcpServer(m_limits, this);
    if (!tcp->listen(address, port)) {
        m_error = tcp->errorString();
        delete tcp;
        return false;
    }
    m_tcp = tcp;
    bind(tcp);
    return true;
}

quint16 BoardServer::port() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

int BoardServer::openConnections() const
{
    return m_tcp ? m_tcp->openConnections() : 0;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
QTcpSocket* BoardServer::socketOf(const QHttpServerRequest& request) const
{
    ConnectionGuard* guard = m_tcp ? m_tcp->guardOf(request.remoteAddress(), request.remotePort()) : nullptr;
    return guard ? guard->socket() : nullptr;
}

bool BoardServer::handleRequest(const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    return answer(request, responder, socketOf(request));
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    answerMissing(responder, socketOf(request));
}
#else
bool BoardServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    return answer(request, responder, socket);
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    answerMissing(responder, socket);
}
#endif

bool BoardServer::answer(const QHttpServerRequest& request, QHttpServerResponder& responder, QTcpSocket* socket)
{
    static const QByteArray page = resourceBytes(routes()[0].resource);
    static const QByteArray style = resourceBytes(routes()[1].resource);
    static const QByteArray script = resourceBytes(routes()[2].resource);
    const QByteArray* files[] = {&page, &style, &script, &m_json};

    const auto method = request.method();
    const QString path = request.url().path(QUrl::FullyEncoded);
    const QByteArray text = "text/plain; charset=utf-8";
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        respond(responder, socket, QHttpServerResponder::StatusCode::MethodNotAllowed, text, "GET, HEAD only\n", true,
                true, "GET, HEAD");
        closeAfterAnswer(socket);
        return true;
    }
    const bool withBody = method == QHttpServerRequest::Method::Get;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // The HTTP server asks here before it hands an upgrade to its WebSocket server: true lets the
    // upgrade go on, unanswered; false has it refused (missingHandler). Only /live is upgraded. (Qt 6.8
    // asks the verifier set up in the constructor instead.)
    const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
                         request.value("connection").toLower().contains("upgrade");
    if (upgrade)
        return withBody && path == "/live"_L1;
#endif
    if (path == "/live"_L1) {
        respond(responder, socket, QHttpServerResponder::StatusCode::UpgradeRequired, text, "WebSocket only\n",
                withBody, true);
        closeAfterAnswer(socket);
        return true;
    }
    const auto& table = routes();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].path == path) {
            respond(responder, socket, QHttpServerResponder::StatusCode::Ok, table[i].type, *files[i], withBody, false);
            return true;
        }
    }
    respond(responder, socket, QHttpServerResponder::StatusCode::NotFound, text, "Not found\n", withBody, true);
    closeAfterAnswer(socket);
    return true;
}

void BoardServer::answerMissing(QHttpServerResponder& responder, QTcpSocket* socket)
{
    respond(responder, socket, QHttpServerResponder::StatusCode::NotFound, "text/plain; charset=utf-8", "Not found\n",
            true, true);
    closeAfterAnswer(socket);
}

void BoardServer::takeViewers()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            break;
        if (ConnectionGuard* guard = m_tcp ? m_tcp->guardOf(socket->peerAddress(), socket->peerPort()) : nullptr)
            guard->becameViewer();
        QWebSocket* raw = socket.get();
        // Only /live is let through; should another path ever come, it is closed here.
        if (raw->requestUrl().path(QUrl::FullyEncoded) != "/live"_L1) {
            connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated);
            QTimer::singleShot(2000, raw, [raw] { raw->abort(); });
            static_cast<void>(socket.release()); // deleted after its disconnection
            continue;
        }
        raw->setMaxAllowedIncomingFrameSize(1024);
        raw->setMaxAllowedIncomingMessageSize(1024);
        raw->setReadBufferSize(4096);
        const qint64 now = m_clock.elapsed();
        connect(raw, &QWebSocket::pong, this, [this, raw] {
            for (Viewer& viewer : m_viewers)
                if (viewer.socket.get() == raw)
                    viewer.lastHeard = m_clock.elapsed();
        });
        connect(raw, &QWebSocket::disconnected, this, [this, raw] { dropViewer(raw); });
        m_viewers.push_back({std::move(socket), now});
        sendTo(m_viewers.back());
    }
}

void BoardServer::sendTo(Viewer& viewer)
{
    if (m_json.isEmpty())
        return;
    viewer.socket->sendBinaryMessage(m_json);
}

void BoardServer::publish(const QByteArray& json)
{
    if (json == m_json)
        return;
    m_json = json;
    std::vector<QWebSocket*> slow;
    for (Viewer& viewer : m_viewers) {
        // A viewer that has not taken what was sent before does not read: it is dropped, so that it
        // holds no more of the server's memory than its share.
        if (viewer.socket->bytesToWrite() > m_limits.sendBacklogBytes)
            slow.push_back(viewer.socket.get());
        else
            sendTo(viewer);
    }
    for (QWebSocket* socket : slow)
        dropViewer(socket);
}

void BoardServer::dropViewer(QWebSocket* socket)
{
    const auto found = std::find_if(m_viewers.begin(), m_viewers.end(),
                                    [socket](const Viewer& viewer) { return viewer.socket.get() == socket; });
    if (found == m_viewers.end())
        return;
    QWebSocket* raw = found->socket.release();
    m_viewers.erase(found);
    raw->disconnect(this);
    raw->abort();
    raw->deleteLater();
}

void BoardServer::pingViewers()
{
    const qint64 now = m_clock.elapsed();
    std::vector<QWebSocket*> silent;
    for (Viewer& viewer : m_viewers) {
        if (now - viewer.lastHeard > m_limits.silentDropMs)
            silent.push_back(viewer.socket.get());
        else
            viewer.socket->ping();
    }
    for (QWebSocket* socket : silent)
        dropViewer(socket);
}

} // namespace birzha::board
