/*
 * Overlays a JSON object on one set of endpoints: each field's current value serves as its own
 * fallback, so missing or wrongly typed entries leave it unchanged.
 */
#include "launcher/ServerConfig.h"

void ServerConfig::ReadFrom(const QJsonObject &json)
{
    serverIP = json.value(QStringLiteral("serverIP")).toString(serverIP);
    apiServerIP = json.value(QStringLiteral("apiServerIP")).toString(apiServerIP);
    serverPort = json.value(QStringLiteral("serverPort")).toInt(serverPort);
    apiServerPort = json.value(QStringLiteral("apiServerPort")).toInt(apiServerPort);
    jeecgBootIP = json.value(QStringLiteral("jeecgBootIP")).toString(jeecgBootIP);
    jeecgBootPort = json.value(QStringLiteral("jeecgBootPort")).toInt(jeecgBootPort);
}
