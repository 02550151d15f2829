#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"
#include "popups/PopupKeys.h"

namespace Platform {
class RichTextLabel;
}

// Makes the command links of a text item tappable: a tap on a link sends its command to the
// game server and closes the card dialog "007" when it is open.
class ClickableTextHandler final : public Platform::Component, public Platform::IPointerClickHandler
{
public:
    static constexpr const char *CARD_DIALOG_KEY = PopupKeys::kCard;

    Platform::WeakRef<Platform::RichTextLabel> tmpText; // its text item, taken at creation

    void OnPointerClick(Platform::PointerEventData &eventData) override;

protected:
    void Awake() override;
};
