#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace Platform {

class ScreenObject;

// Rectangle of a screen object relative to its parent, y pointing up as in the reference layouts:
// anchor (0, 0) is the parent's bottom-left corner, (1, 1) its top-right. The maths below needs
// the parent's size; platform/ui/RectUtility answers the same questions for an object in its tree.
struct RectTransform
{
    enum class Axis
    {
        Horizontal,
        Vertical
    };
    enum class Edge
    {
        Left,
        Right,
        Top,
        Bottom
    };

    QPointF anchorMin{0.5, 0.5};
    QPointF anchorMax{0.5, 0.5};
    QPointF pivot{0.5, 0.5};          // in [0,1] of the own size; (0.5, 0.5) scales about the centre
    QPointF anchoredPosition{0, 0};   // pivot offset from the anchor reference point
    QSizeF sizeDelta{100, 100};       // size minus the anchors' span
    QPointF localScale{1, 1};

    // Own size for a parent of `parentSize`: the anchors' span plus sizeDelta.
    [[nodiscard]] QSizeF SizeIn(QSizeF parentSize) const;
    // Own rectangle with the pivot at the origin (y up), unscaled: what children lay out in.
    [[nodiscard]] QRectF LocalRect(QSizeF parentSize) const;
    // The pivot's position measured from the parent's bottom-left corner.
    [[nodiscard]] QPointF PivotInParent(QSizeF parentSize) const;
    // The rectangle measured from the parent's bottom-left corner, without the own scale.
    [[nodiscard]] QRectF RectInParent(QSizeF parentSize) const;
    // The same with the own scale applied about the pivot.
    [[nodiscard]] QRectF ScaledRectInParent(QSizeF parentSize) const;

    // Lower-left corner offset from the lower-left anchor; upper-right from the upper-right one.
    [[nodiscard]] QPointF offsetMin() const;
    [[nodiscard]] QPointF offsetMax() const;
    // Moves one corner, keeping the other corner where it is.
    void SetOffsetMin(QPointF value);
    void SetOffsetMax(QPointF value);

    // Gives the rectangle `size` along `axis` for this parent, keeping anchors and pivot.
    void SetSizeWithCurrentAnchors(Axis axis, double size, QSizeF parentSize);
    // Anchors to one parent edge, `inset` from it, `size` long across that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, double inset, double size);
    // Anchors at the parent's corners with no offsets: fills the parent.
    void Stretch();

    bool operator==(const RectTransform &other) const = default;
};

} // namespace Platform
