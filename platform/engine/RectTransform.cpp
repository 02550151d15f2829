/*
 * Turns anchors, pivot, offset and size delta into rectangles for a given parent size, and back
 * again. Size comes first, then the rectangle around the pivot, then the pivot's place in the
 * parent; the parent-space rectangles combine these. Nothing is cached, so results follow the
 * fields and the size passed in. The setters rewrite the fields so that the same formulas yield
 * the requested edges.
 */
#include "platform/engine/RectTransform.h"

namespace Platform {
namespace {

double &At(QPointF &p, RectTransform::Axis axis)
{
    return axis == RectTransform::Axis::Horizontal ? p.rx() : p.ry();
}

double &At(QSizeF &s, RectTransform::Axis axis)
{
    return axis == RectTransform::Axis::Horizontal ? s.rwidth() : s.rheight();
}

} // namespace

QSizeF RectTransform::SizeIn(QSizeF parentSize) const
{
    // For a parent 400 wide, anchors 0.25 and 0.75 and a delta of 20 give 400 * 0.5 + 20 = 220.
    // With equal anchors the delta is the size itself.
    return QSizeF(parentSize.width() * (anchorMax.x() - anchorMin.x()) + sizeDelta.width(),
                  parentSize.height() * (anchorMax.y() - anchorMin.y()) + sizeDelta.height());
}

QRectF RectTransform::LocalRect(QSizeF parentSize) const
{
    const QSizeF size = SizeIn(parentSize);
    return QRectF(-pivot.x() * size.width(), -pivot.y() * size.height(), size.width(), size.height());
}

QPointF RectTransform::PivotInParent(QSizeF parentSize) const
{
    const QPointF lo(anchorMin.x() * parentSize.width(), anchorMin.y() * parentSize.height());
    const QPointF hi(anchorMax.x() * parentSize.width(), anchorMax.y() * parentSize.height());
    // The reference point sits inside the anchor rectangle where the pivot sits inside the rect.
    const QPointF reference(lo.x() + (hi.x() - lo.x()) * pivot.x(),
                            lo.y() + (hi.y() - lo.y()) * pivot.y());
    // With the same anchors, pivot 0.5 and an anchored position of 10, the reference is 100 + 200
    // * 0.5 = 200 and the pivot lands at 210.
    return reference + anchoredPosition;
}

QRectF RectTransform::RectInParent(QSizeF parentSize) const
{
    return LocalRect(parentSize).translated(PivotInParent(parentSize));
}

QRectF RectTransform::ScaledRectInParent(QSizeF parentSize) const
{
    const QRectF local = LocalRect(parentSize);
    const QPointF at = PivotInParent(parentSize);
    const QPointF a(at.x() + local.left() * localScale.x(), at.y() + local.top() * localScale.y());
    const QPointF b(at.x() + local.right() * localScale.x(),
                    at.y() + local.bottom() * localScale.y());
    // A negative scale swaps the two corners; normalizing keeps width and height positive.
    return QRectF(a, b).normalized();
}

QPointF RectTransform::offsetMin() const
{
    return QPointF(anchoredPosition.x() - sizeDelta.width() * pivot.x(),
                   anchoredPosition.y() - sizeDelta.height() * pivot.y());
}

QPointF RectTransform::offsetMax() const
{
    return QPointF(anchoredPosition.x() + sizeDelta.width() * (1 - pivot.x()),
                   anchoredPosition.y() + sizeDelta.height() * (1 - pivot.y()));
}

void RectTransform::SetOffsetMin(QPointF value)
{
    // Position 10, delta 20 and pivot 0.5 give offsets 0 and 20. Setting the minimum to 4 makes
    // the delta 16 and the position 12, so the maximum stays 12 + 8 = 20.
    const QPointF shift = value - offsetMin();
    sizeDelta -= QSizeF(shift.x(), shift.y());
    anchoredPosition += QPointF(shift.x() * (1 - pivot.x()), shift.y() * (1 - pivot.y()));
}

void RectTransform::SetOffsetMax(QPointF value)
{
    const QPointF shift = value - offsetMax();
    sizeDelta += QSizeF(shift.x(), shift.y());
    anchoredPosition += QPointF(shift.x() * pivot.x(), shift.y() * pivot.y());
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, double size, QSizeF parentSize)
{
    // Inverse of SizeIn. With anchors apart, the size holds only until the parent's size changes.
    At(sizeDelta, axis) = size - At(parentSize, axis) * (At(anchorMax, axis) - At(anchorMin, axis));
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, double inset, double size)
{
    const Axis axis = (edge == Edge::Top || edge == Edge::Bottom) ? Axis::Vertical
                                                                  : Axis::Horizontal;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const double anchor = fromEnd ? 1 : 0;
    At(anchorMin, axis) = anchor;
    At(anchorMax, axis) = anchor;
    At(sizeDelta, axis) = size;
    const double p = At(pivot, axis);
    // Right edge, inset 10, size 100, pivot 0.5: the pivot goes to -60, so the far side ends at
    // -60 + 50 = -10.
    At(anchoredPosition, axis) = fromEnd ? -inset - size * (1 - p) : inset + size * p;
}

// Pivot and scale are kept. A zero position fits whatever the pivot is, because the reference
// point moves with it.
void RectTransform::Stretch()
{
    anchorMin = QPointF(0, 0);
    anchorMax = QPointF(1, 1);
    sizeDelta = QSizeF(0, 0);
    anchoredPosition = QPointF(0, 0);
}

} // namespace Platform
