/*
 * Turns a tap on a link into a game command: the tap position is resolved to a link identifier,
 * which is unescaped, sent to the server and followed by closing the card dialog if it is open.
 */
#include "logview/ClickableTextHandler.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/PopupManger.h"
#include "text/CustomTagProcessor.h"

void ClickableTextHandler::Awake()
{
    if (auto *label = gameObject()->GetComponent<Platform::RichTextLabel>()) {
        // Held as a weak reference, so a click after the label is gone finds null and is ignored.
        tmpText = label->RefAs<Platform::RichTextLabel>();
    }
}

void ClickableTextHandler::OnPointerClick(Platform::PointerEventData &eventData)
{
    Platform::RichTextLabel *label = tmpText.Get();
    if (!label) {
        return;
    }
    const std::optional<QString> link = label->LinkAtScreenPoint(eventData.position);
    // A tap on plain text ends here, leaving an open dialog as it is.
    if (!link) {
        return;
    }
    // The identifier is the command escaped for the tag language.
    const QString command = CustomTagProcessor::UnescapeLinkCommand(*link);
    LogUtils::Log(QStringLiteral("Clicked underlined command: ") + command);
    Manager::SocketManager::SendCommand(command);
    if (PopupManger *popups = PopupManger::Instance();
        popups && popups->IsPopupOpen(CARD_DIALOG_KEY)) {
        popups->ClosePopupByKey(CARD_DIALOG_KEY);
    }
}
