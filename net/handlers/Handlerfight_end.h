#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "logview/LogManager.h"

namespace Manager::Factories::Handlers {

// The end of a fight: once the log view exists "IsInFight" becomes 0, so that the text that
// follows goes to the system channel, and automatic casting stops.
class Handlerfight_end final : public WaitForTargetHandler<LogManager>
{
public:
    Handlerfight_end();

protected:
    LogManager *FindTarget() override { return LogManager::Instance(); }
    void Apply(LogManager &log, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
