#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/MapNavigator.h"

namespace Manager::Factories::Handlers {

// The room's map information, shown under the compass.
class Handler004 final : public WaitForTargetHandler<MapNavigator>
{
public:
    Handler004();

protected:
    MapNavigator *FindTarget() override { return MapNavigator::Live(); }
    void Apply(MapNavigator &map, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
