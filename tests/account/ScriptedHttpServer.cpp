/*
 * Answers HTTP requests on a loopback port from a table of prepared replies and keeps each
 * complete request for later inspection. A new connection's incoming bytes lead to Serve, which
 * collects them until head and body are both there, records the request, looks up its path and
 * closes the connection after one reply. The work hangs on socket signals, so replies go out only
 * while the thread's event loop runs.
 */
#include "ScriptedHttpServer.h"

#include <QTcpSocket>

ScriptedHttpServer::ScriptedHttpServer()
{
    _server.listen(QHostAddress::LocalHost);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                Serve(socket);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void ScriptedHttpServer::Set(const QString &path, int status, const QByteArray &body)
{
    _answers[path] = Answer{status, body};
}

int ScriptedHttpServer::CountFor(const QString &path) const
{
    int n = 0;
    for (const Request &r : _requests) {
        n += r.path == path ? 1 : 0;
    }
    return n;
}

void ScriptedHttpServer::Serve(QTcpSocket *socket)
{
    // A request may arrive in several pieces. The bytes so far are kept as a property of the
    // socket, so connections cannot mix and the buffer goes when the socket is deleted.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buffered.left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = QString::fromUtf8(first.value(1)).section(QLatin1Char('?'), 0, 0);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            length = value.toLongLong();
        } else if (name == "content-type") {
            request.contentType = value;
        }
    }
    // The 4 is the blank line ending the head: with headEnd 60 and a length of 20, 84 bytes must
    // have arrived.
    if (buffered.size() < headEnd + 4 + length) {
        return;
    }
    request.body = buffered.mid(headEnd + 4, length);
    socket->setProperty("buffered", QByteArray());
    _requests.push_back(request);

    const auto it = _answers.find(request.path);
    const Answer answer = it != _answers.end() ? it->second : Answer{404, "{}"};
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n"
                       + "Content-Type: application/json\r\nContent-Length: "
                       + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n"
                       + answer.body;
    socket->write(reply);
    socket->disconnectFromHost();
}
