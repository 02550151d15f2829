#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"

#include <QStringList>

namespace Platform {
class RichTextLabel;
}

// Converts the server links in its text item's initial text and, on a tap on link k, reports
// command k in the debug log without sending it.
class NewMultipleLinkButton final : public Platform::Component,
                                    public Platform::IPointerClickHandler
{
public:
    Platform::WeakRef<Platform::RichTextLabel> textItem;
    QStringList commands;       // in text order
    QStringList clickableTexts; // the link texts, in the same order
    QString formattedMessage;   // the raw text that was converted

    void OnPointerClick(Platform::PointerEventData &eventData) override;

protected:
    void Awake() override;
    void Start() override;
};
