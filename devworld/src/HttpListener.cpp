/*
 * Runs a small HTTP/1.x server on Qt's event loop. Bytes move from a socket into its session's
 * buffer, where ServeBuffered cuts out complete requests, has the head parsed, dispatches each to
 * a handler and queues the reply before taking the next. Each session has a phase that decides its
 * deadline. A session with too much unsent output stalls and stops reading until OnBytesWritten
 * sees the output shrink. When ServeBuffered returns false, its caller must close the connection
 * through CloseAfterReply.
 */
#include "HttpListener.h"

#include "WorldLog.h"

#include <exception>

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace MudWorld {

namespace {

QByteArray StatusText(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

// Checks for the characters HTTP allows in methods and header names. Empty text fails, and
// ParseHeader relies on that to reject lines without a name.
bool IsToken(const QByteArray &text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || QByteArray("!#$%&'*+-.^_`|~").contains(c);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// What ParseHeader learned from a head. Once refusal is set, parsing has stopped early and the
// request fields may be only partly filled.
struct ParsedHeader
{
    int refusal = 0; // HTTP status to refuse with, 0 when the header is sound
    QString reason;
    HttpListener::Request request;
    bool keepAlive = true;
    qsizetype bodyLength = 0;
    bool expectsContinue = false;
};

// Expects the head without its closing blank line and stops at the first problem. The body is not
// looked at; only its announced length is checked against maxBody.
ParsedHeader ParseHeader(const QByteArray &header, qsizetype maxBody)
{
    ParsedHeader parsed;
    const QList<QByteArray> lines = header.split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // The parts must be separated by single spaces: a doubled space gives four parts and a 400.
    // Targets that do not start with a slash, such as full URLs, are refused as well.
    if (parts.size() != 3 || !IsToken(parts[0]) || !parts[1].startsWith('/')) {
        parsed.refusal = 400;
        parsed.reason = QStringLiteral("bad request line");
        return parsed;
    }
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
        parsed.refusal = 505;
        parsed.reason = QStringLiteral("unsupported version");
        return parsed;
    }
    // HTTP/1.1 keeps connections open by default and 1.0 does not; a Connection header further
    // down can override either.
    parsed.keepAlive = parts[2] == "HTTP/1.1";
    parsed.request.method = parts[0];
    const QByteArray target = parts[1];
    // The query is cut off before the path is decoded, so an encoded question mark (%3F) stays
    // part of the path.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    parsed.request.path = QUrl::fromPercentEncoding(rawPath);
    if (question >= 0) {
        parsed.request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    }

    bool haveLength = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or with one at the start, gets an empty name and fails the token
        // check. The same check refuses a space before the colon and folded continuation lines.
        // Lower case lets the comparisons below ignore the sender's spelling.
        const QByteArray name = colon > 0 ? line.left(colon).toLower() : QByteArray();
        if (!IsToken(name)) {
            parsed.refusal = 400;
            parsed.reason = QStringLiteral("bad header line");
            return parsed;
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qlonglong length = value.toLongLong(&ok);
            // A repeated length must agree with the first: 5 and 5 pass, 5 and 6 are refused. With
            // two different lengths it would be unclear where the body ends and the next request
            // begins.
            if (!ok || length < 0 || (haveLength && length != parsed.bodyLength)) {
                parsed.refusal = 400;
                parsed.reason = QStringLiteral("bad content length");
                return parsed;
            }
            // Judged by the announced length, so an oversized body is refused without waiting for
            // it to arrive.
            if (length > maxBody) {
                parsed.refusal = 413;
                parsed.reason = QStringLiteral("body of %1 bytes").arg(length);
                return parsed;
            }
            haveLength = true;
            parsed.bodyLength = static_cast<qsizetype>(length);
        } else if (name == "transfer-encoding") {
            // Bodies here are small JSON objects; chunked uploads are not worth their parser.
            parsed.refusal = 411;
            parsed.reason = QStringLiteral("transfer encoding");
            return parsed;
        } else if (name == "connection") {
            const QByteArray token = value.toLower();
            if (token.contains("close")) {
                parsed.keepAlive = false;
            } else if (token.contains("keep-alive")) {
                parsed.keepAlive = true;
            }
        } else if (name == "expect") {
            parsed.expectsContinue = value.toLower() == "100-continue";
        }
        parsed.request.headers.insert(name, value);
    }
    return parsed;
}

} // namespace

HttpListener::Reply HttpListener::Reply::Json(const QJsonObject &object, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

HttpListener::Reply HttpListener::Reply::Plain(int status, const QString &text)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = text.toUtf8();
    return reply;
}

HttpListener::HttpListener(QString name, Limits limits, QObject *parent)
    : QObject(parent), _name(std::move(name)), _limits(limits)
{
    connect(&_server, &QTcpServer::newConnection, this, [this] { OnNewConnection(); });
}

HttpListener::~HttpListener()
{
    Close();
}

void HttpListener::Route(const QByteArray &method, const QString &path, Handler handler)
{
    _routes[path].insert(method, std::move(handler));
}

// Prefixes are tried in the order they were added and the first with a matching method wins, so
// register a longer prefix before a shorter one that covers it.
void HttpListener::RoutePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    _prefixRoutes.append({method, prefix, std::move(handler)});
}

