/*
 * Sets an object's size along one axis to what its layout asks for. Each axis is fitted by its own
 * call, 0 for the width and 1 for the height, and an unconstrained axis is left alone.
 */
#include "platform/ui/ContentSizeFitter.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectUtility.h"

namespace Platform {

void ContentSizeFitter::Fit(int axis)
{
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) {
        return;
    }
    ScreenObject *object = gameObject();
    const double size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(object, axis)
                                                 : LayoutUtility::GetPreferredSize(object, axis);
    // The old rectangle is kept for comparison, so that a fit which changes nothing does not mark
    // the object dirty.
    const RectTransform before = object->rect;
    object->rect.SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal
                                                     : RectTransform::Axis::Vertical,
                                           size,
                                           RectUtility::ParentSize(object));
    if (!(before == object->rect)) {
        object->MarkDirty();
    }
}

void ContentSizeFitter::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("horizontalFit"), int(horizontalFit));
    out.insert(QStringLiteral("verticalFit"), int(verticalFit));
}

} // namespace Platform
