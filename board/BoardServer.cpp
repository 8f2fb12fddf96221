#include "board/BoardServer.h"

#include "board/StateDesk.h"
#include "core/base/Error.h"
#include "core/exchange/Exchange.h"
#include "core/proposals/ProposalRequest.h"

#include <QFile>
#include <QHostInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#include <QHttpServerWebSocketUpgradeResponse>
#endif
#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>
#include <sys/socket.h>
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

// Everything the server answers besides the live stream: one row per route, with its content, its
// type and what a cache may do with it. The page's files are compiled into the program and read
// once; the snapshot is the latest one published.
struct Route
{
    QString path;
    QByteArray type;
    QByteArray cache; // Cache-Control
    QByteArray content;
    bool snapshot = false; // the content is the snapshot, not the one above
};

QByteArray resourceBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("board: the page's resource %s is missing", qPrintable(name));
    return file.readAll();
}

const std::vector<Route>& routes()
{
    static const std::vector<Route> table{
        {u"/"_s, "text/html; charset=utf-8", "no-store", resourceBytes(u":/board/index.html"_s)},
        {u"/board.css"_s, "text/css; charset=utf-8", "no-store", resourceBytes(u":/board/board.css"_s)},
        {u"/board.js"_s, "text/javascript; charset=utf-8", "no-store", resourceBytes(u":/board/board.js"_s)},
        {u"/board.json"_s, "application/json; charset=utf-8", "no-store", {}, true},
        {u"/s"_s, "text/html; charset=utf-8", "no-store", resourceBytes(u":/board/state.html"_s)},
        {u"/state.css"_s, "text/css; charset=utf-8", "no-store", resourceBytes(u":/board/state.css"_s)},
        {u"/state.js"_s, "text/javascript; charset=utf-8", "no-store", resourceBytes(u":/board/state.js"_s)},
    };
    return table;
}

// A binary WebSocket message from the server (never masked), in one frame.
QByteArray webSocketFrame(const QByteArray& payload)
{
    QByteArray frame;
    const auto size = static_cast<quint64>(payload.size());
    frame.reserve(payload.size() + 10);
    frame += char(0x82); // the last frame of a binary message
    if (size < 126) {
        frame += char(size);
    } else if (size <= 0xffff) {
        frame += char(126);
        for (int shift = 8; shift >= 0; shift -= 8)
            frame += char((size >> shift) & 0xff);
    } else {
        frame += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((size >> shift) & 0xff);
    }
    frame += payload;
    return frame;
}

// An address as the per-address count knows it: an IPv4 peer of a dual-stack socket as IPv4.
QString addressKey(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : address.toString();
}

// "name", "name:port", "[v6]" or "[v6]:port", split; false when it is none of these.
bool splitAuthority(const QByteArray& text, QByteArray& host, int& port)
{
    port = -1;
    QByteArray rest;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        rest = text.mid(close + 1);
    } else {
        const qsizetype colon = text.indexOf(':');
        host = colon < 0 ? text : text.left(colon);
        rest = colon < 0 ? QByteArray() : text.mid(colon);
    }
    if (!rest.isEmpty()) {
        if (!rest.startsWith(':'))
            return false;
        bool ok = false;
        port = rest.mid(1).toInt(&ok);
        if (!ok || port < 0 || port > 65535)
            return false;
    }
    host = host.toLower();
    if (host.endsWith('.'))
        host.chop(1);
    return !host.isEmpty();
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
    case QHttpServerResponder::StatusCode::BadRequest:
        reason = "Bad Request";
        break;
    case QHttpServerResponder::StatusCode::Forbidden:
        reason = "Forbidden";
        break;
    case QHttpServerResponder::StatusCode::UpgradeRequired:
        reason = "Upgrade Required";
        break;
    case QHttpServerResponder::StatusCode::PayloadTooLarge:
        reason = "Payload Too Large";
        break;
    case QHttpServerResponder::StatusCode::UnsupportedMediaType:
        reason = "Unsupported Media Type";
        break;
    case QHttpServerResponder::StatusCode::TooManyRequests:
        reason = "Too Many Requests";
        break;
    case QHttpServerResponder::StatusCode::ServiceUnavailable:
        reason = "Service Unavailable";
        break;
    default:
        break;
    }
    return "HTTP/1.1 " + QByteArray::number(static_cast<int>(status)) + ' ' + reason + "\r\n";
}
#endif

