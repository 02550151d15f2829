#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/TextAnchor.h"

#include <vector>

namespace Platform {

class ScreenObject;

// Base of the layout groups: places the object's active children (those a LayoutElement does
// not exclude) inside its rectangle less the padding, and reports the sizes they need.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutController
{
public:
    struct Padding
    {
        double left = 0;
        double right = 0;
        double top = 0;
        double bottom = 0;
        [[nodiscard]] double horizontal() const { return left + right; }
        [[nodiscard]] double vertical() const { return top + bottom; }
    };

    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void CalculateLayoutInputHorizontal() override;
    [[nodiscard]] double minWidth() const override { return _totalMin[0]; }
    [[nodiscard]] double preferredWidth() const override { return _totalPreferred[0]; }
    [[nodiscard]] double flexibleWidth() const override { return _totalFlexible[0]; }
    [[nodiscard]] double minHeight() const override { return _totalMin[1]; }
    [[nodiscard]] double preferredHeight() const override { return _totalPreferred[1]; }
    [[nodiscard]] double flexibleHeight() const override { return _totalFlexible[1]; }

    // The children the group places, in sibling order.
    [[nodiscard]] const std::vector<ScreenObject *> &rectChildren() const { return _rectChildren; }

protected:
    void
    SetLayoutInputForAxis(double totalMin, double totalPreferred, double totalFlexible, int axis);
    [[nodiscard]] double GetTotalMinSize(int axis) const { return _totalMin[axis]; }
    [[nodiscard]] double GetTotalPreferredSize(int axis) const { return _totalPreferred[axis]; }
    [[nodiscard]] double GetTotalFlexibleSize(int axis) const { return _totalFlexible[axis]; }
    // Own size along the axis.
    [[nodiscard]] double OwnSize(int axis) const;
    // Where content of `requiredSpaceWithoutPadding` starts, from the left or the top edge.
    [[nodiscard]] double GetStartOffset(int axis, double requiredSpaceWithoutPadding) const;
    // 0, 0.5 or 1 along the axis: left/center/right, or upper/middle/lower.
    [[nodiscard]] double GetAlignmentOnAxis(int axis) const;
    // Places a child `pos` from the left (axis 0) or top (axis 1) edge, keeping or setting its
    // size.
    static void SetChildAlongAxis(ScreenObject *child, int axis, double pos);
    static void SetChildAlongAxis(ScreenObject *child, int axis, double pos, double size);
    void CollectChildren();

    std::vector<ScreenObject *> _rectChildren;

private:
    double _totalMin[2] = {0, 0};
    double _totalPreferred[2] = {0, 0};
    double _totalFlexible[2] = {0, 0};
};

} // namespace Platform
