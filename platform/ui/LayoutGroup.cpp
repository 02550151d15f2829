/*
 * Shared steps for groups that place children: gather the children, hold the totals for each axis,
 * and turn an alignment into a starting offset. The horizontal calculation refills the child list
 * that later steps read, so it has to run first.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectUtility.h"

namespace Platform {

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    CollectChildren();
}

void LayoutGroup::CollectChildren()
{
    _rectChildren.clear();
    for (const auto &child : gameObject()->Children()) {
        if (!LayoutUtility::IgnoresLayout(child.get())) {
            _rectChildren.push_back(child.get());
        }
    }
}

void LayoutGroup::SetLayoutInputForAxis(double totalMin,
                                        double totalPreferred,
                                        double totalFlexible,
                                        int axis)
{
    _totalMin[axis] = totalMin;
    _totalPreferred[axis] = totalPreferred;
    _totalFlexible[axis] = totalFlexible;
}

double LayoutGroup::OwnSize(int axis) const
{
    const QSizeF size = RectUtility::Size(gameObject());
    return axis == 0 ? size.width() : size.height();
}

double LayoutGroup::GetStartOffset(int axis, double requiredSpaceWithoutPadding) const
{
    const double required
        = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
    // Surplus goes negative when the content is too big, and centred content then overflows both
    // ends equally. With width 100, left and right padding 10 and content 40, surplus is 40, so
    // centring starts at 10 + 20 = 30.
    const double surplus = OwnSize(axis) - required;
    return (axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

double LayoutGroup::GetAlignmentOnAxis(int axis) const
{
    // Relies on anchors numbered row by row, three to a row: 5 gives 1.0 across (5 % 3 = 2) and
    // 0.5 down (5 / 3 = 1).
    const int anchor = int(childAlignment);
    return axis == 0 ? (anchor % 3) * 0.5 : (anchor / 3) * 0.5;
}

void LayoutGroup::SetChildAlongAxis(ScreenObject *child, int axis, double pos)
{
    const double size = axis == 0 ? child->rect.sizeDelta.width() : child->rect.sizeDelta.height();
    SetChildAlongAxis(child, axis, pos, size);
}

void LayoutGroup::SetChildAlongAxis(ScreenObject *child, int axis, double pos, double size)
{
    // The copy lets an unchanged rectangle skip MarkDirty, so repeating a settled layout marks
    // nothing here.
    RectTransform before = child->rect;
    child->rect.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left
                                                        : RectTransform::Edge::Top,
                                              pos,
                                              size);
    if (!(before == child->rect)) {
        child->MarkDirty();
    }
}

} // namespace Platform
