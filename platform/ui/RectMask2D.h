#pragma once

#include "platform/engine/Component.h"

namespace Platform {

// Clips what its object's children draw, and where they can be hit, to the object's rectangle.
// Scroll views put one on their viewport.
class RectMask2D final : public Component
{
public:
    void Describe(QJsonObject &out) const override { Q_UNUSED(out); }
};

} // namespace Platform
