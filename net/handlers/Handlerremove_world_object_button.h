#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/NPCManager.h"

namespace Manager::Factories::Handlers {

// Someone or something left the room: the entry with the envelope's "cmd" goes.
class Handlerremove_world_object_button final : public WaitForTargetHandler<NPCManager>
{
public:
    Handlerremove_world_object_button();

protected:
    NPCManager *FindTarget() override { return NPCManager::Instance(); }
    void Apply(NPCManager &people, const Payload &payload) override;
    QString PayloadText(const QJsonObject &envelope) override;
};

} // namespace Manager::Factories::Handlers
