/*
 * Hands a chat line to the chat strip and then, if its popup is open, to the chat panel as well.
 * The strip is the awaited target, while the panel is looked up anew for each line and its absence
 * is no error.
 */
#include "net/handlers/Handler100.h"

#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"
#include "text/CustomTagProcessor.h"
#include "widgets/NewChatManager.h"

namespace Manager::Factories::Handlers {

Handler100::Handler100()
    : WaitForTargetHandler({QStringLiteral("100"),
                            WAIT_SECONDS,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Drop,
                            QStringLiteral("ChatManager")})
{
}

void Handler100::Apply(ChatManager &chat, const Payload &payload)
{
    chat.AddMessage(CustomTagProcessor::PreprocessCustomTags(payload.msg));
    PopupManger *popups = PopupManger::Instance();
    const QString panelKey = QString::fromUtf8(NewChatManager::POPUP_KEY);
    // The strip already has the line here, so returning early costs it nothing.
    if (!popups || !popups->IsPopupOpen(panelKey)) {
        return;
    }
    Platform::ScreenObject *popup = popups->GetPopupByKey(panelKey);
    // Inactive children are searched too, so a panel hidden inside its popup still gets the line.
    if (auto *panel
        = popup ? popup->GetComponentInChildren<NewChatManager>(Platform::IncludeInactive::Yes)
                : nullptr) {
        panel->AddMessage(CustomTagProcessor::PreprocessCustomTags(payload.msg));
    }
}

} // namespace Manager::Factories::Handlers