quint16 HttpListener::Listen(const QHostAddress &address, quint16 port)
{
    if (!_server.listen(address, port)) {
        WorldLog::Error(QStringLiteral("%1: cannot listen on %2:%3: %4")
                            .arg(_name, address.toString())
                            .arg(port)
                            .arg(_server.errorString()));
        return 0;
    }
    // Asked from the server rather than echoed, because port 0 lets the system pick a free one.
    return _server.serverPort();
}

void HttpListener::Close()
{
    _server.close();
    auto sessions = std::move(_sessions);
    _sessions.clear();
    for (auto &[socket, session] : sessions) {
        // Aborting emits disconnected, so the link to this listener is cut first; its handler
        // would otherwise run for a session already taken out of the table. That also means the
        // deletion has to be scheduled here.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void HttpListener::OnNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        if (TurnAway(socket)) {
            continue;
        }
        Session &session = _sessions.emplace(socket, Session{}).first->second;
        session.peer = socket->peerAddress();
        socket->setReadBufferSize(_limits.maxHeaderBytes + 4 + _limits.maxBodyBytes);
        // A child of the socket, so the timer goes away with it and cannot fire for a deleted
        // socket.
        session.deadline = new QTimer(socket);
        session.deadline->setSingleShot(true);
        connect(session.deadline, &QTimer::timeout, this, [this, socket] { OnDeadline(socket); });
        session.deadline->start(_limits.idleTimeoutMs); // waiting for the first request
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            OnBytesWritten(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _sessions.erase(socket);
            socket->deleteLater();
        });
        // Covers errors that leave the socket unconnected without a disconnected signal. When both
        // handlers run, the second erase finds nothing and the repeated deleteLater has no further
        // effect.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                _sessions.erase(socket);
                socket->deleteLater();
            }
        });
    }
}

// Returns true when the socket was refused and needs nothing more from the caller. The new socket
// is not in the table yet, so with a limit of 4 per peer the fifth connection is the first to get
// a 503.
bool HttpListener::TurnAway(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    int fromPeer = 0;
    for (const auto &[other, session] : _sessions) {
        // The conversion mode counts a peer as the same whether its address shows up as IPv4 or as
        // IPv4-mapped IPv6.
        fromPeer += session.peer.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4) ? 1 : 0;
    }
    QString reason;
    if (static_cast<int>(_sessions.size()) >= _limits.maxConnections) {
        reason = QStringLiteral("connection limit of %1 reached").arg(_limits.maxConnections);
    } else if (fromPeer >= _limits.maxConnectionsPerPeer) {
        reason = QStringLiteral("limit of %1 connections per peer reached")
                     .arg(_limits.maxConnectionsPerPeer);
    } else {
        return false;
    }
    WorldLog::Warning(QStringLiteral("%1: %2, refusing %3").arg(_name, reason, peer.toString()));
    // A refused socket never gets a session, so it must arrange its own deletion.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A refused peer that never closes is cut off once the reply had its time.
    QTimer::singleShot(_limits.headTimeoutMs, socket, [socket] { socket->abort(); });
    Send(socket, Reply::Plain(503, QStringLiteral("busy")), false);
    // Closes only after the queued reply has been written, unlike abort, which would discard it.
    socket->disconnectFromHost();
    return true;
}

void HttpListener::Enter(Session &session, Phase phase)
{
    // Staying in a phase does not restart its deadline. With a head limit of 10 seconds, a peer
    // that sends one byte each second is still cut off 10 seconds after the first byte.
    if (session.phase == phase) {
        return;
    }
    session.phase = phase;
    switch (phase) {
    case Phase::Waiting:
    case Phase::Draining:
    case Phase::Closing:
        session.deadline->start(_limits.idleTimeoutMs);
        break;
    case Phase::Head:
        session.deadline->start(_limits.headTimeoutMs);
        break;
    case Phase::Body:
        session.deadline->start(_limits.bodyTimeoutMs);
        break;
    }
}

