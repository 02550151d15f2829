/*
 * Builds the byte lines sent to a client, each closed by CR LF; Message and Data assemble their
 * object and leave the serializing to Object.
 */
#include "Envelope.h"

#include <QJsonDocument>

namespace MudWorld {

QByteArray Envelope::Text(const QString &text)
{
    QString line = text;
    // A raw line end would split the text into two lines on the client.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.toUtf8() + "\r\n";
}

QByteArray Envelope::Message(const QString &code, const QString &msg)
{
    return Object(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}});
}

QByteArray Envelope::Data(const QString &code, const QJsonValue &data, const QString &msg)
{
    QJsonObject envelope{{QStringLiteral("code"), code}, {QStringLiteral("data"), data}};
    // Without a caption the key is left out instead of being sent empty.
    if (!msg.isEmpty()) {
        envelope.insert(QStringLiteral("msg"), msg);
    }
    return Object(envelope);
}

QByteArray Envelope::Object(const QJsonObject &envelope)
{
    // Compact JSON holds no raw line end, since those inside strings are escaped, so the envelope
    // stays on one line.
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact) + "\r\n";
}

} // namespace MudWorld
