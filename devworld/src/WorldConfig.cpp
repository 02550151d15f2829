/*
 * Finds and reads the JSON settings the world runs on. Load checks the log-in line's values in
 * turn and stops at the first bad one, so a caller gets either a whole configuration or a message;
 * `error` is written without a null test and must point to a string. FindUpwards looks for the
 * settings file by walking up the folder tree.
 */
#include "WorldConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace MudWorld {

std::optional<WorldConfig> WorldConfig::Load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read configuration %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("configuration %1 is not a JSON object: %2")
                     .arg(path, parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // A missing or mistyped `loginLine` becomes an empty object here and then fails the digit test
    // below.
    const QJsonObject line = root.value(QStringLiteral("loginLine")).toObject();

    WorldConfig config;
    config.bundleVersionCode = root.value(QStringLiteral("_bundleVersionCode")).toInt();
    config.loginLine.fixedField = line.value(QStringLiteral("fixedField")).toString();
    static const QRegularExpression elevenDigits(QStringLiteral("^[0-9]{11}$"));
    if (!elevenDigits.match(config.loginLine.fixedField).hasMatch()) {
        *error = QStringLiteral("loginLine.fixedField must be 11 decimal digits");
        return std::nullopt;
    }
    QSet<int> seen;
    for (const QJsonValue &value : line.value(QStringLiteral("checkPositions")).toArray()) {
        // toInt falls back to -1 for text and for fractions such as 2.5, so the range test rejects
        // those too.
        const int position = value.toInt(-1);
        if (!value.isDouble() || position < 0 || position > 9 || seen.contains(position)) {
            *error = QStringLiteral("loginLine.checkPositions must be distinct indexes 0 to 9");
            return std::nullopt;
        }
        seen.insert(position);
        config.loginLine.checkPositions.append(position);
    }
    // Also catches a missing list, which reads as an empty array.
    if (config.loginLine.checkPositions.size() != 5) {
        *error = QStringLiteral("loginLine.checkPositions must hold five indexes");
        return std::nullopt;
    }
    const QJsonValue total = line.value(QStringLiteral("checkTotal"));
    config.loginLine.checkTotal = total.toInt(-1);
    // Five digits of at most 9 add up to 45 at most.
    if (!total.isDouble() || config.loginLine.checkTotal < 0 || config.loginLine.checkTotal > 45) {
        *error = QStringLiteral("loginLine.checkTotal must be a number from 0 to 45");
        return std::nullopt;
    }
    return config;
}

QString WorldConfig::FindUpwards(const QString &startDir)
{
    QDir dir(startDir);
    // From /a/b this tries /a/b, /a and / in turn; cdUp fails at the root, which ends the loop.
    while (true) {
        const QString candidate = dir.filePath(QStringLiteral("config/game.json"));
        if (QFileInfo::exists(candidate)) {
            return candidate;
        }
        if (!dir.cdUp()) {
            return {};
        }
    }
}

} // namespace MudWorld
