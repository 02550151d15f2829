/*
 * Runs a chat panel that copies its lines from ChatManager and then takes new ones one at a time.
 * Awake registers the panel, makes the rows and copies the lines; Start adds the scroll and send
 * listeners, and OnDestroy undoes both steps.
 */
#include "widgets/NewChatManager.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "popups/PopupManger.h"
#include "widgets/ChatManager.h"

NewChatManager::NewChatManager()
    : ChatMessageList(MAX_DISPLAY_COUNT, Following::Newest, PositionLog::Debug)
{
}

void NewChatManager::Awake()
{
    // The newest panel is the one on screen: the chat button opens a fresh panel over the old
    // one, which its container closes a frame later.
    instance = this;
    CreateRows();
    CopyFromChatManager();
    if (Platform::Button *close = closeButton.Get()) {
        // Captures nothing: the popup manager is looked up at the tap and closes the panel by key.
        _closeHandle = close->onClick.AddListener([] {
            if (PopupManger *popups = PopupManger::Instance()) {
                popups->ClosePopupByKey(QString::fromUtf8(POPUP_KEY));
            }
        });
    }
}

void NewChatManager::Start()
{
    ListenToScroll();
    if (Platform::Button *send = sendButton.Get()) {
        _sendHandle = send->onClick.AddListener([this] { SendChatMessage(); });
    }
}

void NewChatManager::OnDestroy()
{
    StopListening();
    if (Platform::Button *close = closeButton.Get()) {
        close->onClick.RemoveListener(_closeHandle);
    }
    if (Platform::Button *send = sendButton.Get()) {
        send->onClick.RemoveListener(_sendHandle);
    }
    // A newer panel may already have taken the pointer, and closing the old one must not clear it.
    if (instance == this) {
        instance = nullptr;
    }
}

void NewChatManager::CopyFromChatManager()
{
    ChatManager *strip = ChatManager::Instance();
    // Without a strip the panel is emptied. A player who has scrolled away keeps their place.
    ReplaceAll(strip ? strip->GetInMemoryMessages() : std::deque<ChatMessageData>());
    if (!isUserScrolling) {
        ScrollToBottom();
    }
}

void NewChatManager::AddMessage(const QString &message)
{
    Append(Measure(message));
}

void NewChatManager::SendChatMessage()
{
    Platform::InputField *input = chatInput.Get();
    if (!input || input->text().isEmpty()) {
        return;
    }
    // Sent as typed: the panel does not trim.
    const QString text = input->text();
    Manager::SocketManager::SendCommand(QStringLiteral("chat ") + text);
    input->SetText(QString());
    CopyFromChatManager();
    // The canvases are updated first so that the scroll works on the new lines. Unlike the copy,
    // this scroll ignores isUserScrolling.
    Platform::Canvas::ForceUpdateCanvases();
    ScrollToBottom();
}