void HttpListener::OnDeadline(QTcpSocket *socket)
{
    const auto found = _sessions.find(socket);
    if (found == _sessions.end()) {
        socket->abort();
        return;
    }
    Session &session = found->second;
    // An unfinished request is answered with 408 and the session moves to Closing, which starts a
    // new deadline. If the peer has not taken the reply by then, this method runs again and
    // aborts.
    switch (session.phase) {
    case Phase::Head:
    case Phase::Body:
        Refuse(socket,
               session,
               408,
               session.phase == Phase::Head ? QStringLiteral("request head took too long")
                                            : QStringLiteral("request body took too long"));
        CloseAfterReply(socket, session);
        return;
    case Phase::Waiting:
    case Phase::Draining:
    case Phase::Closing:
        break;
    }
    // Aborting emits disconnected, which forgets the session.
    socket->abort();
}

void HttpListener::CloseAfterReply(QTcpSocket *socket, Session &session)
{
    // The flag makes OnReadyRead discard further input while the last reply drains. Flag and phase
    // are set first because disconnectFromHost may emit disconnected at once, and that erases the
    // session. Callers must not touch the session after this call.
    session.closing = true;
    Enter(session, Phase::Closing);
    socket->disconnectFromHost();
}

void HttpListener::OnReadyRead(QTcpSocket *socket)
{
    const auto found = _sessions.find(socket);
    if (found == _sessions.end()) {
        socket->readAll();
        return;
    }
    Session &session = found->second;
    if (session.closing) {
        socket->readAll();
        return;
    }
    if (session.stalled) {
        // Left unread: once Qt's read buffer is full the kernel's fills, and then the peer's
        // own writes stop.
        return;
    }
    // Never hold more than one request's worth, however fast the peer writes: a buffer that
    // full always holds a complete request or a refusal.
    const qsizetype cap = _limits.maxHeaderBytes + 4 + _limits.maxBodyBytes;
    // Reads no more than the free room, then lets ServeBuffered remove finished requests to make
    // space. With limits of 8192 header and 65536 body bytes, the cap is 8192 + 4 + 65536 = 73732.
    while (socket->bytesAvailable() > 0 && session.buffer.size() < cap) {
        session.buffer.append(socket->read(cap - session.buffer.size()));
        if (!ServeBuffered(socket, session)) {
            CloseAfterReply(socket, session);
            return;
        }
        if (session.stalled) {
            return;
        }
    }
}

void HttpListener::OnBytesWritten(QTcpSocket *socket)
{
    const auto found = _sessions.find(socket);
    if (found == _sessions.end()) {
        return;
    }
    Session &session = found->second;
    // Head and Body are left out: a peer that reads old replies must not gain extra time for
    // sending its current request.
    const bool sending = session.phase == Phase::Draining || session.phase == Phase::Closing
                         || (session.phase == Phase::Waiting && socket->bytesToWrite() > 0);
    if (sending) {
        // A slow reader that is still reading keeps its connection; one that stopped does not.
        session.deadline->start();
    }
    // A stalled session resumes once its unsent output is back at or below the limit; the output
    // need not be empty.
    if (!session.stalled || socket->bytesToWrite() > _limits.maxPendingOutputBytes) {
        return;
    }
    session.stalled = false;
    Enter(session, Phase::Waiting);
    // Requests already buffered first, then whatever waits in the socket.
    if (!ServeBuffered(socket, session)) {
        CloseAfterReply(socket, session);
        return;
    }
    // Bytes that arrived during the stall have already raised their readyRead and will not raise
    // another, so they are fetched by a direct call.
    if (!session.stalled) {
        OnReadyRead(socket);
    }
}

qint64 HttpListener::PendingOutputBytes() const
{
    qint64 pending = 0;
    for (const auto &[socket, session] : _sessions) {
        pending += socket->bytesToWrite();
    }
    return pending;
}

int HttpListener::StalledConnectionCount() const
{
    int stalled = 0;
    for (const auto &[socket, session] : _sessions) {
        stalled += session.stalled ? 1 : 0;
    }
    return stalled;
}

