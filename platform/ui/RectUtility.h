#pragma once

#include "platform/engine/RectTransform.h"

#include <array>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace Platform {

class Canvas;
class ScreenObject;

// Rectangle maths for an object in its tree. Canvas space: canvas units, origin at the root
// canvas's bottom-left corner, y up. Screen space: pixels, origin at the screen's bottom-left
// corner, y up; a canvas unit is ScaleFactor pixels. An object's local space has its pivot at the
// origin, unscaled, y up.
class RectUtility final
{
public:
    RectUtility() = delete;

    // The root canvas above `object` (or on it), or nullptr.
    [[nodiscard]] static Canvas *RootCanvasOf(const ScreenObject *object);
    // Whether `object` carries a canvas with no canvas above it.
    [[nodiscard]] static bool IsRootCanvasObject(const ScreenObject *object);
    // Pixels per canvas unit for `object`'s canvas (1 outside any canvas).
    [[nodiscard]] static double ScaleFactor(const ScreenObject *object);

    // The size `object`'s anchors refer to: its parent's size (a root canvas: the screen in
    // canvas units; an object outside any canvas without parent: the screen).
    [[nodiscard]] static QSizeF ParentSize(const ScreenObject *object);
    [[nodiscard]] static QSizeF Size(const ScreenObject *object);
    // Own rectangle in local space.
    [[nodiscard]] static QRectF Rect(const ScreenObject *object);

    // Maps local space to canvas space (scales of the object and its parents included).
    [[nodiscard]] static QTransform LocalToCanvas(const ScreenObject *object);
    // The four corners in canvas space: bottom-left, top-left, top-right, bottom-right.
    [[nodiscard]] static std::array<QPointF, 4> CanvasCorners(const ScreenObject *object);
    // The bounding box of the corners in canvas space.
    [[nodiscard]] static QRectF CanvasRect(const ScreenObject *object);
    // The bounding box of the corners in screen space.
    [[nodiscard]] static QRectF ScreenRect(const ScreenObject *object);

    [[nodiscard]] static QPointF CanvasToScreen(const ScreenObject *object, QPointF canvasPoint);
    [[nodiscard]] static QPointF ScreenToCanvas(const ScreenObject *object, QPointF screenPoint);
    // The screen point in `object`'s local space; false when the mapping is degenerate (scale 0).
    [[nodiscard]] static bool ScreenPointToLocalPointInRectangle(const ScreenObject *object,
                                                                 QPointF screenPoint,
                                                                 QPointF *local);
    [[nodiscard]] static bool RectangleContainsScreenPoint(const ScreenObject *object,
                                                           QPointF screenPoint);
    // Gives `object` `size` along `axis` for its current parent, keeping anchors and pivot.
    static void
    SetSizeWithCurrentAnchors(ScreenObject *object, RectTransform::Axis axis, double size);
    // Both axes at once.
    static void SetSize(ScreenObject *object, QSizeF size);
    // The transform from `from`'s local space to `to`'s local space.
    [[nodiscard]] static QTransform LocalToLocal(const ScreenObject *from, const ScreenObject *to);
};

} // namespace Platform
