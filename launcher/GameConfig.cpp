/*
 * Loads the launcher's configuration and answers questions about the environment it selects.
 * LoadFromFile parses the record, lays it over the constructor's defaults through ReadFrom, then
 * obtains the client token separately from the environment or a neighbouring file. Afterwards
 * _buildEnvironment alone decides which of the three server sets the address getters see, because
 * they go through GetCurrentServerConfig. The debug switch can still be raised after loading by
 * EnableDebugOnRequest.
 */
#include "launcher/GameConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

// These endpoint sets are the fallbacks for ReadFrom, so a record that names only some fields of a
// server still ends up with a complete set.
GameConfig::GameConfig()
{
    developmentServer = ServerConfig{QStringLiteral("127.0.0.1"),
                                     QStringLiteral("localhost"),
                                     4000,
                                     10080,
                                     QStringLiteral("127.0.0.1"),
                                     8080};
    // The real staging and production hosts come with the shipped record.
    stagingServer = ServerConfig{QStringLiteral("staging-game.invalid"),
                                 QStringLiteral("staging-api.invalid"),
                                 4000,
                                 10080,
                                 QStringLiteral("staging-api.invalid"),
                                 8080};
    productionServer = ServerConfig{QStringLiteral("mud-production.invalid"),
                                    QStringLiteral("mud-production.invalid"),
                                    4000,
                                    10080,
                                    QStringLiteral("mud-production.invalid"),
                                    58080};
}

// Each current value is passed as the default of its own lookup, so a missing key or a value of
// the wrong JSON type changes nothing. Reading a second record therefore overlays the first
// instead of resetting it.
void GameConfig::ReadFrom(const QJsonObject &json)
{
    _bundleVersion = json.value(QStringLiteral("_bundleVersion")).toString(_bundleVersion);
    _bundleVersionCode = json.value(QStringLiteral("_bundleVersionCode")).toInt(_bundleVersionCode);
    // The cast accepts numbers outside the enumerators: a stored 7 stays 7, selects the
    // development servers and is reported as "7" by EnvironmentEnumName.
    _buildEnvironment = BuildEnvironment(
        json.value(QStringLiteral("_buildEnvironment")).toInt(int(_buildEnvironment)));
    _isDebugMode = json.value(QStringLiteral("_isDebugMode")).toBool(_isDebugMode);
    // A missing server object becomes an empty one here, and reading an empty object keeps all the
    // defaults of that server.
    developmentServer.ReadFrom(json.value(QStringLiteral("developmentServer")).toObject());
    stagingServer.ReadFrom(json.value(QStringLiteral("stagingServer")).toObject());
    productionServer.ReadFrom(json.value(QStringLiteral("productionServer")).toObject());
    platform = GamePlatform(json.value(QStringLiteral("platform")).toInt(int(platform)));
    tapClientId = json.value(QStringLiteral("tapClientId")).toString(tapClientId);
    biliAppId = json.value(QStringLiteral("biliAppId")).toString(biliAppId);
    biliAppKey = json.value(QStringLiteral("biliAppKey")).toString(biliAppKey);
    const QJsonObject login = json.value(QStringLiteral("loginLine")).toObject();
    loginFixedField = login.value(QStringLiteral("fixedField")).toString(loginFixedField);
    // The list is replaced as a whole, not merged, and the presence test is what keeps the old
    // positions when the key is absent. An element that is not a whole number is stored as 0.
    if (login.contains(QStringLiteral("checkPositions"))) {
        loginCheckPositions.clear();
        for (const QJsonValue &v : login.value(QStringLiteral("checkPositions")).toArray()) {
            loginCheckPositions.push_back(v.toInt());
        }
    }
    loginCheckTotal = login.value(QStringLiteral("checkTotal")).toInt(loginCheckTotal);
}

bool GameConfig::DebugRequestedByEnvironment()
{
    // Surrounding blanks are ignored, but the rest must be exactly "1"; "true" or "01" does not
    // count.
    return qEnvironmentVariable(DEBUG_ENVIRONMENT_VARIABLE).trimmed() == QLatin1String("1");
}

// Works in one direction only: it can switch debug mode on, but a false flag with no variable set
// leaves the record's own value in force.
void GameConfig::EnableDebugOnRequest(bool flag)
{
    if (flag || DebugRequestedByEnvironment()) {
        _isDebugMode = true;
    }
}

// Returns nullptr, with a message in `error` when the caller passed one, if the record cannot be
// opened or is not a JSON object. Trouble with the token source does not fail the load.
std::shared_ptr<GameConfig> GameConfig::LoadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        }
        return nullptr;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // One test covers both a failed parse, which yields a null document, and valid JSON whose top
    // level is an array.
    if (!doc.isObject()) {
        if (error) {
            *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        }
        return nullptr;
    }
    auto config = std::make_shared<GameConfig>();
    config->ReadFrom(doc.object());

    // The client token is a secret and never lives in the tracked record.
    const QString fromEnv = qEnvironmentVariable("MUDCLIENT_TAP_CLIENT_TOKEN");
    // A non-empty variable wins and the secrets file is then not opened.
    if (!fromEnv.isEmpty()) {
        config->tapClientToken = fromEnv;
    } else {
        // The folder is taken from the record's path, not the working directory: config/game.json
        // leads to config/secrets.json. If that file is absent or lacks the key, the token stays
        // empty.
        QFile secrets(QFileInfo(path).absoluteDir().filePath(QStringLiteral("secrets.json")));
        if (secrets.open(QIODevice::ReadOnly)) {
            const QJsonObject s = QJsonDocument::fromJson(secrets.readAll()).object();
            config->tapClientToken = s.value(QStringLiteral("tapClientToken")).toString();
        }
    }
    return config;
}

// The reference points into this object, so it must not outlive the configuration.
const ServerConfig &GameConfig::GetCurrentServerConfig() const
{
    switch (_buildEnvironment) {
    case BuildEnvironment::Production:
        return productionServer;
    case BuildEnvironment::Staging:
        return stagingServer;
    default:
        return developmentServer;
    }
}

QString GameConfig::GetJeecgBootUrl() const
{
    return QStringLiteral("http://%1:%2/jeecg-boot")
        .arg(GetJeecgBootIP())
        .arg(GetJeecgBootPort());
}

QString GameConfig::GetPlatformName() const
{
    switch (platform) {
    case GamePlatform::Standard:
        return QStringLiteral("标准版本");
    case GamePlatform::TapTap:
        return QStringLiteral("TapTap版本");
    case GamePlatform::BiliBili:
        return QStringLiteral("哔哩哔哩版本");
    }
    // Reached when the stored number matches no enumerator, which the cast in ReadFrom permits.
    return QStringLiteral("未知版本");
}

QString GameConfig::GetEnvironmentName() const
{
    switch (_buildEnvironment) {
    case BuildEnvironment::Development:
        return QStringLiteral("开发环境");
    case BuildEnvironment::Staging:
        return QStringLiteral("测试环境");
    case BuildEnvironment::Production:
        return QStringLiteral("生产环境");
    }
    return QStringLiteral("未知环境");
}

QString GameConfig::EnvironmentEnumName() const
{
    switch (_buildEnvironment) {
    case BuildEnvironment::Development:
        return QStringLiteral("Development");
    case BuildEnvironment::Staging:
        return QStringLiteral("Staging");
    case BuildEnvironment::Production:
        return QStringLiteral("Production");
    }
    return QString::number(int(_buildEnvironment));
}
