#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/ILayoutElement.h"

namespace Platform {

// Sizes set by hand for the layout; -1 (the default) leaves a value to the other components.
// Its priority (default 1) beats labels, images and groups (0).
class LayoutElement final : public Component, public ILayoutElement
{
public:
    bool ignoreLayout = false; // layout groups skip this object entirely

    [[nodiscard]] double minWidth() const override { return _min[0]; }
    [[nodiscard]] double preferredWidth() const override { return _preferred[0]; }
    [[nodiscard]] double flexibleWidth() const override { return _flexible[0]; }
    [[nodiscard]] double minHeight() const override { return _min[1]; }
    [[nodiscard]] double preferredHeight() const override { return _preferred[1]; }
    [[nodiscard]] double flexibleHeight() const override { return _flexible[1]; }
    [[nodiscard]] int layoutPriority() const override { return _priority; }

    void SetMinWidth(double value) { _min[0] = value; }
    void SetMinHeight(double value) { _min[1] = value; }
    void SetPreferredWidth(double value) { _preferred[0] = value; }
    void SetPreferredHeight(double value) { _preferred[1] = value; }
    void SetFlexibleWidth(double value) { _flexible[0] = value; }
    void SetFlexibleHeight(double value) { _flexible[1] = value; }
    void SetLayoutPriority(int priority) { _priority = priority; }

    void Describe(QJsonObject &out) const override;

private:
    double _min[2] = {-1, -1};
    double _preferred[2] = {-1, -1};
    double _flexible[2] = {-1, -1};
    int _priority = 1;
};

} // namespace Platform
