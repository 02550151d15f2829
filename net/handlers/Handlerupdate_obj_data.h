#pragma once

#include "net/handlers/IMessageHandler.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class ScreenObject;
}

namespace Manager::Factories::Handlers {

// A change of one item, applied only while the popup "背包" is open; it never opens it. Like
// the full load it is applied a frame later, so the two keep their order of arrival.
class Handlerupdate_obj_data final : public IMessageHandler
{
public:
    void Handle(const QString &message) override;

private:
    [[nodiscard]] static Platform::FrameTask Apply(Platform::WeakRef<Platform::ScreenObject> popup,
                                                   QString envelope);
};

} // namespace Manager::Factories::Handlers
