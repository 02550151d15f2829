#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace Platform {

class AutomationChannel;

// The automation channel on a loopback socket, one client at a time. Any local user can reach
// a loopback port, so a client first proves it may drive the client:
// {"op":"hello","token":"..."} with the token given at start; a wrong token closes the link.
class AutomationServer final : public QObject
{
    Q_OBJECT

public:
    AutomationServer(AutomationChannel &channel, QString token, QObject *parent = nullptr);
    ~AutomationServer() override;

    // Listens on 127.0.0.1:`port` (0 picks a free port). False, with the reason logged, when
    // the port cannot be had.
    [[nodiscard]] bool Listen(quint16 port);
    [[nodiscard]] quint16 Port() const { return _server.serverPort(); }
    [[nodiscard]] bool HasClient() const { return _client != nullptr; }

    // Longest command line accepted from a client.
    static constexpr qint64 MAX_LINE = 16 * 1024 * 1024;

private:
    void Accept();
    void ReadClient();
    void Reply(const QByteArray &line);
    [[nodiscard]] bool Authenticate(const QByteArray &line);

    AutomationChannel &_channel;
    const QString _token;
    QTcpServer _server;
    QPointer<QTcpSocket> _client;
    bool _authenticated = false;
};

} // namespace Platform
