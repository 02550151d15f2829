#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

namespace Platform {
class RichTextLabel;
class ScreenObject;
} // namespace Platform

namespace Utils {

// Makes a background as tall as its text plus padding: the text is stretched over the
// background, inset by the paddings, and the background's height follows the text.
class AutoHeightBackground final : public Platform::Component
{
public:
    Platform::WeakRef<Platform::RichTextLabel> textComponent; // scene setting
    float verticalPadding = 30;                               // above and below the text
    float horizontalPadding = 30;                             // left and right of the text
    Platform::WeakRef<Platform::ScreenObject> backgroundRect; // own object at creation
    Platform::WeakRef<Platform::ScreenObject> textRect;       // the text's object

    // Refits the background to the text's preferred height.
    void UpdateHeight();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    bool _prepared = false;
};

} // namespace Utils
