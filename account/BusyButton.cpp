/*
 * Saves the button's tap state and caption before overwriting them, and the destructor writes both
 * back if the button still exists.
 */
#include "account/BusyButton.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"

BusyButton::BusyButton(const Platform::WeakRef<Platform::Button> &button,
                       const QString &progressText)
    : _button(button)
{
    Platform::Button *b = _button.Get();
    if (!b) {
        return;
    }
    // Read before the disabling below, so a button that was already off stays off afterwards.
    _wasInteractable = b->interactable();
    b->SetInteractable(false);
    if (Platform::RichTextLabel *caption = CaptionOf(b)) {
        _caption = caption->text();
        caption->SetText(progressText);
    }
}

BusyButton::~BusyButton()
{
    Platform::Button *b = _button.Get();
    if (!b || b->gameObject()->IsPendingDestroy()) {
        return;
    }
    b->SetInteractable(_wasInteractable);
    if (Platform::RichTextLabel *caption = CaptionOf(b)) {
        caption->SetText(_caption);
    }
}

Platform::RichTextLabel *BusyButton::CaptionOf(Platform::Button *button)
{
    if (!button) {
        return nullptr;
    }
    // The child named Label wins over other texts in the button; without such a label the first
    // one found serves.
    if (Platform::ScreenObject *label = button->gameObject()->FindInDescendants(
            QStringLiteral("Label"))) {
        if (auto *text = label->GetComponent<Platform::RichTextLabel>()) {
            return text;
        }
    }
    return button->gameObject()->GetComponentInChildren<Platform::RichTextLabel>();
}
