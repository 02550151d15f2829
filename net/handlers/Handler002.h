#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/MapNavigator.h"

namespace Manager::Factories::Handlers {

// The room's name: shown in the compass centre; exits and people are cleared for the new room,
// and the tab bar goes back to the world tab.
class Handler002 final : public WaitForTargetHandler<MapNavigator>
{
public:
    Handler002();

protected:
    MapNavigator *FindTarget() override { return MapNavigator::Live(); }
    void Apply(MapNavigator &map, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
