#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/NPCManager.h"

namespace Manager::Factories::Handlers {

// Health of one entry of the people list: its command, "$zj#", then "first:second:max".
class Handler022 final : public WaitForTargetHandler<NPCManager>
{
public:
    Handler022();

protected:
    NPCManager *FindTarget() override { return NPCManager::Instance(); }
    void Apply(NPCManager &people, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
