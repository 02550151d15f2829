/*
 * Turns the room's "data" array into people list entries. PayloadText checks that the array is
 * there, and Apply takes it from the parsed envelope, has Parse build the entries and adds them in
 * a single call. Parse is static and touches no list, so its result depends on the array alone,
 * apart from logging.
 */
#include "net/handlers/Handlerworld_object_button.h"

#include "platform/engine/Log.h"
#include "text/AnsiToRichTextConverter.h"

#include <exception>

#include <QJsonValue>

namespace Manager::Factories::Handlers {

// Unlike the fight handlers, this one sets no scene guard, and it pairs EmptyPayload::Drop with
// the empty string PayloadText returns for a missing array.
Handlerworld_object_button::Handlerworld_object_button()
    : WaitForTargetHandler({QStringLiteral("world_object_button"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::None,
                            EmptyPayload::Drop,
                            QStringLiteral("NPCManager")})
{
}

QString Handlerworld_object_button::PayloadText(const QJsonObject &envelope)
{
    // The array is the payload. Checked here, on the envelope the wait parsed anyway: a room of a
    // thousand people is a long line, and reading it twice costs a frame its budget.
    if (!envelope.value(QStringLiteral("data")).isArray()) {
        Platform::Log::Error(QStringLiteral("world_object_button Handler: data array is null"));
        return QString();
    }
    // Just a non-empty marker: Apply ignores the payload text and reads the array from
    // payload.object.
    return QStringLiteral("data");
}

std::vector<NPCManager::NPCData> Handlerworld_object_button::Parse(const QJsonArray &data)
{
    std::vector<NPCManager::NPCData> accepted;
    accepted.reserve(std::size_t(data.size()));
    const bool debug = LogUtils::IsDebugMode(); // the line per entry is built only to be shown
    for (const QJsonValue &element : data) {
        // Counts accepted entries, not array positions, so the list's indexes have no gaps. If the
        // second of three elements is skipped, the third gets index 1, and log lines about a
        // skipped element show the index the next accepted one will take.
        const int index = int(accepted.size());
        // The try block sits inside the loop so that an exception costs one element and the rest
        // of the room is still read.
        try {
            if (!element.isObject()) {
                Platform::Log::Warning(QStringLiteral("Invalid NPC data at index %1").arg(index));
                continue;
            }
            const QJsonObject object = element.toObject();
            const QString name = HandlerContext::Text(object, QLatin1StringView("name"));
            const QString cmd = HandlerContext::Text(object, QLatin1StringView("cmd"));
            // Name and command are both required; "other_info" and "type" may be empty. The test
            // is on the raw name, before conversion.
            if (name.isEmpty() || cmd.isEmpty()) {
                Platform::Log::Warning(QStringLiteral("Invalid NPC data at index %1").arg(index));
                continue;
            }
            NPCManager::NPCData entry;
            entry.name = AnsiToRichTextConverter::Convert(name);
            entry.cmd = cmd;
            entry.other_info = HandlerContext::Text(object, QLatin1StringView("other_info"));
            entry.type = HandlerContext::Text(object, QLatin1StringView("type"));
            entry.index = index;
            if (debug) {
                LogUtils::Log(QStringLiteral("Parsed NPC - Name: %1, Cmd: %2, Info: %3, Index: %4")
                                  .arg(entry.name, entry.cmd, entry.other_info)
                                  .arg(entry.index));
            }
            // Must stay the last use of entry, since the move empties it and the debug line above
            // reads its fields.
            accepted.push_back(std::move(entry));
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
    std::vector<NPCManager::NPCData> entries
        = Parse(payload.object.value(QStringLiteral("data")).toArray());
    // Counted before the move below, after which the vector's contents can no longer be relied on.
    const std::size_t parsed = entries.size();
    people.AddNPCs(std::move(entries)); // the rows are shown again once for the whole message
    LogUtils::Log(QStringLiteral("Successfully parsed %1 NPCs").arg(parsed));
}

} // namespace Manager::Factories::Handlers
