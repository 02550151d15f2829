#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace Platform {

// A control that runs its click actions when tapped (pressed and released on it).
class Button : public Selectable, public IPointerClickHandler
{
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData &eventData) override;
    // Runs the click actions as a tap would (when active and interactable).
    void Press();

    void Describe(QJsonObject &out) const override;
};

} // namespace Platform