// Every answer ends its connection (Connection: close): the client gets one whole answer, and what it
// sent after its first request is not answered. The head carries the body's length also when only
// the head is sent (HEAD).
void respond(QHttpServerResponder& responder, QTcpSocket* socket, QHttpServerResponder::StatusCode status,
             const QByteArray& type, const QByteArray& cache, const QByteArray& body, bool withBody,
             const QByteArray& allow = {})
{
    std::vector<std::pair<QByteArray, QByteArray>> headers{
        {"Content-Type", type},
        {"Cache-Control", cache},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy", SecurityPolicy},
    };
    if (!allow.isEmpty())
        headers.emplace_back("Allow", allow);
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

void respondText(QHttpServerResponder& responder, QTcpSocket* socket, QHttpServerResponder::StatusCode status,
                 const QByteArray& text, bool withBody, const QByteArray& allow = {})
{
    respond(responder, socket, status, "text/plain; charset=utf-8", "no-store", text, withBody, allow);
}

void respondJson(QHttpServerResponder& responder, QTcpSocket* socket, const QByteArray& json, bool withBody)
{
    respond(responder, socket, QHttpServerResponder::StatusCode::Ok, "application/json; charset=utf-8", "no-store",
            json, withBody);
}

// The header that carries a state's code from its page.
constexpr auto CodeHeader = "x-code";
// The first message of a state's page on the live stream: this prefix and the code.
constexpr auto CodeMessage = "code:"_L1;

// Whether the type is JSON: "application/json", with a charset of UTF-8 or none.
bool jsonType(const QByteArray& value)
{
    const QList<QByteArray> parts = value.split(';');
    if (parts.isEmpty() || parts.first().trimmed().toLower() != "application/json")
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed().toLower();
        if (parameter != "charset=utf-8" && parameter != "charset=\"utf-8\"")
            return false;
    }
    return true;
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

int BoundedTcpServer::openFrom(const QHostAddress& address) const
{
    return m_perAddress.value(addressKey(address));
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
    // One address holds at most its share of the connections, so that one host cannot fill them all.
    const QString address = addressKey(socket->peerAddress());
    if (m_limits.maxPerAddress > 0 && m_perAddress.value(address) >= m_limits.maxPerAddress) {
        ++m_refused;
        socket->abort();
        delete socket;
        return;
    }
    const QString key = peerKey(socket->peerAddress(), socket->peerPort());
    auto* guard = new ConnectionGuard(*this, socket, key, address);
    m_guards.insert(key, guard);
    addPendingConnection(socket);
}

ConnectionGuard::ConnectionGuard(BoundedTcpServer& server, QTcpSocket* socket, const QString& key,
                                 const QString& address)
    : QObject(socket), m_server(&server), m_socket(socket), m_key(key), m_address(address)
{
    ++m_server->m_open;
    ++m_server->m_perAddress[m_address];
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
    const auto count = m_server->m_perAddress.find(m_address);
    if (count != m_server->m_perAddress.end() && --*count <= 0)
        m_server->m_perAddress.erase(count);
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
    if (!m_server)
        return;
    // A viewer that sends pings and does not read their answers has them pile up here.
    if (m_viewer) {
        if (m_socket->bytesToWrite() > m_server->m_limits.sendBacklogBytes)
            QMetaObject::invokeMethod(m_socket, &QTcpSocket::abort, Qt::QueuedConnection);
        return;
    }
    // Dropped once the HTTP server has taken this chunk too, so that it never reads a closed socket.
    if (!m_answered && m_received > m_server->m_limits.httpBytes)
        QMetaObject::invokeMethod(this, &ConnectionGuard::drop, Qt::QueuedConnection);
}

void ConnectionGuard::finishAnswer()
{
    if (m_answered)
        return;
    m_answered = true;
    // Nothing more is parsed or answered: from now on what the client sends is read and thrown away.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionGuard::discard);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ConnectionGuard::shutWhenSent);
    // From the event loop: Qt 6.8 deletes a connection that is no longer open as soon as the handler
    // returns, and the answer may not be written yet.
    QMetaObject::invokeMethod(this, &ConnectionGuard::shutWhenSent, Qt::QueuedConnection);
}

void ConnectionGuard::discard()
{
    m_received += m_socket->bytesAvailable();
    m_socket->skip(m_socket->bytesAvailable());
}

void ConnectionGuard::shutWhenSent()
{
    if (m_shut || m_socket->bytesToWrite() > 0 || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_shut = true;
    // The client reads the answer and then the end of the stream, and closes its side; that ends the
    // connection. Until then its requests are taken and dropped, so that none is left unread.
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    discard();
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
    // Qt 6.8 asks here, not in handleRequest, whether an upgrade goes on: only a GET of /live, on a
    // connection not yet answered; any other is passed on (and ends unanswered). One with another
    // site's Host or Origin is refused here as handleRequest would refuse it.
    addWebSocketUpgradeVerifier(this, [this](const QHttpServerRequest& request) {
        ConnectionGuard* guard = guardOf(request);
        if (request.method() != QHttpServerRequest::Method::Get ||
            request.url().path(QUrl::FullyEncoded) != "/live"_L1 || !guard || guard->answered())
            return QHttpServerWebSocketUpgradeResponse::passToNext();
        const QByteArray host = request.value("host");
        if (!knownHost(host))
            return QHttpServerWebSocketUpgradeResponse::deny(400, "Unknown host\n");
        if (!sameOrigin(request.value("origin"), host))
            return QHttpServerWebSocketUpgradeResponse::deny(403, "Another site's page\n");
        return QHttpServerWebSocketUpgradeResponse::accept();
    });
#endif
    connect(&m_ping, &QTimer::timeout, this, &BoardServer::pingViewers);
    m_ping.start(m_limits.pingIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &BoardServer::watchViewers);
    m_watch.start(m_limits.watchIntervalMs);
}

BoardServer::~BoardServer()
{
    // Taken out first: an abort reports the disconnection, which would drop the viewer from the list.
    const std::vector<std::unique_ptr<Viewer>> viewers = std::move(m_viewers);
    m_viewers.clear();
    for (const auto& viewer : viewers) {
        viewer->socket->disconnect(this);
        viewer->socket->abort();
    }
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
    const QString host = QHostInfo::localHostName().toLower();
    m_names = QStringList{u"localhost"_s, host};
    const QString domain = QHostInfo::localDomainName().toLower();
    if (!domain.isEmpty())
        m_names << host + u'.' + domain;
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

int BoardServer::waitingViewers() const
{
    return static_cast<int>(std::count_if(m_viewers.begin(), m_viewers.end(), [](const auto& viewer) {
        return viewer->connection && viewer->connection->bytesToWrite() > 0;
    }));
}

int BoardServer::openFrom(const QHostAddress& address) const
{
    return m_tcp ? m_tcp->openFrom(address) : 0;
}

bool BoardServer::knownHost(const QByteArray& value)
{
    QByteArray host;
    int port = -1;
    if (!m_tcp || !splitAuthority(value, host, port) || (port >= 0 && port != m_tcp->serverPort()))
        return false;
    const QString name = QString::fromLatin1(host);
    if (m_names.contains(name))
        return true;
    const QHostAddress literal(name);
    if (literal.isNull())
        return false;
    if (literal.isLoopback() || literal == m_tcp->serverAddress())
        return true;
    // The machine's addresses change seldom (a new lease): looked up again after a few seconds.
    if (!m_addressesAge.isValid() || m_addressesAge.hasExpired(5000)) {
        m_addresses = QNetworkInterface::allAddresses();
        m_addressesAge.start();
    }
    return std::any_of(m_addresses.cbegin(), m_addresses.cend(), [&](const QHostAddress& mine) {
        return mine.isEqual(literal, QHostAddress::TolerantConversion);
    });
}

bool BoardServer::sameOrigin(const QByteArray& origin, const QByteArray& host)
{
    if (origin.isEmpty())
        return true;
    // "http://name:port" (https behind a proxy that keeps the Host), the default port spelled or not.
    QByteArray rest;
    int defaultPort = 0;
    if (origin.startsWith("http://")) {
        rest = origin.mid(7);
        defaultPort = 80;
    } else if (origin.startsWith("https://")) {
        rest = origin.mid(8);
        defaultPort = 443;
    } else {
        return false;
    }
    QByteArray originHost, hostHost;
    int originPort = -1, hostPort = -1;
    if (!splitAuthority(rest, originHost, originPort) || !splitAuthority(host, hostHost, hostPort))
        return false;
    return originHost == hostHost && (originPort < 0 ? defaultPort : originPort) == (hostPort < 0 ? 80 : hostPort);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
ConnectionGuard* BoardServer::guardOf(const QHttpServerRequest& request) const
{
    return m_tcp ? m_tcp->guardOf(request.remoteAddress(), request.remotePort()) : nullptr;
}

bool BoardServer::handleRequest(const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    return answer(request, responder, guardOf(request));
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    answerMissing(responder, guardOf(request));
}
#else
bool BoardServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    return answer(request, responder, socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly));
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    answerMissing(responder, socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly));
}
#endif

bool BoardServer::answer(const QHttpServerRequest& request, QHttpServerResponder& responder, ConnectionGuard* guard)
{
    // A request after the one answered (pipelined) is not answered, nor upgraded: the connection is
    // closing (missingHandler writes nothing either).
    if (!guard || guard->answered())
        return false;
    QTcpSocket* socket = guard->socket();
    using Status = QHttpServerResponder::StatusCode;
    const auto method = request.method();
    const QString path = request.url().path(QUrl::FullyEncoded);
    if (path == "/proposal"_L1) {
        if (method != QHttpServerRequest::Method::Post)
            respondText(responder, socket, Status::MethodNotAllowed, "POST only\n", true, "POST");
        else
            answerProposal(request, responder, guard);
        guard->finishAnswer();
        return true;
    }
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        respondText(responder, socket, Status::MethodNotAllowed, "GET, HEAD only\n", true, "GET, HEAD");
        guard->finishAnswer();
        return true;
    }
    const bool withBody = method == QHttpServerRequest::Method::Get;
    // A name that is not this machine's is another site's name pointed at this address (DNS
    // rebinding); a page of another site must not read the board through a participant's browser.
    const QByteArray host = request.value("host");
    if (!knownHost(host)) {
        respondText(responder, socket, Status::BadRequest, "Unknown host\n", withBody);
        guard->finishAnswer();
        return true;
    }
    if (!sameOrigin(request.value("origin"), host)) {
        respondText(responder, socket, Status::Forbidden, "Another site's page\n", withBody);
        guard->finishAnswer();
        return true;
    }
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
        respondText(responder, socket, Status::UpgradeRequired, "WebSocket only\n", withBody);
        guard->finishAnswer();
        return true;
    }
    if (path == "/state.json"_L1) {
        const QString state = m_desk ? m_desk->admit(addressKey(socket->peerAddress()),
                                                     QString::fromLatin1(request.value(CodeHeader)), m_clock.elapsed())
                                     : QString();
        if (state.isEmpty())
            respondText(responder, socket, Status::Forbidden, {}, withBody);
        else
            respondJson(responder, socket, stateMessage(state), withBody);
        guard->finishAnswer();
        return true;
    }
    for (const Route& route : routes()) {
        if (route.path == path) {
            respond(responder, socket, Status::Ok, route.type, route.cache, route.snapshot ? m_json : route.content,
                    withBody);
            guard->finishAnswer();
            return true;
        }
    }
    respondText(responder, socket, Status::NotFound, "Not found\n", withBody);
    guard->finishAnswer();
    return true;
}

