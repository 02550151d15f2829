/*
 * Lets only one chat strip live: Awake claims the static instance and makes the rows, or marks a
 * second strip as a duplicate and destroys it, so that its Start and OnDestroy do nothing.
 */
#include "widgets/ChatManager.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"

ChatManager::ChatManager()
    : ChatMessageList(MAX_DISPLAY_COUNT, Following::Newest, PositionLog::None)
{
}

void ChatManager::Awake()
{
    if (instance && instance != this) {
        _duplicate = true;
        LogUtils::LogWarning(QStringLiteral("[ChatManager] a chat strip exists already; this one "
                                            "is removed"));
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    CreateRows();
}

void ChatManager::Start()
{
    if (!_duplicate) {
        ListenToScroll();
    }
}

void ChatManager::OnDestroy()
{
    if (_duplicate) {
        return;
    }
    StopListening();
    if (instance == this) {
        instance = nullptr;
    }
}

void ChatManager::AddMessage(const QString &message)
{
    // Measured first, because Append adds the line's height to the running totals.
    Append(Measure(message), maxInMemoryMessageCount);
}
