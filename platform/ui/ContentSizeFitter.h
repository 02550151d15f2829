#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/ILayoutElement.h"

namespace Platform {

// Resizes its own object to its minimum or preferred layout size (of a label, a layout group…),
// keeping anchors and pivot: a top-pivoted list grows downwards.
class ContentSizeFitter final : public Component, public ILayoutController
{
public:
    enum class FitMode
    {
        Unconstrained,
        MinSize,
        PreferredSize
    };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    [[nodiscard]] bool IsSelfController() const override { return true; }

    void Describe(QJsonObject &out) const override;

private:
    void Fit(int axis);
};

} // namespace Platform
