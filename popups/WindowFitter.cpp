/*
 * Sizes and places a window within its parent, one axis per layout call. The first call records
 * the designed size and position for both axes; later calls start from that record, so a window
 * squeezed by a small parent regains its size and place when the parent grows.
 */
#include "popups/WindowFitter.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectUtility.h"

#include <algorithm>

#include <QJsonObject>

namespace {

double Along(QSizeF size, int axis)
{
    return axis == 0 ? size.width() : size.height();
}

double Along(QPointF point, int axis)
{
    return axis == 0 ? point.x() : point.y();
}

} // namespace

QSizeF WindowFitter::Room(QSizeF parentSize) const
{
    return QSizeF(std::max(0.0, parentSize.width() - 2 * margin),
                  std::max(0.0, parentSize.height() - 2 * margin));
}

void WindowFitter::Fit(int axis)
{
    Platform::ScreenObject *object = gameObject();
    Platform::RectTransform &r = object->rect;
    // The template's size and place, as they stand at the first layout.
    if (!_designKnown) {
        _designSize = r.sizeDelta;
        _designPosition = r.anchoredPosition;
        _designKnown = true;
    }
    const double anchor = Along(r.anchorMin, axis);
    // Anchors apart mean the window stretches with its parent on this axis, so it is left alone.
    if (anchor != Along(r.anchorMax, axis)) {
        return;
    }
    const QSizeF parent = Platform::RectUtility::ParentSize(object);
    const double room = Along(Room(parent), axis);
    double wanted = Along(r.sizeDelta, axis);
    // The width comes from the design in all three modes; the height mode matters on the vertical
    // axis only.
    if (axis == 0 || height == Height::Design) {
        wanted = Along(_designSize, axis);
    } else if (height == Height::Preferred) {
        wanted = Platform::LayoutUtility::GetPreferredSize(object, axis);
    }
    const double size = std::min(wanted, room);
    const Platform::RectTransform before = r;
    if (size != Along(r.sizeDelta, axis)) {
        r.SetSizeWithCurrentAnchors(axis == 0 ? Platform::RectTransform::Axis::Horizontal
                                              : Platform::RectTransform::Axis::Vertical,
                                    size,
                                    parent);
    }
    // The lower edge measured from the parent's lower edge is anchor x parent + position -
    // pivot x size; it must stay within [margin, parent - margin - size].
    const double extent = Along(parent, axis);
    const double pivot = Along(r.pivot, axis);
    // With parent 1000, size 400, margin 16 and anchor and pivot at 0.5, low is 16 - 500 + 200 =
    // -284 and high is 284, so a designed position of 350 becomes 284. If the range is empty, low
    // wins.
    const double low = margin - anchor * extent + pivot * size;
    const double high = extent - margin - size - anchor * extent + pivot * size;
    const double position = std::clamp(Along(_designPosition, axis), low, std::max(low, high));
    if (axis == 0) {
        r.anchoredPosition.setX(position);
    } else {
        r.anchoredPosition.setY(position);
    }
    // Marking only real changes keeps an unchanged layout from asking for another one.
    if (!(before == r)) {
        object->MarkDirty();
    }
}

void WindowFitter::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("margin"), margin);
    out.insert(QStringLiteral("height"), int(height));
}
