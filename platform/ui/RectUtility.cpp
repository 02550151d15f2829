#include "platform/ui/RectUtility.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace Platform {

Canvas *RectUtility::RootCanvasOf(const ScreenObject *object)
{
    Canvas *root = nullptr;
    for (const ScreenObject *o = object; o; o = o->Parent()) {
        if (auto *c = o->GetComponent<Canvas>()) {
            root = c;
        }
    }
    return root;
}

bool RectUtility::IsRootCanvasObject(const ScreenObject *object)
{
    if (!object || !object->GetComponent<Canvas>()) {
        return false;
    }
    for (const ScreenObject *o = object->Parent(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) {
            return false;
        }
    }
    return true;
}

double RectUtility::ScaleFactor(const ScreenObject *object)
{
    const Canvas *root = RootCanvasOf(object);
    return root ? root->ScaleFactor() : 1.0;
}

QSizeF RectUtility::ParentSize(const ScreenObject *object)
{
    if (IsRootCanvasObject(object)) {
        return object->GetComponent<Canvas>()->CanvasSize();
    }
    if (const ScreenObject *parent = object->Parent()) {
        return Size(parent);
    }
    return Screen::size();
}

QSizeF RectUtility::Size(const ScreenObject *object)
{
    return object->rect.SizeIn(ParentSize(object));
}

QRectF RectUtility::Rect(const ScreenObject *object)
{
    return object->rect.LocalRect(ParentSize(object));
}

QTransform RectUtility::LocalToCanvas(const ScreenObject *object)
{
    const QSizeF parentSize = ParentSize(object);
    const RectTransform &r = object->rect;
    const ScreenObject *parent = object->Parent();
    const bool stopsHere = IsRootCanvasObject(object) || !parent;
    // Where the pivot sits in the parent's local space (root: in canvas space).
    QPointF at = r.PivotInParent(parentSize);
    if (!stopsHere) {
        at += Rect(parent).topLeft(); // the parent's bottom-left corner (y up: top() is min y)
    }
    QTransform own = QTransform::fromScale(r.localScale.x(), r.localScale.y())
                     * QTransform::fromTranslate(at.x(), at.y());
    if (IsRootCanvasObject(object)) {
        // A root canvas fills the canvas space and is never scaled.
        const QRectF local = Rect(object);
        return QTransform::fromTranslate(-local.left(), -local.top());
    }
    return stopsHere ? own : own * LocalToCanvas(parent);
}

std::array<QPointF, 4> RectUtility::CanvasCorners(const ScreenObject *object)
{
    const QRectF r = Rect(object);
    const QTransform t = LocalToCanvas(object);
    return {t.map(QPointF(r.left(), r.top())),
            t.map(QPointF(r.left(), r.bottom())),
            t.map(QPointF(r.right(), r.bottom())),
            t.map(QPointF(r.right(), r.top()))};
}

QRectF RectUtility::CanvasRect(const ScreenObject *object)
{
    return LocalToCanvas(object).mapRect(Rect(object));
}

QRectF RectUtility::ScreenRect(const ScreenObject *object)
{
    const double factor = ScaleFactor(object);
    const QRectF r = CanvasRect(object);
    return QRectF(r.topLeft() * factor, r.size() * factor);
}

QPointF RectUtility::CanvasToScreen(const ScreenObject *object, QPointF canvasPoint)
{
    return canvasPoint * ScaleFactor(object);
}

QPointF RectUtility::ScreenToCanvas(const ScreenObject *object, QPointF screenPoint)
{
    return screenPoint / ScaleFactor(object);
}

bool RectUtility::ScreenPointToLocalPointInRectangle(const ScreenObject *object,
                                                     QPointF screenPoint,
                                                     QPointF *local)
{
    bool invertible = false;
    const QTransform inverse = LocalToCanvas(object).inverted(&invertible);
    if (!invertible) {
        return false;
    }
    if (local) {
        *local = inverse.map(ScreenToCanvas(object, screenPoint));
    }
    return true;
}

bool RectUtility::RectangleContainsScreenPoint(const ScreenObject *object, QPointF screenPoint)
{
    QPointF local;
    if (!ScreenPointToLocalPointInRectangle(object, screenPoint, &local)) {
        return false;
    }
    const QRectF r = Rect(object);
    return local.x() >= r.left() && local.x() <= r.right() && local.y() >= r.top()
           && local.y() <= r.bottom();
}

void RectUtility::SetSizeWithCurrentAnchors(ScreenObject *object,
                                            RectTransform::Axis axis,
                                            double size)
{
    object->rect.SetSizeWithCurrentAnchors(axis, size, ParentSize(object));
    object->MarkDirty();
}

void RectUtility::SetSize(ScreenObject *object, QSizeF size)
{
    const QSizeF parent = ParentSize(object);
    object->rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.width(), parent);
    object->rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.height(), parent);
    object->MarkDirty();
}

QTransform RectUtility::LocalToLocal(const ScreenObject *from, const ScreenObject *to)
{
    bool invertible = false;
    const QTransform toInverse = LocalToCanvas(to).inverted(&invertible);
    return LocalToCanvas(from) * (invertible ? toInverse : QTransform());
}

} // namespace Platform
