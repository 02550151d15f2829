#pragma once

#include <optional>

#include <QHostAddress>
#include <QHttpServer>
#include <QJsonObject>
#include <QObject>

#include "AccountStore.h"
#include "WorldConfig.h"

class QHttpServerRequest;

namespace MudWorld {

// The HTTP JSON account service: version check, registration, log-in, real-name verification,
// platform-account log-in and the server list. Refusals are HTTP 200 with a body `code` other
// than 200, as the client expects.
class AccountService final : public QObject
{
    Q_OBJECT
public:
    AccountService(AccountStore &store, const WorldConfig &config, QObject *parent = nullptr);

    // The port listened on, 0 on failure.
    [[nodiscard]] quint16 Listen(const QHostAddress &address, quint16 port);
    // The game server that the list names as the active one.
    void SetGameServer(const QString &host, quint16 port);

private:
    [[nodiscard]] QJsonObject LatestVersion() const;
    [[nodiscard]] QJsonObject Login(const QHttpServerRequest &request);
    [[nodiscard]] QJsonObject Register(const QHttpServerRequest &request);
    [[nodiscard]] QJsonObject Verify(const QHttpServerRequest &request);
    [[nodiscard]] QJsonObject TapLogin(const QHttpServerRequest &request);
    [[nodiscard]] QJsonObject ServerList() const;

    AccountStore &_store;
    const WorldConfig &_config;
    QHttpServer _server;
    QString _gameHost = QStringLiteral("127.0.0.1");
    quint16 _gamePort = 4000;
};

} // namespace MudWorld
