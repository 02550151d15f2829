#pragma once

#include "platform/engine/Component.h"

namespace Platform {

class ScreenObject;

// Alpha and input flags for a whole subtree. Alphas multiply down the tree; a false flag on any
// group above wins, up to and including a group that ignores its parents.
class CanvasGroup final : public Component
{
public:
    [[nodiscard]] double alpha() const { return _alpha; }
    // Clamped to [0,1].
    void SetAlpha(double alpha);
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The product of the alphas of the groups on `object` and above.
    [[nodiscard]] static double GroupAlpha(const ScreenObject *object);
    // Whether the groups on `object` and above let its controls be used.
    [[nodiscard]] static bool AllowsInteraction(const ScreenObject *object);
    // Whether the groups on `object` and above let it catch hits.
    [[nodiscard]] static bool AllowsRaycasts(const ScreenObject *object);

    void Describe(QJsonObject &out) const override;

private:
    double _alpha = 1;
};

} // namespace Platform
