/*
 * Turns a room's "data" array into entries for the people list. Handle rejects a message without
 * such an array before the base starts waiting for NPCManager. PayloadText then marks the payload
 * as present, and Apply converts the array through Parse and adds the result in one call. Parse is
 * static and touches no handler state, so it can be used without a target.
 */
#include "net/handlers/Handlerworld_object_button.h"

#include "platform/engine/Log.h"
#include "text/AnsiToRichTextConverter.h"

#include <exception>

#include <QJsonValue>

namespace Manager::Factories::Handlers {

Handlerworld_object_button::Handlerworld_object_button()
    : WaitForTargetHandler({QStringLiteral("world_object_button"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::None,
                            EmptyPayload::Keep,
                            QStringLiteral("NPCManager")})
{
}

void Handlerworld_object_button::Handle(const QString &message)
{
    // Checked before the base is involved, so a malformed message is reported at once. An empty
    // array passes: it is still an array.
    if (!HandlerContext::Parse(message).value(QStringLiteral("data")).isArray()) {
        Platform::Log::Error(QStringLiteral("world_object_button Handler: data array is null"));
        return;
    }
    WaitForTargetHandler::Handle(message);
}

QString Handlerworld_object_button::PayloadText(const QJsonObject &envelope)
{
    // The array is the payload; Handle has checked that it is one.
    return envelope.value(QStringLiteral("data")).isArray() ? QStringLiteral("data") : QString();
}

std::vector<NPCManager::NPCData> Handlerworld_object_button::Parse(const QJsonArray &data)
{
    std::vector<NPCManager::NPCData> accepted;
    for (const QJsonValue &element : data) {
        // The index counts accepted entries, not positions in the array. For a valid element, a
        // non-object and another valid one, the entries get 0 and 1, and the warning for the
        // middle one also says 1. Indexes in the result therefore have no gaps.
        const int index = int(accepted.size());
        // The try block is inside the loop, so an exception loses one element and the rest are
        // still read.
        try {
            if (!element.isObject()) {
                Platform::Log::Warning(QStringLiteral("Invalid NPC data at index %1").arg(index));
                continue;
            }
            const QJsonObject object = element.toObject();
            const QString name = HandlerContext::Text(object, QStringLiteral("name"));
            const QString cmd = HandlerContext::Text(object, QStringLiteral("cmd"));
            // Name and command are both required; "other_info" and "type" may be empty.
            if (name.isEmpty() || cmd.isEmpty()) {
                Platform::Log::Warning(QStringLiteral("Invalid NPC data at index %1").arg(index));
                continue;
            }
            NPCManager::NPCData entry;
            // Only the name is converted for display. The command stays exactly as received, since
            // it is an identifier and not shown text.
            entry.name = AnsiToRichTextConverter::Convert(name);
            entry.cmd = cmd;
            entry.other_info = HandlerContext::Text(object, QStringLiteral("other_info"));
            entry.type = HandlerContext::Text(object, QStringLiteral("type"));
            entry.index = index;
            accepted.push_back(entry);
            LogUtils::Log(QStringLiteral("Parsed NPC - Name: %1, Cmd: %2, Info: %3, Index: %4")
                              .arg(entry.name, entry.cmd, entry.other_info)
                              .arg(entry.index));
        } catch (const std::exception &ex) {
            Platform::Log::Error(QStringLiteral("Error parsing NPC at index %1: %2")
                                     .arg(index)
                                     .arg(QString::fromUtf8(ex.what())));
        }
    }
    return accepted;
}

void Handlerworld_object_button::Apply(NPCManager &people, const Payload &payload)
{
    const std::vector<NPCManager::NPCData> entries
        = Parse(payload.object.value(QStringLiteral("data")).toArray());
    people.AddNPCs(entries); // the rows are shown again once for the whole message
    LogUtils::Log(QStringLiteral("Successfully parsed %1 NPCs").arg(entries.size()));
}

} // namespace Manager::Factories::Handlers
