#pragma once

#include "net/handlers/IMessageHandler.h"
#include "platform/engine/FrameTask.h"

#include <QString>

namespace Manager::Factories::Handlers {

// Takes the story panel (or opens it in the top container) and hands it the whole story
// message in the same step, so the passage shows in the frame the panel opens.
class Handlernew_player_quest final : public IMessageHandler
{
public:
    void Handle(const QString &message) override;

private:
    [[nodiscard]] static Platform::FrameTask Feed(QString message);
};

} // namespace Manager::Factories::Handlers
