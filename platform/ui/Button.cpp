/*
 * Runs a control's click actions: a pointer click and a direct Press take the same path, which
 * does nothing while the button is inactive, disabled or not interactable.
 */
#include "platform/ui/Button.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"

namespace Platform {

void Button::OnPointerClick(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    Press();
}

void Button::Press()
{
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    onClick.Invoke();
}

void Button::Describe(QJsonObject &out) const
{
    DescribeSelectable(out);
    if (auto *label = gameObject()->GetComponentInChildren<RichTextLabel>()) {
        out.insert(QStringLiteral("label"), label->plainText());
    }
}

} // namespace Platform
