#pragma once

#include <map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTcpServer>

// A loopback HTTP/1.1 server that answers each path with a set status and body, and keeps
// every request it received: for the statuses and replies a well-behaved account service never
// sends.
class ScriptedHttpServer final
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };
    struct Request
    {
        QByteArray method;
        QString path;
        QByteArray contentType;
        QByteArray body;
    };

    ScriptedHttpServer();
    [[nodiscard]] quint16 Port() const { return _server.serverPort(); }
    // Answers `path` (without query) from now on; unknown paths get 404.
    void Set(const QString &path, int status, const QByteArray &body);
    [[nodiscard]] const std::vector<Request> &Requests() const { return _requests; }
    [[nodiscard]] int CountFor(const QString &path) const;

private:
    void Serve(QTcpSocket *socket);

    QTcpServer _server;
    std::map<QString, Answer> _answers;
    std::vector<Request> _requests;
};