// A proposal, judged in the order of what each check costs: the body's size, its type, whose page sent
// it, the code (compared in constant time), and only then the body is read.
void BoardServer::answerProposal(const QHttpServerRequest& request, QHttpServerResponder& responder,
                                 ConnectionGuard* guard)
{
    using Status = QHttpServerResponder::StatusCode;
    QTcpSocket* socket = guard->socket();
    const QByteArray body = request.body();
    if (body.size() > MaxRequestBytes) {
        respondText(responder, socket, Status::PayloadTooLarge, "не больше 2 КБ\n", true);
        return;
    }
    if (!jsonType(request.value("content-type"))) {
        respondText(responder, socket, Status::UnsupportedMediaType, "только application/json\n", true);
        return;
    }
    // A proposal comes from the state's page only: a browser always names the page's origin on a POST.
    const QByteArray host = request.value("host");
    const QByteArray origin = request.value("origin");
    if (!knownHost(host)) {
        respondText(responder, socket, Status::BadRequest, "Unknown host\n", true);
        return;
    }
    if (origin.isEmpty() || !sameOrigin(origin, host)) {
        respondText(responder, socket, Status::Forbidden, "Another site's page\n", true);
        return;
    }
    const QString code = QString::fromLatin1(request.value(CodeHeader));
    const qint64 now = m_clock.elapsed();
    const QString state = m_desk ? m_desk->admit(addressKey(socket->peerAddress()), code, now) : QString();
    if (state.isEmpty()) {
        respondText(responder, socket, Status::Forbidden, {}, true);
        return;
    }
    ProposalRequest proposal;
    try {
        proposal = parseProposalRequest(body);
    } catch (const Error& e) {
        respondText(responder, socket, Status::BadRequest, e.message().toUtf8() + '\n', true);
        return;
    }
    const StateDesk::Outcome outcome = m_desk->propose(state, code, body, proposal, now);
    if (outcome.id == 0) {
        respondText(responder, socket, outcome.busy ? Status::ServiceUnavailable : Status::TooManyRequests,
                    outcome.refusal.toUtf8() + '\n', true);
        return;
    }
    respondJson(responder, socket, "{\"id\":" + QByteArray::number(outcome.id) + '}', true);
}

