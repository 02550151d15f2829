/*
 * Accepts loopback connections, collects each one's bytes up to the blank line that ends an HTTP
 * head, then hands the socket to the responder once. With an empty responder the client simply
 * waits.
 */
#include "RawHttpServer.h"

#include <memory>

RawHttpServer::RawHttpServer(Responder responder) : _responder(std::move(responder))
{
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            ++_accepted;
            socket->setParent(&_server);
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
                ++_closedByClient;
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                // Tested before the append, so just the chunk that completes the head triggers the
                // responder; later bytes find it already complete.
                const bool complete = head->contains("\r\n\r\n");
                *head += socket->readAll();
                if (!complete && head->contains("\r\n\r\n") && _responder) {
                    _responder(socket);
                }
            });
        }
    });
}

QString RawHttpServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}
