#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/ILayoutElement.h"

// On a child that covers its root canvas: keeps it on the screen's safe area (clear of
// notches and system bars), so what is laid out inside it stays where a thumb can reach it.
class SafeAreaFitter final : public Platform::Component, public Platform::ILayoutController
{
public:
    void SetLayoutHorizontal() override { Fit(); }
    void SetLayoutVertical() override { Fit(); }
    [[nodiscard]] bool IsSelfController() const override { return true; }

private:
    void Fit();
};
