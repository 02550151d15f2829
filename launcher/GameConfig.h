#pragma once

#include "launcher/BuildEnvironment.h"
#include "launcher/ServerConfig.h"

#include <memory>
#include <vector>

#include <QJsonObject>
#include <QString>

// The build's configuration record: version, environment and its endpoints, debug switch,
// distribution platform and its client credentials. Read-only once loaded.
class GameConfig final
{
public:
    GameConfig();

    // Reads `path` (the shipped config/game.json or --config); fields it lacks keep their
    // defaults. The platform client token comes from MUDCLIENT_TAP_CLIENT_TOKEN or the untracked
    // secrets file next to `path` (secrets.json), never from the record itself.
    [[nodiscard]] static std::shared_ptr<GameConfig> LoadFromFile(const QString &path,
                                                                  QString *error = nullptr);
    void ReadFrom(const QJsonObject &json);
    // The shipped record keeps debug mode off; a developer turns it on for one run with the
    // --debug flag (`flag`) or MUDCLIENT_DEBUG=1 in the environment, without editing it.
    void EnableDebugOnRequest(bool flag);
    [[nodiscard]] static bool DebugRequestedByEnvironment();
    static constexpr const char *DEBUG_ENVIRONMENT_VARIABLE = "MUDCLIENT_DEBUG";

    QString _bundleVersion = QStringLiteral("1.0.0");
    int _bundleVersionCode = 1;
    BuildEnvironment _buildEnvironment = BuildEnvironment::Development;
    bool _isDebugMode = false;
    ServerConfig developmentServer;
    ServerConfig stagingServer;
    ServerConfig productionServer;
    GamePlatform platform = GamePlatform::Standard;
    QString tapClientId;
    QString tapClientToken; // a secret: never logged
    QString biliAppId;
    QString biliAppKey;

    // Build constants of the game-server log-in line, shared with the game server.
    QString loginFixedField;          // exactly 11 decimal digits
    std::vector<int> loginCheckPositions; // five distinct indexes 0..9, in order
    int loginCheckTotal = 0;

    [[nodiscard]] const QString &bundleVersion() const { return _bundleVersion; }
    [[nodiscard]] int bundleVersionCode() const { return _bundleVersionCode; }
    [[nodiscard]] BuildEnvironment buildEnvironment() const { return _buildEnvironment; }
    [[nodiscard]] BuildEnvironment Environment() const { return _buildEnvironment; }
    [[nodiscard]] bool isDebugMode() const { return _isDebugMode; }
    [[nodiscard]] bool IsDebugMode() const { return _isDebugMode; }
    [[nodiscard]] GamePlatform Platform() const { return platform; }
    [[nodiscard]] const QString &TapClientId() const { return tapClientId; }
    [[nodiscard]] const QString &TapClientToken() const { return tapClientToken; }
    [[nodiscard]] const QString &BiliAppId() const { return biliAppId; }
    [[nodiscard]] const QString &BiliAppKey() const { return biliAppKey; }

    [[nodiscard]] const ServerConfig &GetCurrentServerConfig() const;
    [[nodiscard]] QString GetServerIP() const { return GetCurrentServerConfig().serverIP; }
    [[nodiscard]] QString GetServerIPByEnvironment() const { return GetServerIP(); }
    [[nodiscard]] int GetServerPort() const { return GetCurrentServerConfig().serverPort; }
    [[nodiscard]] int serverPort() const { return GetServerPort(); }
    [[nodiscard]] QString GetApiServerIP() const { return GetCurrentServerConfig().apiServerIP; }
    [[nodiscard]] QString GetApiServerByEnvironment() const { return GetApiServerIP(); }
    [[nodiscard]] int GetApiServerPort() const { return GetCurrentServerConfig().apiServerPort; }
    [[nodiscard]] int apiServerPort() const { return GetApiServerPort(); }
    [[nodiscard]] QString GetJeecgBootIP() const { return GetCurrentServerConfig().jeecgBootIP; }
    [[nodiscard]] int GetJeecgBootPort() const { return GetCurrentServerConfig().jeecgBootPort; }
    [[nodiscard]] QString GetJeecgBootUrl() const;
    [[nodiscard]] bool IsPlatform(GamePlatform targetPlatform) const
    {
        return platform == targetPlatform;
    }
    [[nodiscard]] QString GetPlatformName() const;
    [[nodiscard]] QString GetEnvironmentName() const;
    // "Development", "Staging" or "Production" (the enumerator's name), else the number.
    [[nodiscard]] QString EnvironmentEnumName() const;
};
