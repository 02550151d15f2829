#pragma once

#include <QJsonObject>
#include <QString>

// The endpoints of one environment.
struct ServerConfig
{
    QString serverIP;    // game server (TCP lines)
    QString apiServerIP; // account service (HTTP JSON)
    int serverPort = 4000;
    int apiServerPort = 10080;
    QString jeecgBootIP; // content service (announcements)
    int jeecgBootPort = 8080;

    // Fields present in `json` replace the current values; others stay.
    void ReadFrom(const QJsonObject &json);
};
