#include "platform/ui/RectUtility.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

#include <QVarLengthArray>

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

namespace {

// Where an object sits, computed once from the top of its tree down: the rectangles of a tree
// depend only on the objects above, so one walk up and one walk down answer every question
// (a walk per level, each looking for canvases up to the root, made rectangles quadratic).
struct Placement
{
    QSizeF parentSize;  // what the anchors refer to
    QRectF local;       // own rectangle in local space
    QTransform toCanvas; // local space to canvas space; only when asked for
};

Placement Place(const ScreenObject *object, bool withTransform)
{
    // The chain from `object` up to the root; the topmost canvas on it is the root canvas,
    // where sizes and transforms start. Without one the root starts from the screen.
    QVarLengthArray<const ScreenObject *, 32> chain;
    qsizetype top = -1;
    for (const ScreenObject *o = object; o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) {
            top = chain.size();
        }
        chain.append(o);
    }
    Placement p;
    qsizetype i = top >= 0 ? top : chain.size() - 1;
    if (top >= 0) {
        p.parentSize = chain[i]->GetComponent<Canvas>()->CanvasSize();
    } else {
        p.parentSize = Screen::size();
    }
    p.local = chain[i]->rect.LocalRect(p.parentSize);
    if (withTransform) {
        const RectTransform &r = chain[i]->rect;
        if (top >= 0) {
            // A root canvas fills the canvas space and is never scaled.
            p.toCanvas = QTransform::fromTranslate(-p.local.left(), -p.local.top());
        } else {
            const QPointF at = r.PivotInParent(p.parentSize);
            p.toCanvas = QTransform::fromScale(r.localScale.x(), r.localScale.y())
                         * QTransform::fromTranslate(at.x(), at.y());
        }
    }
    while (i > 0) {
        --i;
        const RectTransform &r = chain[i]->rect;
        const QSizeF parentSize = p.local.size();
        if (withTransform) {
            // The pivot in the parent's local space: from its bottom-left corner (y up).
            const QPointF at = p.local.topLeft() + r.PivotInParent(parentSize);
            p.toCanvas = QTransform::fromScale(r.localScale.x(), r.localScale.y())
                         * QTransform::fromTranslate(at.x(), at.y()) * p.toCanvas;
        }
        p.parentSize = parentSize;
        p.local = r.LocalRect(parentSize);
    }
    return p;
}

} // namespace

QSizeF RectUtility::ParentSize(const ScreenObject *object)
{
    return Place(object, false).parentSize;
}

QSizeF RectUtility::Size(const ScreenObject *object)
{
    return Place(object, false).local.size();
}

QRectF RectUtility::Rect(const ScreenObject *object)
{
    return Place(object, false).local;
}

QTransform RectUtility::LocalToCanvas(const ScreenObject *object)
{
    return Place(object, true).toCanvas;
}

std::array<QPointF, 4> RectUtility::CanvasCorners(const ScreenObject *object)
{
    const Placement p = Place(object, true);
    const QRectF &r = p.local;
    const QTransform &t = p.toCanvas;
    return {t.map(QPointF(r.left(), r.top())),
            t.map(QPointF(r.left(), r.bottom())),
            t.map(QPointF(r.right(), r.bottom())),
            t.map(QPointF(r.right(), r.top()))};
}

QRectF RectUtility::CanvasRect(const ScreenObject *object)
{
    const Placement p = Place(object, true);
    return p.toCanvas.mapRect(p.local);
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
