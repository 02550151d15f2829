#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
} // namespace Platform

namespace Utils {

class AutoHeightBackground;

// A titled text panel whose background grows with its body text.
class ContentPanelController final : public Platform::Component
{
public:
    Platform::WeakRef<Platform::RichTextLabel> titleText;         // scene setting
    Platform::WeakRef<Platform::RichTextLabel> contentText;       // scene setting
    Platform::WeakRef<Platform::ScreenObject> contentBackground;  // scene setting
    Platform::WeakRef<AutoHeightBackground> autoHeightBackground; // from the background

    // The title as given; the body with command links, size markers and colours converted.
    void SetContent(const QString &title, const QString &content);

protected:
    void Awake() override;
};

} // namespace Utils
