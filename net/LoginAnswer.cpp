/*
 * Reads the code and "msg" of one received line and sorts them into a log-in result. The envelope
 * gives numeric and string codes as the same text, so 200 and "200" match alike.
 */
#include "net/LoginAnswer.h"

#include "net/MessageEnvelope.h"
#include "platform/richtext/RichTextParser.h"
#include "text/CustomTagProcessor.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Manager {

LoginAnswer LoginAnswer::FromLine(const QString &line)
{
    const auto envelope = Factories::MessageEnvelope::FromLine(line);
    if (!envelope.hasCode) {
        return {};
    }
    const QString msg = QJsonDocument::fromJson(envelope.json.toUtf8())
                            .object()
                            .value(QStringLiteral("msg"))
                            .toString();
    // A "200" with some other msg falls through to Kind::Other.
    if (envelope.code == QLatin1String("200")
        && (msg == QStringLiteral("登录成功") || msg == QStringLiteral("建立角色"))) {
        return {Kind::Entered, QString()};
    }
    if (envelope.code == QLatin1String("405")) {
        return {Kind::Refused, msg};
    }
    // The test sees the raw msg, so text can still end up empty after tag processing and trimming.
    if (envelope.code == QLatin1String("0") && !msg.isEmpty()) {
        return {Kind::Text,
                Platform::RichTextParser::PlainText(CustomTagProcessor::PreprocessCustomTags(msg))
                    .trimmed()};
    }
    return {};
}

} // namespace Manager
