#pragma once

#include "popups/PopupKeys.h"
#include "widgets/ChatMessageList.h"

#include <deque>

namespace Platform {
class Button;
class InputField;
} // namespace Platform

// The chat panel "聊天面板": the strip's lines in a larger list that follows the newest line,
// with its own input and send button. It copies the strip's lines when created and after each
// send, and takes the lines that arrive while it is open.
class NewChatManager final : public ChatMessageList
{
public:
    static constexpr int MAX_DISPLAY_COUNT = 100;
    static constexpr const char *POPUP_KEY = PopupKeys::kChatPanel;

    NewChatManager();

    // The live panel or nullptr.
    [[nodiscard]] static NewChatManager *Instance() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::Button> closeButton;
    Platform::WeakRef<Platform::InputField> chatInput;
    Platform::WeakRef<Platform::Button> sendButton;

    // The lines, oldest first.
    std::deque<ChatMessageData> &historyMessages = messages;

    void AddMessage(const QString &message);
    // Sends "chat " and the input as typed; nothing when the input is empty.
    void SendChatMessage();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void CopyFromChatManager();

    int _closeHandle = 0;
    int _sendHandle = 0;

    static inline NewChatManager *instance = nullptr;
};
