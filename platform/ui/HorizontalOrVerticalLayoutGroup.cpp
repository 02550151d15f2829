/*
 * Computes sizes and positions for children in a single row or column. For each axis,
 * CalcAlongAxis first adds up what the children ask for and stores the totals;
 * SetChildrenAlongAxis then compares them with the group's real size to share out the room. The
 * calculation must therefore precede the placement on the same axis. Both get a child's sizes from
 * GetChildSizes, so that the totals and the shares agree. Along the line sizes are summed, across
 * it the largest one counts.
 */
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/LayoutUtility.h"

#include <algorithm>

namespace Platform {

void HorizontalOrVerticalLayoutGroup::GetChildSizes(ScreenObject *child,
                                                    int axis,
                                                    bool controlSize,
                                                    bool forceExpand,
                                                    double &min,
                                                    double &preferred,
                                                    double &flexible) const
{
    // An uncontrolled child keeps the size it has: minimum and preferred are equal, so it is never
    // squeezed.
    if (!controlSize) {
        min = axis == 0 ? child->rect.sizeDelta.width() : child->rect.sizeDelta.height();
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // This also applies to uncontrolled children: their slot grows while their own size stays. A
    // flexible size above 1 is kept.
    if (forceExpand) {
        flexible = std::max(flexible, 1.0);
    }
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const double combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    double totalMin = combinedPadding;
    double totalPreferred = combinedPadding;
    double totalFlexible = 0;
    // True when the axis runs across the line: the height of a row or the width of a column.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (ScreenObject *child : _rectChildren) {
        double min = 0, preferred = 0, flexible = 0;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis) {
            // Across the line children share the same space, so the largest decides: minimums of
            // 50 and 80 with a combined padding of 20 give 100. In a row with spacing 10 the same
            // children add up to 160.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    // The loop added a spacing after the last child too. An empty group added none, so nothing may
    // be taken off.
    if (!alongOtherAxis && !_rectChildren.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // Keeps the preferred total from falling below the minimum, so the interpolation in
    // SetChildrenAlongAxis never divides by a negative range.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const double size = OwnSize(axis);
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const double alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int count = int(_rectChildren.size());
    // Reversing changes only the order of placement: with 3 children, step 0 takes index 2.
    auto childAt
        = [&](int i) { return _rectChildren[size_t(reverseArrangement ? count - 1 - i : i)]; };

    if (alongOtherAxis) {
        const double innerSize = size - (axis == 0 ? padding.horizontal() : padding.vertical());
        for (int i = 0; i < count; ++i) {
            ScreenObject *child = childAt(i);
            double min = 0, preferred = 0, flexible = 0;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            const double upper = flexible > 0 ? size : preferred;
            // Gives the child the inner size, held between its minimum and its preferred size, or
            // the whole size if it is flexible. With 200 inside, a minimum of 50 and a preferred
            // size of 120, a rigid child gets 120 and a flexible one 200. With only 30 inside it
            // still gets 50 and overflows.
            const double required = std::clamp(innerSize, min, std::max(min, upper));
            const double start = GetStartOffset(axis, required);
            if (controlSize) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                const double own
                    = axis == 0 ? child->rect.sizeDelta.width() : child->rect.sizeDelta.height();
                // Places the unchanged child within its slot: in a slot of 200, a child of 80 at
                // alignment 0.5 is shifted by 60.
                SetChildAlongAxis(child, axis, start + (required - own) * alignmentOnAxis);
            }
        }
        return;
    }

    double pos = axis == 0 ? padding.left : padding.top;
    double itemFlexibleMultiplier = 0;
    const double surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        if (GetTotalFlexibleSize(axis) == 0) {
            // Nobody can take the surplus, so the children are aligned as one block. The stored
            // total includes the padding, which is removed here because the offset is asked for
            // the content alone.
            pos = GetStartOffset(axis,
                                 GetTotalPreferredSize(axis)
                                     - (axis == 0 ? padding.horizontal() : padding.vertical()));
        } else {
            // Surplus per unit of flexible size: 90 spare over a total of 3 gives 30, so a child
            // with flexible size 2 gains 60.
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
        }
    }
    double minMaxLerp = 0;
    // How far the children get from minimum to preferred size: a group of 150 between totals of
    // 100 and 200 gives 0.5. Below the minimum it stays 0 and the children overflow. Equal totals
    // are left out to avoid dividing by zero.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis)) {
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis))
                                    / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                0.0,
                                1.0);
    }
    for (int i = 0; i < count; ++i) {
        ScreenObject *child = childAt(i);
        double min = 0, preferred = 0, flexible = 0;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        // The two shares do not mix: the flexible part is nonzero only when there is a surplus,
        // and then a differing minimum and preferred total have already brought the interpolation
        // to 1.
        const double childSize
            = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            const double own
                = axis == 0 ? child->rect.sizeDelta.width() : child->rect.sizeDelta.height();
            SetChildAlongAxis(child, axis, pos + (childSize - own) * alignmentOnAxis);
        }
        // Advances by the slot, not by the child's own size, so an uncontrolled child leaves the
        // rest of its slot empty.
        pos += childSize + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("spacing"), spacing);
    out.insert(QStringLiteral("children"), int(_rectChildren.size()));
}

} // namespace Platform
