#pragma once

#include "net/handlers/IMessageHandler.h"
#include "platform/engine/FrameTask.h"

#include <QString>

namespace Manager::Factories::Handlers {

// Opens the skill pages in the main container (or takes the open ones) and, a frame later,
// hands them the envelope's "data" object as the page to show.
class Handlerskills_popup final : public IMessageHandler
{
public:
    void Handle(const QString &message) override;

private:
    [[nodiscard]] static Platform::FrameTask Feed(QString message);
};

} // namespace Manager::Factories::Handlers
