#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"

namespace Platform {
class RichTextLabel;
}

// Copies its text item's entry to the clipboard on a long press, as the player reads it: markup
// and escape codes gone, links read as their text. A toast says it was copied.
class LongPressCopy final : public Platform::Component, public Platform::ILongPressHandler
{
public:
    static constexpr const char *COPIED_TOAST = "已复制";

    Platform::WeakRef<Platform::RichTextLabel> textItem; // its text item, taken at creation

    void OnLongPress(Platform::PointerEventData &eventData) override;

protected:
    void Awake() override;
};
