#include "e2e/ClientConfig.h"

#include "WorldProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace ClientConfig {

QString Write(const QTemporaryDir &scratch, const WorldProcess &world)
{
    QFile shipped(QStringLiteral(MUD_SOURCE_DIR "/config/game.json"));
    if (!shipped.open(QIODevice::ReadOnly)) {
        return {};
    }
    QJsonObject config = QJsonDocument::fromJson(shipped.readAll()).object();
    config.insert(QStringLiteral("_buildEnvironment"), 0);
    // A missing record starts as an empty object; other keys it holds stay as shipped.
    QJsonObject development = config.value(QStringLiteral("developmentServer")).toObject();
    development.insert(QStringLiteral("serverIP"), QStringLiteral("127.0.0.1"));
    development.insert(QStringLiteral("serverPort"), world.GamePort());
    development.insert(QStringLiteral("apiServerIP"), QStringLiteral("127.0.0.1"));
    development.insert(QStringLiteral("apiServerPort"), world.AccountPort());
    development.insert(QStringLiteral("jeecgBootIP"), QStringLiteral("127.0.0.1"));
    development.insert(QStringLiteral("jeecgBootPort"), world.ContentPort());
    config.insert(QStringLiteral("developmentServer"), development);
    const QString path = scratch.filePath(QStringLiteral("game.json"));
    QFile out(path);
    // write() gives -1 on failure; the caller then gets an empty path and has to check for it
    // before starting a client.
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(config).toJson()) < 0) {
        return {};
    }
    return path;
}

QString ScreenshotDir(const QTemporaryDir &scratch)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return dir.isEmpty() ? scratch.path() : dir;
}

} // namespace ClientConfig
