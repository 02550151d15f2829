#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace MudWorld {

// Lines the game server writes: plain text (general game text) or one JSON envelope with a
// "code", ended by CR LF.
class Envelope final
{
public:
    [[nodiscard]] static QByteArray Text(const QString &text);
    [[nodiscard]] static QByteArray Message(const QString &code, const QString &msg);
    // An envelope with a "data" payload; `msg` is a short caption for logs.
    [[nodiscard]] static QByteArray
    Data(const QString &code, const QJsonValue &data, const QString &msg = QString());
    // Any envelope; "code" must be present.
    [[nodiscard]] static QByteArray Object(const QJsonObject &envelope);
};

} // namespace MudWorld
