/*
 * Carries newline-delimited JSON commands from one loopback TCP client to the AutomationChannel
 * and writes the replies back as lines. Accept keeps the first connection and turns others away
 * while it lives. ReadClient cuts the buffered bytes into lines, which go to Authenticate until a
 * hello has passed and to the channel after that. _client and _authenticated are set together when
 * a client is taken, so a new connection does not inherit the previous one's hello. Everything
 * after Listen is driven by Qt signals and needs a running event loop.
 */
#include "platform/automation/AutomationServer.h"

#include "platform/automation/AutomationChannel.h"
#include "platform/engine/Log.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace Platform {
namespace {

QByteArray ErrorLine(const QString &message)
{
    // Compact JSON holds no raw line feed, so the object fits the one-line-per-reply framing; the
    // caller adds the '\n'.
    return QJsonDocument(QJsonObject{{"ok", false}, {"error", message}})
        .toJson(QJsonDocument::Compact);
}

// Compares without stopping at the first difference, so timing tells nothing of the token.
bool SameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Differing bits pile up and are never cleared: 0x41 ^ 0x43 leaves 0x02 in diff, so it
        // ends at 0 only when all bytes match.
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

} // namespace

AutomationServer::AutomationServer(AutomationChannel &channel, QString token, QObject *parent)
    : QObject(parent), _channel(channel), _token(std::move(token))
{
    connect(&_server, &QTcpServer::newConnection, this, [this] { Accept(); });
}

AutomationServer::~AutomationServer()
{
    if (_client) {
        // Cut the signals first: abort() emits disconnected at once, and the lambda from Accept
        // would otherwise run in the middle of destruction.
        _client->disconnect(this);
        _client->abort();
    }
}

bool AutomationServer::Listen(quint16 port)
{
    if (!_server.listen(QHostAddress::LocalHost, port)) {
        Log::Error(QStringLiteral("Automation port %1 not available: %2")
                       .arg(port)
                       .arg(_server.errorString()));
        return false;
    }
    return true;
}

void AutomationServer::Accept()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is drained
    // until it returns null.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        if (_client) {
            socket->write(ErrorLine(QStringLiteral("busy: another automation client is connected"))
                          + '\n');
            // Closes only once the busy line above has been written out.
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        socket->setParent(this);
        _client = socket;
        _authenticated = _token.isEmpty();
        connect(socket, &QTcpSocket::readyRead, this, [this] { ReadClient(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Clearing _client is what lets Accept take the next connection.
            if (_client == socket) {
                _client = nullptr;
            }
            socket->deleteLater();
        });
    }
}

bool AutomationServer::Authenticate(const QByteArray &line)
{
    // Malformed JSON parses to an empty object, whose "op" is an empty string, so it ends in the
    // refusal below like a wrong token.
    const QJsonObject hello = QJsonDocument::fromJson(line).object();
    if (hello.value(QStringLiteral("op")).toString() == QStringLiteral("hello")
        && SameSecret(hello.value(QStringLiteral("token")).toString().toUtf8(), _token.toUtf8())) {
        _authenticated = true;
        Reply(QJsonDocument(QJsonObject{{"ok", true}, {"op", "hello"}})
                  .toJson(QJsonDocument::Compact));
        return true;
    }
    Log::Warning(QStringLiteral("Automation client refused: wrong or missing token"));
    Reply(ErrorLine(QStringLiteral("not authorised: send {\"op\":\"hello\",\"token\":...} first")));
    _client->disconnectFromHost();
    return false;
}

void AutomationServer::ReadClient()
{
    QPointer<QTcpSocket> socket = _client;
    while (socket && socket->canReadLine()) {
        QByteArray line = socket->readLine();
        // Strips the line ending in either style: "{}\r\n" and "{}\n" both become "{}".
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        if (!_authenticated) {
            // Blank lines before the hello are ignored instead of being refused as a failed
            // attempt.
            if (line.trimmed().isEmpty()) {
                continue;
            }
            if (!Authenticate(line)) {
                return;
            }
            continue;
        }
        // The callback holds this socket, not _client, so a late reply cannot reach a client that
        // connected afterwards; the QPointer is null once the socket has been deleted.
        _channel.Submit(line, [socket](const QByteArray &reply) {
            if (socket) {
                socket->write(reply + '\n');
                socket->flush();
            }
        });
    }
    // A peer that sends a huge line without a line feed would grow the buffer without end.
    if (socket && socket->bytesAvailable() > MAX_LINE) {
        Log::Warning(QStringLiteral("Automation client dropped: line too long"));
        socket->abort();
    }
}

void AutomationServer::Reply(const QByteArray &line)
{
    if (_client) {
        _client->write(line + '\n');
        _client->flush();
    }
}

} // namespace Platform
