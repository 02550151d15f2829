#pragma once

#include "widgets/ChatMessageList.h"

#include <deque>

// The chat strip of the main screen and the only store of chat lines: it keeps the last
// maxInMemoryMessageCount lines and follows the newest one unless the player drags it. The chat
// panel and the chat history copy their lines from here.
class ChatManager final : public ChatMessageList
{
public:
    static constexpr int MAX_DISPLAY_COUNT = 30;

    ChatManager();

    // The live strip or nullptr.
    [[nodiscard]] static ChatManager *Instance() { return instance; }

    int maxInMemoryMessageCount = 1000;
    // The lines, oldest first.
    std::deque<ChatMessageData> &inMemoryMessages = messages;

    // Appends a line (rich text); beyond maxInMemoryMessageCount the oldest goes.
    void AddMessage(const QString &message);
    [[nodiscard]] const std::deque<ChatMessageData> &GetInMemoryMessages() const
    {
        return messages;
    }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool _duplicate = false;

    static inline ChatManager *instance = nullptr;
};
