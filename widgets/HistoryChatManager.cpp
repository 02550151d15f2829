#include "widgets/HistoryChatManager.h"

#include "platform/ui/Button.h"
#include "popups/PopupManger.h"
#include "widgets/ChatManager.h"

HistoryChatManager::HistoryChatManager()
    : ChatMessageList(MAX_DISPLAY_COUNT, Following::None, PositionLog::Debug)
{
}

void HistoryChatManager::Awake()
{
    // The newest history is the one on screen: a popup opened again replaces the older one,
    // which its container closes a frame later.
    instance = this;
    CreateRows();
    if (ChatManager *strip = ChatManager::Instance()) {
        // Lines keep the heights they were measured with, unless this list is of another width.
        ReplaceAll(strip->GetInMemoryMessages());
    }
    if (Platform::Button *close = closeButton.Get()) {
        _closeHandle = close->onClick.AddListener([] {
            if (PopupManger *popups = PopupManger::Instance()) {
                popups->ClosePopupByKey(QString::fromUtf8(POPUP_KEY));
            }
        });
    }
}

void HistoryChatManager::Start()
{
    ListenToScroll();
}

void HistoryChatManager::OnDestroy()
{
    StopListening();
    if (Platform::Button *close = closeButton.Get()) {
        close->onClick.RemoveListener(_closeHandle);
    }
    if (instance == this) {
        instance = nullptr;
    }
}
