#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "popups/PopupKeys.h"
#include "widgets/ChatInputComponent.h"

namespace Manager::Factories::Handlers {

// The learned fighting moves. Once the input bar exists the line is stored under "招式数据";
// from the skill pages, or on the world tab, it also fills the quick-skill choice "装备招式",
// opening it when needed; an open choice is always refreshed.
class Handler招式 final : public WaitForTargetHandler<ChatInputComponent>
{
public:
    static constexpr const char *SKILL_LIST_KEY = "招式数据";
    static constexpr const char *SKILL_PAGES_KEY = PopupKeys::kSkills;

    Handler招式();

protected:
    ChatInputComponent *FindTarget() override { return ChatInputComponent::Instance(); }
    void Apply(ChatInputComponent &bar, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
