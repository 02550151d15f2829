#pragma once

#include "AccountStore.h"
#include "HttpListener.h"
#include "WorldConfig.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>

namespace MudWorld {

// The HTTP JSON account service: version check, registration, log-in, real-name verification,
// platform-account log-in and the server list. Refusals are HTTP 200 with a body `code` other
// than 200, as the client expects.
class AccountService final : public QObject
{
    Q_OBJECT
public:
    // How long after a password-checked log-in refused for missing verification the account may
    // be verified: the verification request itself carries no password.
    static constexpr qint64 VERIFY_WINDOW_MS = 15 * 60 * 1000;

    AccountService(AccountStore &store,
                   const WorldConfig &config,
                   HttpListener::Limits limits,
                   QObject *parent = nullptr);

    // The port listened on, 0 on failure.
    [[nodiscard]] quint16 Listen(const QHostAddress &address, quint16 port);
    void Close();
    // The game server that the list names as the active one. A null or "any" host means the
    // address the request reached this service at.
    void SetGameServer(const QHostAddress &host, quint16 port);

private:
    using Request = HttpListener::Request;

    [[nodiscard]] QJsonObject LatestVersion() const;
    [[nodiscard]] QJsonObject Login(const Request &request);
    [[nodiscard]] QJsonObject Register(const Request &request);
    [[nodiscard]] QJsonObject Verify(const Request &request);
    [[nodiscard]] QJsonObject TapLogin(const Request &request);
    [[nodiscard]] QJsonObject ServerList(const Request &request) const;

    AccountStore &_store;
    const WorldConfig &_config;
    HttpListener _http;
    QHostAddress _gameHost;
    quint16 _gamePort = 4000;
    QHash<QString, QDeadlineTimer> _verifiable; // user name -> end of its verification window
};

} // namespace MudWorld