QByteArray BoardServer::stateMessage(const QString& state)
{
    if (state.isEmpty() || !m_desk)
        return R"({"state":null})";
    if (const auto made = m_stateMessages.constFind(state); made != m_stateMessages.cend())
        return *made;
    // Bounded by the states whose codes are in force: it is emptied whenever the codes change.
    const QJsonObject data{
        {u"name"_s, state},
        {u"affairs"_s, m_affairs ? m_affairs(state) : QJsonObject()},
        {u"proposals"_s, m_desk->proposalsOf(state)},
        {u"resources"_s, QJsonArray::fromStringList(resourceNames())},
    };
    QByteArray message = QJsonDocument(QJsonObject{{u"state"_s, data}}).toJson(QJsonDocument::Compact);
    m_stateMessages.insert(state, message);
    return message;
}

void BoardServer::attachDesk(StateDesk* desk, Affairs affairs)
{
    if (m_desk)
        m_desk->disconnect(this);
    m_desk = desk;
    m_affairs = std::move(affairs);
    m_stateMessages.clear();
    if (!m_desk)
        return;
    connect(desk, &StateDesk::proposalsChanged, this, &BoardServer::stateChanged);
    connect(desk, &StateDesk::codesChanged, this, &BoardServer::codesChanged);
}

void BoardServer::affairsChanged()
{
    m_stateMessages.clear();
    for (auto& viewer : m_viewers)
        if (!viewer->state.isEmpty())
            sendState(*viewer);
}

