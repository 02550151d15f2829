/*
 * Reads a character record from the envelope's "data" object and puts it on the open card. The
 * object is used in two forms: PayloadText gives it as text, which is empty when there is nothing
 * to show, and Apply takes the fields from the JSON object in the payload.
 */
#include "net/handlers/Handlerman_base_info.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace Manager::Factories::Handlers {
namespace {

// A number field that may come as a number or as its text.
int Integer(const QJsonObject &data, const QString &field)
{
    // Both 12 and "12" give 12. A missing field, a fractional number or text such as "12a" gives
    // 0.
    const QJsonValue value = data.value(field);
    return value.isString() ? value.toString().toInt() : value.toInt();
}

} // namespace

Handlerman_base_info::Handlerman_base_info()
    : WaitForTargetHandler({QStringLiteral("man_base_info"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Drop,
                            QStringLiteral("Popup 007")})
{
}

QString Handlerman_base_info::PayloadText(const QJsonObject &envelope)
{
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    // Without the check for emptiness, an empty object would come out as the non-empty text "{}".
    if (!data.isObject() || data.toObject().isEmpty()) {
        return QString();
    }
    return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
}

// Each field read here is assigned, so an absent text ends as an empty string and an absent number
// as 0.
Dialog007Controller::CharacterBaseInfo Handlerman_base_info::Read(const QJsonObject &data)
{
    Dialog007Controller::CharacterBaseInfo info;
    info.title = HandlerContext::Text(data, QStringLiteral("title"));
    info.gender = HandlerContext::Text(data, QStringLiteral("gender"));
    info.per = Integer(data, QStringLiteral("per"));
    info.type = HandlerContext::Text(data, QStringLiteral("type"));
    info.state = HandlerContext::Text(data, QStringLiteral("state"));
    info.nickname = HandlerContext::Text(data, QStringLiteral("nickname"));
    info.vip = Integer(data, QStringLiteral("vip"));
    info.base_id = HandlerContext::Text(data, QStringLiteral("base_id"));
    return info;
}

void Handlerman_base_info::Apply(Dialog007Controller &card, const Payload &payload)
{
    const Dialog007Controller::CharacterBaseInfo info
        = Read(payload.object.value(QStringLiteral("data")).toObject());
    // The match is case-sensitive, and an absent state reads as empty, so neither "Other" nor a
    // missing state changes the card.
    if (info.state == QLatin1String("other")) {
        card.UpdateCharacterInfo(info);
    }
}

} // namespace Manager::Factories::Handlers
