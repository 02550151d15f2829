#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"

#include <QStringList>

namespace Platform {
class RichTextLabel;
}

// Converts the link escapes of its text item's text into links and, on a tap, reports the
// link's identifier in the log without sending anything.
class MultiLinkTextHandler final : public Platform::Component, public Platform::IPointerClickHandler
{
public:
    // ESC "[u:" identifier "]" text ESC "[2;37;0m"
    static constexpr const char *CommandPattern = "\\x1B\\[u:(.*?)\\](.*?)\\x1B\\[2;37;0m";

    Platform::WeakRef<Platform::RichTextLabel> textItem;
    QStringList commands; // identifiers of the last conversion, in text order

    // Converts the item's current text again.
    void UpdateText();

    void OnPointerClick(Platform::PointerEventData &eventData) override;

protected:
    void Awake() override;
    void Start() override;
};