void BoardServer::stateChanged(const QString& state)
{
    m_stateMessages.remove(state);
    for (auto& viewer : m_viewers)
        if (viewer->state == state)
            sendState(*viewer);
}

// A page whose code left the set (a new code, the state removed, proposals off) is told so at once
// and is sent nothing of the state any more; its board goes on.
void BoardServer::codesChanged()
{
    m_stateMessages.clear();
    for (auto& viewer : m_viewers) {
        if (viewer->state.isEmpty())
            continue;
        const QString state = m_desk ? m_desk->stateOfCode(viewer->code) : QString();
        if (state != viewer->state) {
            viewer->state.clear();
            viewer->code.clear();
            viewer->stateDue = true;
        }
        sendState(*viewer);
    }
}

// The state's data goes out as the board's updates do: only once all before it has gone, the latest
// data then, never a queue of it.
void BoardServer::sendState(Viewer& viewer)
{
    viewer.stateDue = true;
    if (!viewer.connection || viewer.connection->bytesToWrite() > 0) {
        if (viewer.connection && viewer.waitingSince < 0)
            viewer.waitingSince = m_clock.elapsed();
        return;
    }
    viewer.stateDue = false;
    viewer.connection->write(webSocketFrame(stateMessage(viewer.state)));
    viewer.connection->flush();
    viewer.waitingSince = viewer.connection->bytesToWrite() > 0 ? m_clock.elapsed() : -1;
}

