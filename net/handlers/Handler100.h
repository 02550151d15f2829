#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/ChatManager.h"

namespace Manager::Factories::Handlers {

// A chat line: to the chat strip, and to the chat panel when it is open.
class Handler100 final : public WaitForTargetHandler<ChatManager>
{
public:
    static constexpr double WAIT_SECONDS = 5.0;

    Handler100();

protected:
    ChatManager *FindTarget() override { return ChatManager::Instance(); }
    void Apply(ChatManager &chat, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
