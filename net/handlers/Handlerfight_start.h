#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "logview/LogManager.h"

namespace Manager::Factories::Handlers {

// The start of a fight: "IsInFight" becomes 1 once the log view exists, so that the text
// that follows goes to the fight channel. Every new connection starts outside a fight.
class Handlerfight_start final : public WaitForTargetHandler<LogManager>
{
public:
    Handlerfight_start();

protected:
    LogManager *FindTarget() override { return LogManager::Instance(); }
    void Apply(LogManager &log, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
