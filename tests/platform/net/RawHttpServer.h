#pragma once

#include <functional>

#include <QTcpServer>
#include <QTcpSocket>

// A loopback listener that answers HTTP by hand, for the replies a well-behaved server never
// sends: silence, a reply dripping byte by byte, a body larger than announced limits.
class RawHttpServer final
{
public:
    // Called once the request's head has arrived; the socket stays open until the test ends.
    using Responder = std::function<void(QTcpSocket *socket)>;

    explicit RawHttpServer(Responder responder);
    [[nodiscard]] quint16 Port() const { return _server.serverPort(); }
    [[nodiscard]] QString Url(const QString &path = QStringLiteral("/")) const;
    // Connections accepted so far, and how many of them the client has closed.
    [[nodiscard]] int Accepted() const { return _accepted; }
    [[nodiscard]] int ClosedByClient() const { return _closedByClient; }

private:
    QTcpServer _server;
    Responder _responder;
    int _accepted = 0;
    int _closedByClient = 0;
};
