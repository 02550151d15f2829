#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/ILayoutElement.h"

namespace Platform {
class ScreenObject;
}

// On a scroll view's viewport: tells the layout around it that the viewport wants its content's
// size but can do with `shortestHeight`. A window that is capped at the screen's height then squeezes
// only the viewport, and its content scrolls inside it.
class ScrollViewFit final : public Platform::Component, public Platform::ILayoutElement
{
public:
    Platform::WeakRef<Platform::ScreenObject> content; // scene setting
    double shortestHeight = 120;                       // canvas units

    [[nodiscard]] double minHeight() const override { return shortestHeight; }
    [[nodiscard]] double preferredHeight() const override;
    [[nodiscard]] int layoutPriority() const override { return 1; }
};
