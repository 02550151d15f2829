#pragma once

#include <functional>
#include <unordered_map>

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

class QTcpSocket;

namespace MudWorld {

// A small HTTP/1.1 server for the world's two JSON services. It is written here rather than
// taken from Qt so that every input limit is ours: header and body size, connections at once
// (in all and per peer address), the time a request may take, replies waiting to be sent.
// Malformed requests get a 4xx reply and the connection is closed; nothing a peer
// sends can stop the others from being served.
class HttpListener final : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QString path; // percent-decoded, without the query
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QHostAddress localAddress; // where the peer reached us: what absolute links must name
        quint16 localPort = 0;
    };

    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;

        [[nodiscard]] static Reply Json(const QJsonObject &object, int status = 200);
        [[nodiscard]] static Reply Plain(int status, const QString &text);
    };

    struct Limits
    {
        qsizetype maxHeaderBytes = 16 * 1024; // request line and headers together
        qsizetype maxBodyBytes = 64 * 1024;
        int maxConnections = 64;        // further connections get 503 and are closed
        int maxConnectionsPerPeer = 16; // the same, counted per peer address
        int idleTimeoutMs = 30000;      // a connection without a request this long is closed
        // From a request's first byte to the end of its head, and from there to the end of its
        // body. Whole deadlines, not reset by each byte: a peer dripping bytes cannot keep a
        // connection for longer. Overrun gets 408.
        int headTimeoutMs = 10000;
        int bodyTimeoutMs = 30000;
        // Replies written but not yet taken by the peer. Above this the connection is not read
        // (so no further request is served) until they drain: a peer that sends requests and
        // never reads the replies cannot make the world hold them all.
        qint64 maxPendingOutputBytes = 1024 * 1024;
    };

    using Handler = std::function<Reply(const Request &)>;

    // `name` prefixes the log lines ("account", "content").
    HttpListener(QString name, Limits limits, QObject *parent = nullptr);
    ~HttpListener() override;

    // Serves `method` on exactly `path` (decoded, no query).
    void Route(const QByteArray &method, const QString &path, Handler handler);
    // Serves `method` on every path that starts with `prefix`; exact routes win.
    void RoutePrefix(const QByteArray &method, const QString &prefix, Handler handler);

    // The port listened on, 0 on failure.
    [[nodiscard]] quint16 Listen(const QHostAddress &address, quint16 port);
    void Close();
    [[nodiscard]] int ConnectionCount() const { return static_cast<int>(_sessions.size()); }
    // Reply bytes waiting to be sent, over all connections.
    [[nodiscard]] qint64 PendingOutputBytes() const;
    // Connections not being read because their replies have not drained.
    [[nodiscard]] int StalledConnectionCount() const;

private:
    // What a connection's deadline is waiting for.
    enum class Phase
    {
        Waiting,  // the next request (idle time)
        Head,     // the rest of a request's head
        Body,     // the rest of its body
        Draining, // replies to drain, while stalled (idle time)
        Closing   // the peer to take the last reply and close
    };

    struct Session
    {
        QByteArray buffer;
        qsizetype headerEnd = -1; // offset of the blank line once the header is complete
        qsizetype bodyLength = 0;
        bool continueSent = false;
        bool closing = false;
        bool stalled = false; // replies over the cap: nothing more is read or served
        QHostAddress peer;
        QTimer *deadline = nullptr; // owned by the socket; runs for the phase below
        Phase phase = Phase::Waiting;
    };

    void OnNewConnection();
    // Refuses with 503 and closes; false when the connection was accepted.
    [[nodiscard]] bool TurnAway(QTcpSocket *socket);
    void OnReadyRead(QTcpSocket *socket);
    void OnDeadline(QTcpSocket *socket);
    // Starts the phase's deadline; staying in the same phase keeps the one running.
    void Enter(Session &session, Phase phase);
    void CloseAfterReply(QTcpSocket *socket, Session &session);
    // Serves and reads on once a stalled connection's replies have drained below the cap.
    void OnBytesWritten(QTcpSocket *socket);
    // Serves every complete request in the buffer; false when the connection must close.
    bool ServeBuffered(QTcpSocket *socket, Session &session);
    [[nodiscard]] Reply Dispatch(const Request &request) const;
    void Send(QTcpSocket *socket, const Reply &reply, bool keepAlive);
    void Refuse(QTcpSocket *socket, Session &session, int status, const QString &reason);

    QString _name;
    Limits _limits;
    QTcpServer _server;
    QHash<QString, QHash<QByteArray, Handler>> _routes;
    QList<std::tuple<QByteArray, QString, Handler>> _prefixRoutes;
    std::unordered_map<QTcpSocket *, Session> _sessions;
};

} // namespace MudWorld
