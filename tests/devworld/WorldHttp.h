#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Blocking HTTP calls to a local world through QNetworkAccessManager, pumping the event loop.
class WorldHttp final
{
public:
    struct Result
    {
        int status = 0; // 0 when no HTTP reply came
        QByteArray contentType;
        QByteArray body;
        QString error;

        // The body as a JSON object; empty when it is none.
        [[nodiscard]] QJsonObject Json() const;
    };

    [[nodiscard]] static Result Get(quint16 port, const QString &pathAndQuery);
    [[nodiscard]] static Result Get(const QString &url);
    [[nodiscard]] static Result
    PostJson(quint16 port, const QString &path, const QJsonObject &body);
    [[nodiscard]] static Result PostRaw(quint16 port, const QString &path, const QByteArray &body);
};
