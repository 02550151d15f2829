#pragma once

#include <QPointF>
#include <QSizeF>

namespace Platform {

class ScreenObject;

// Rectangle of a screen object relative to its parent, y pointing up as in the reference layouts:
// anchor (0, 0) is the parent's bottom-left corner, (1, 1) its top-right.
struct RectTransform
{
    QPointF anchorMin{0.5, 0.5};
    QPointF anchorMax{0.5, 0.5};
    QPointF pivot{0.5, 0.5};          // in [0,1] of the own size; (0.5, 0.5) scales about the centre
    QPointF anchoredPosition{0, 0};   // pivot offset from the anchor reference point
    QSizeF sizeDelta{100, 100};       // size minus the anchors' span
    QPointF localScale{1, 1};
};

} // namespace Platform
