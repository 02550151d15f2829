/*
 * Computes pixels per canvas unit from the screen and the reference size, or returns the fixed
 * factor when either size is empty.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Platform {

double CanvasScaler::ScaleFactorFor(QSizeF screen) const
{
    if (uiScaleMode == ScaleMode::ConstantPixelSize || referenceResolution.isEmpty()
        || screen.isEmpty()) {
        return scaleFactor > 0 ? scaleFactor : 1;
    }
    const double match = std::clamp(matchWidthOrHeight, 0.0, 1.0);
    const double logWidth = std::log2(screen.width() / referenceResolution.width());
    const double logHeight = std::log2(screen.height() / referenceResolution.height());
    // Twice the reference width at equal height gives logarithms 1 and 0: match 0 yields 2, match
    // 0.5 about 1.41, match 1 yields 1.
    return std::pow(2.0, logWidth + (logHeight - logWidth) * match);
}

void CanvasScaler::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("referenceWidth"), referenceResolution.width());
    out.insert(QStringLiteral("referenceHeight"), referenceResolution.height());
}

} // namespace Platform
