/*
 * Removes one entry from the people list. The constructor gives the waiting base its settings,
 * with NPCManager as the target to wait for. PayloadText chooses "cmd" as the payload text, and
 * Apply passes that text to the removal.
 */
#include "net/handlers/Handlerremove_world_object_button.h"

namespace Manager::Factories::Handlers {

Handlerremove_world_object_button::Handlerremove_world_object_button()
    : WaitForTargetHandler({QStringLiteral("remove_world_object_button"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::None,
                            EmptyPayload::Drop,
                            QStringLiteral("NPCManager")})
{
}

QString Handlerremove_world_object_button::PayloadText(const QJsonObject &envelope)
{
    return HandlerContext::Text(envelope, QStringLiteral("cmd"));
}

void Handlerremove_world_object_button::Apply(NPCManager &people, const Payload &payload)
{
    people.RemoveNPCByCmd(payload.msg);
}

} // namespace Manager::Factories::Handlers
