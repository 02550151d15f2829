#pragma once

#include "popups/PopupKeys.h"
#include "widgets/ChatMessageList.h"

#include <deque>

namespace Platform {
class Button;
}

// The chat history "历史聊天记录": a read-only snapshot of the strip's lines, taken when it
// opens and never updated.
class HistoryChatManager final : public ChatMessageList
{
public:
    static constexpr int MAX_DISPLAY_COUNT = 100;
    static constexpr const char *POPUP_KEY = PopupKeys::kChatHistory;

    HistoryChatManager();

    // The live history or nullptr.
    [[nodiscard]] static HistoryChatManager *Instance() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::Button> closeButton;

    // The lines, oldest first.
    std::deque<ChatMessageData> &historyMessages = messages;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    int _closeHandle = 0;

    static inline HistoryChatManager *instance = nullptr;
};
