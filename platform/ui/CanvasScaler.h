#pragma once

#include "platform/engine/Component.h"

#include <QSizeF>

namespace Platform {

// Scales a root canvas so that its reference resolution fits the screen: the scale factor blends
// the width and height ratios logarithmically by `matchWidthOrHeight` (0 width, 1 height).
class CanvasScaler final : public Component
{
public:
    enum class ScaleMode
    {
        ConstantPixelSize, // scale factor `scaleFactor`
        ScaleWithScreenSize
    };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    QSizeF referenceResolution{1080, 1920}; // portrait phone
    double matchWidthOrHeight = 0;          // in [0,1]
    double scaleFactor = 1;

    // Pixels per canvas unit on a screen of `screen` pixels.
    [[nodiscard]] double ScaleFactorFor(QSizeF screen) const;

    void Describe(QJsonObject &out) const override;
};

} // namespace Platform
