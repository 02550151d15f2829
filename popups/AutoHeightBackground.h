#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/ILayoutElement.h"

namespace Platform {
class RichTextLabel;
class ScreenObject;
} // namespace Platform

namespace Utils {

// Makes a background as tall as its text plus padding: the text is stretched over the
// background, inset by the paddings, and the background's height follows the text. The refit
// happens in its canvas's layout pass, once the text is measured there: asking for it
// (UpdateHeight, becoming active) costs nothing more, so a list of many panels is laid out
// once per frame, not once per panel.
class AutoHeightBackground final : public Platform::Component, public Platform::ILayoutElement
{
public:
    Platform::WeakRef<Platform::RichTextLabel> textComponent; // scene setting
    float verticalPadding = 30;                               // above and below the text
    float horizontalPadding = 30;                             // left and right of the text
    Platform::WeakRef<Platform::ScreenObject> backgroundRect; // own object at creation
    Platform::WeakRef<Platform::ScreenObject> textRect;       // the text's object

    // Refits the background to the text's preferred height at the next layout pass.
    void UpdateHeight();
    // Whether a refit waits for the layout pass.
    [[nodiscard]] bool RefitPending() const { return _refitPending; }

    // The layout pass measures children first: the text has its width and height by now, and
    // the background's new height is there before its parent arranges it.
    void CalculateLayoutInputVertical() override;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Refit();

    bool _prepared = false;
    bool _refitPending = false;
};

} // namespace Utils