void BoardServer::answerMissing(QHttpServerResponder& responder, ConnectionGuard* guard)
{
    if (!guard || guard->answered())
        return;
    respondText(responder, guard->socket(), QHttpServerResponder::StatusCode::NotFound, "Not found\n", true);
    guard->finishAnswer();
}

void BoardServer::takeViewers()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            break;
        ConnectionGuard* guard = m_tcp ? m_tcp->guardOf(socket->peerAddress(), socket->peerPort()) : nullptr;
        if (guard)
            guard->becameViewer();
        QWebSocket* raw = socket.get();
        // Only /live is let through; should another path ever come, it is closed here.
        if (!guard || raw->requestUrl().path(QUrl::FullyEncoded) != "/live"_L1) {
            connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated);
            QTimer::singleShot(2000, raw, [raw] { raw->abort(); });
            static_cast<void>(socket.release()); // deleted after its disconnection
            continue;
        }
        raw->setMaxAllowedIncomingFrameSize(1024);
        raw->setMaxAllowedIncomingMessageSize(1024);
        raw->setReadBufferSize(4096);
        auto viewer = std::make_unique<Viewer>();
        viewer->socket = std::move(socket);
        viewer->connection = guard->socket();
        viewer->lastHeard = m_clock.elapsed();
        Viewer* v = viewer.get();
        connect(raw, &QWebSocket::pong, this, [this, v] { v->lastHeard = m_clock.elapsed(); });
        connect(raw, &QWebSocket::textMessageReceived, this, [this, v](const QString& message) { heard(*v, message); });
        connect(raw, &QWebSocket::disconnected, this, [this, raw] { dropViewer(raw); });
        connect(guard->socket(), &QTcpSocket::bytesWritten, this, [this, v] { sent(*v); });
        m_viewers.push_back(std::move(viewer));
        sendTo(*v);
    }
}

// An update goes out only when all before it has gone to the system: a viewer that is behind gets the
// latest version once it has taken what it was sent, never a queue of them. A viewer that took the
// version before gets what changed; any other (just connected, or one whose unsent update was
// overtaken by a newer one) gets the whole board, never a change it could not apply.
void BoardServer::sendTo(Viewer& viewer)
{
    if (m_version == 0 || !viewer.connection || (viewer.sent == m_version && !viewer.wantsWhole))
        return;
    QTcpSocket& connection = *viewer.connection;
    if (connection.bytesToWrite() > 0) {
        if (viewer.waitingSince < 0)
            viewer.waitingSince = m_clock.elapsed();
        return;
    }
    const bool change =
        !viewer.wantsWhole && viewer.sent != 0 && viewer.sent + 1 == m_version && !m_changeFrame.isEmpty();
    // Marked first: the flush reports what it wrote (bytesWritten) before it returns.
    viewer.sent = m_version;
    viewer.wantsWhole = false;
    if (!change)
        viewer.wholeSent = m_version;
    connection.write(change ? m_changeFrame : wholeFrame()); // shares the bytes: no copy per viewer
    connection.flush();
    viewer.waitingSince = connection.bytesToWrite() > 0 ? m_clock.elapsed() : -1;
}

