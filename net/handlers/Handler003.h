#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/MapNavigator.h"

namespace Manager::Factories::Handlers {

// The room's exits, "direction:label" items separated by "$zj#".
class Handler003 final : public WaitForTargetHandler<MapNavigator>
{
public:
    static constexpr double WAIT_SECONDS = 5.0;

    Handler003();

protected:
    MapNavigator *FindTarget() override { return MapNavigator::Live(); }
    void Apply(MapNavigator &map, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
