/*
 * Reuses or opens the card, sets its text and strips the buttons and input field an earlier
 * message may have left.
 */
#include "net/handlers/Handler007.h"

#include "platform/engine/ScreenObject.h"
#include "text/CustomTagProcessor.h"

namespace Manager::Factories::Handlers {

void Handler007::Apply(PopupManger &popups, const Payload &payload)
{
    Q_UNUSED(popups);
    Dialog007Controller &card = OpenOrFind();
    card.SetTitle(CustomTagProcessor::PreprocessCustomTags(payload.msg));
    card.ClearButtons();
    // The container is hidden as well as emptied; Handler008 shows it again when buttons follow.
    if (Platform::ScreenObject *buttons = card.buttonContainer.Get()) {
        buttons->SetActive(false);
    }
    card.SetInputFieldActive(false);
}

} // namespace Manager::Factories::Handlers