// Serves as many complete requests as the buffer holds. True means wait, for more input or for
// output to drain; false means the final reply is queued and the connection must close. Progress
// on a partial request survives between calls in headerEnd and continueSent.
bool HttpListener::ServeBuffered(QTcpSocket *socket, Session &session)
{
    while (true) {
        // Checked before each request, so a peer that sends many requests without reading the
        // replies stops being served. The last reply queued may exceed the limit by its own size.
        if (socket->bytesToWrite() > _limits.maxPendingOutputBytes) {
            session.stalled = true;
            Enter(session, Phase::Draining);
            return true;
        }
        if (session.headerEnd < 0) {
            // A request's head deadline runs from its first byte.
            Enter(session, session.buffer.isEmpty() ? Phase::Waiting : Phase::Head);
            const qsizetype end = session.buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (session.buffer.size() > _limits.maxHeaderBytes) {
                    Refuse(socket, session, 431, QStringLiteral("header over the limit"));
                    return false;
                }
                return true;
            }
            // A large read can bring the terminator along with an oversized head, so finding the
            // end does not prove that the head fits.
            if (end > _limits.maxHeaderBytes) {
                Refuse(socket, session, 431, QStringLiteral("header over the limit"));
                return false;
            }
            session.headerEnd = end;
        }
        // Nothing parsed is kept while a body is incomplete: each call parses the head again, and
        // only its end position is remembered.
        ParsedHeader parsed
            = ParseHeader(session.buffer.left(session.headerEnd), _limits.maxBodyBytes);
        if (parsed.refusal != 0) {
            Refuse(socket, session, parsed.refusal, parsed.reason);
            return false;
        }
        const qsizetype bodyStart = session.headerEnd + 4;
        // Without a Content-Length the body length is 0, so such a request is complete as soon as
        // its head is.
        if (session.buffer.size() - bodyStart < parsed.bodyLength) {
            Enter(session, Phase::Body);
            // A client that sent this header may hold its body back until it sees the interim
            // reply. The flag stops every further partial read from sending another.
            if (parsed.expectsContinue && !session.continueSent) {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                session.continueSent = true;
            }
            return true;
        }
        parsed.request.body = session.buffer.mid(bodyStart, parsed.bodyLength);
        parsed.request.localAddress = socket->localAddress();
        parsed.request.localPort = socket->localPort();
        // Drops exactly this request, so a following one starts at index 0. With the head ending
        // at 50 and a body of 10, bodyStart is 54 and 64 bytes go.
        session.buffer.remove(0, bodyStart + parsed.bodyLength);
        session.headerEnd = -1;
        session.continueSent = false;
        // The next request, already buffered or not, gets deadlines of its own.
        Enter(session, Phase::Waiting);

        const Reply reply = Dispatch(parsed.request);
        WorldLog::Info(
            QStringLiteral("%1: %2 %3 -> %4")
                .arg(_name, QString::fromLatin1(parsed.request.method), parsed.request.path)
                .arg(reply.status));
        Send(socket, reply, parsed.keepAlive);
        // Any requests buffered behind this one are left unanswered, as the connection ends here.
        if (!parsed.keepAlive) {
            return false;
        }
    }
}

HttpListener::Reply HttpListener::Dispatch(const Request &request) const
{
    const Handler *handler = nullptr;
    bool pathKnown = false;
    const auto route = _routes.constFind(request.path);
    if (route != _routes.cend()) {
        pathKnown = true;
        const auto method = route->constFind(request.method);
        if (method != route->cend()) {
            handler = &method.value();
        }
    }
    // An exact path shuts out the prefix routes even when its method does not fit; the answer is
    // then 405. Among prefixes, a match with the wrong method only marks the path as known, and
    // the search goes on.
    if (handler == nullptr && !pathKnown) {
        for (const auto &[method, prefix, prefixHandler] : _prefixRoutes) {
            if (request.path.startsWith(prefix)) {
                pathKnown = true;
                if (method == request.method) {
                    handler = &prefixHandler;
                    break;
                }
            }
        }
    }
    if (handler == nullptr) {
        return pathKnown ? Reply::Plain(405, QStringLiteral("method not allowed"))
                         : Reply::Plain(404, QStringLiteral("not found"));
    }
    // A handler that throws a standard exception costs only its own request: the client gets a 500
    // and the connection can carry on.
    try {
        return (*handler)(request);
    } catch (const std::exception &error) {
        WorldLog::Error(QStringLiteral("%1: %2 failed: %3")
                            .arg(_name, request.path, QString::fromUtf8(error.what())));
        return Reply::Plain(500, QStringLiteral("internal error"));
    }
}

// Only queues the bytes; the socket sends them later, which is why bytesToWrite is watched
// elsewhere. Content-Length counts the encoded body's bytes and lets the client find the end of a
// reply on a connection that stays open.
void HttpListener::Send(QTcpSocket *socket, const Reply &reply, bool keepAlive)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + StatusText(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "Cache-Control: no-store\r\n\r\n";
    socket->write(head);
    socket->write(reply.body);
}

// Sends the peer just the status phrase and puts the precise reason in the log. It does not close
// the connection: the caller must, directly or by returning false from ServeBuffered. The buffer
// is emptied because nothing more from this peer will be served.
void HttpListener::Refuse(QTcpSocket *socket, Session &session, int status, const QString &reason)
{
    WorldLog::Warning(QStringLiteral("%1: refused a request from %2: %3")
                          .arg(_name, socket->peerAddress().toString(), reason));
    session.buffer.clear();
    Send(socket, Reply::Plain(status, QString::fromLatin1(StatusText(status))), false);
}

} // namespace MudWorld