void BoardServer::sent(Viewer& viewer)
{
    if (!viewer.connection || viewer.connection->bytesToWrite() > 0)
        return;
    viewer.waitingSince = -1;
    sendTo(viewer);
    if (viewer.stateDue)
        sendState(viewer);
}

// A viewer whose board does not follow asks for the whole one; it is sent at most once a version, so
// asking again and again costs the server nothing more. A state's page gives its code first: one code
// a connection is ever tried, right or wrong.
void BoardServer::heard(Viewer& viewer, const QString& message)
{
    viewer.lastHeard = m_clock.elapsed();
    if (message.startsWith(CodeMessage)) {
        if (viewer.codeHeard || !viewer.connection)
            return;
        viewer.codeHeard = true;
        const QString code = message.mid(CodeMessage.size());
        viewer.state =
            m_desk ? m_desk->admit(addressKey(viewer.connection->peerAddress()), code, m_clock.elapsed()) : QString();
        if (!viewer.state.isEmpty())
            viewer.code = code;
        sendState(viewer);
        return;
    }
    if (message != QLatin1StringView(WholeRequest.data(), WholeRequest.size()) || viewer.wholeSent == m_version)
        return;
    viewer.wantsWhole = true;
    sendTo(viewer);
}

const QByteArray& BoardServer::wholeFrame()
{
    if (m_wholeVersion != m_version) {
        m_wholeFrame = webSocketFrame(wholeMessage(m_json, m_version));
        m_wholeVersion = m_version;
    }
    return m_wholeFrame;
}

void BoardServer::publish(const QByteArray& json)
{
    if (json == m_json)
        return;
    std::optional<JsonCut> cut = cutObject(json);
    ++m_version;
    const QByteArray change = cut && m_cut ? changeMessage(*m_cut, *cut, m_version) : QByteArray();
    m_changeFrame = change.isEmpty() ? QByteArray() : webSocketFrame(change);
    m_json = json;
    m_cut = std::move(cut);
    m_wholeFrame.clear();
    m_wholeVersion = 0;
    for (auto& viewer : m_viewers)
        sendTo(*viewer);
}

void BoardServer::dropViewer(QWebSocket* socket)
{
    const auto found = std::find_if(m_viewers.begin(), m_viewers.end(),
                                    [socket](const auto& viewer) { return viewer->socket.get() == socket; });
    if (found == m_viewers.end())
        return;
    QWebSocket* raw = (*found)->socket.release();
    if ((*found)->connection)
        (*found)->connection->disconnect(this);
    m_viewers.erase(found);
    raw->disconnect(this);
    raw->abort();
    raw->deleteLater();
}

// A viewer whose output has waited unsent for stallDropMs takes nothing: it is dropped, and with it
// what it held.
void BoardServer::watchViewers()
{
    const qint64 now = m_clock.elapsed();
    std::vector<QWebSocket*> stalled;
    for (auto& viewer : m_viewers) {
        const qint64 waiting = viewer->connection ? viewer->connection->bytesToWrite() : 0;
        if (waiting == 0) {
            viewer->waitingSince = -1;
            continue;
        }
        if (viewer->waitingSince < 0)
            viewer->waitingSince = now;
        if (now - viewer->waitingSince >= m_limits.stallDropMs || waiting > m_limits.sendBacklogBytes)
            stalled.push_back(viewer->socket.get());
    }
    for (QWebSocket* socket : stalled)
        dropViewer(socket);
}

void BoardServer::pingViewers()
{
    const qint64 now = m_clock.elapsed();
    std::vector<QWebSocket*> silent;
    for (auto& viewer : m_viewers) {
        if (now - viewer->lastHeard > m_limits.silentDropMs)
            silent.push_back(viewer->socket.get());
        else
            viewer->socket->ping();
    }
    for (QWebSocket* socket : silent)
        dropViewer(socket);
}

} // namespace birzha::board
