/*
 * Flattens the engine's object tree into a list of graphics in drawing order. Build finds the
 * outermost canvases, Visit walks each one handing transform, alpha and clip down to the children,
 * and the items gather in buckets that are then sorted and joined. Hashes over the finished items
 * tell whether the picture changed. HitTest reads the same list backwards. Items hold plain
 * pointers into the tree, so the list must be built again before use once objects have been
 * destroyed.
 */
#include "platform/ui/DrawList.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask2D.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform {
namespace {

// Folds a value into a running hash. The result depends on the order of the calls, so the same
// values in another sequence give another hash.
void Mix(std::uint64_t &h, std::uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

void MixDouble(std::uint64_t &h, double d)
{
    Mix(h, std::bit_cast<std::uint64_t>(d));
}

// The search stops at the first enabled canvas on each branch, since Visit deals with the canvases
// nested in it. A disabled canvas does not stop it, so an enabled one further down is collected
// instead.
void VisitRoots(ScreenObject *object, std::vector<ScreenObject *> &rootCanvases)
{
    if (!object->ActiveInHierarchy()) {
        return;
    }
    if (auto *canvas = object->GetComponent<Canvas>(); canvas && canvas->enabled()) {
        rootCanvases.push_back(object);
        return;
    }
    for (const auto &child : object->Children()) {
        VisitRoots(child.get(), rootCanvases);
    }
}

} // namespace

void DrawList::Build()
{
    // Everything is emptied before the engine is checked, so without an engine the list is empty
    // rather than left over from the last build.
    _buckets.clear();
    _items.clear();
    _signature = 0;
    _visited = 0;
    if (!Engine::Exists()) {
        return;
    }
    std::vector<ScreenObject *> roots;
    for (ScreenObject *root : Engine::Current().Roots()) {
        VisitRoots(root, roots);
    }
    for (ScreenObject *root : roots) {
        const Canvas *canvas = root->GetComponent<Canvas>();
        _buckets.push_back(Bucket{canvas->sortingOrder, {}});
        const QSizeF size = canvas->CanvasSize();
        Visit(root,
              QTransform(),
              QRectF(QPointF(0, 0), size),
              true,
              1.0,
              std::nullopt,
              canvas->ScaleFactor(),
              _buckets.size() - 1);
    }
    // The sort must be stable: buckets of equal order keep the sequence in which the tree walk
    // made them.
    std::stable_sort(_buckets.begin(), _buckets.end(), [](const Bucket &a, const Bucket &b) {
        return a.order < b.order;
    });
    for (Bucket &bucket : _buckets) {
        for (Item &item : bucket.items) {
            _items.push_back(std::move(item));
        }
    }
    // Hashing comes after sorting, so the signature also changes when items merely swap places.
    // The sorting order itself is not mixed in; it shows only through the sequence.
    for (Item &item : _items) {
        std::uint64_t h = 0;
        Mix(h, item.serial);
        Mix(h, item.graphic->Revision());
        const QTransform &t = item.localToCanvas;
        for (double d : {t.m11(),
                         t.m12(),
                         t.m21(),
                         t.m22(),
                         t.dx(),
                         t.dy(),
                         item.localRect.x(),
                         item.localRect.y(),
                         item.localRect.width(),
                         item.localRect.height(),
                         item.alpha,
                         item.scaleFactor}) {
            MixDouble(h, d);
        }
        if (item.clip) {
            for (double d : {item.clip->x(), item.clip->y(), item.clip->width(), item.clip->height()}) {
                MixDouble(h, d);
            }
        }
        item.state = h;
        Mix(_signature, h);
    }
}

void DrawList::Visit(ScreenObject *object,
                     const QTransform &parentToCanvas,
                     QRectF parentRect,
                     bool isRoot,
                     double alpha,
                     std::optional<QRectF> clip,
                     double scaleFactor,
                     size_t bucket)
{
    if (!object->ActiveInHierarchy() || object->IsPendingDestroy()) {
        return;
    }
    ++_visited;
    const RectTransform &r = object->rect;
    const QSizeF parentSize = parentRect.size();
    QTransform toCanvas;
    QRectF local;
    if (isRoot) {
        local = r.LocalRect(parentSize);
        // Moves the corner of the root's rectangle to the canvas origin: a local rectangle
        // starting at (-540, -960) is shifted by (540, 960). The root's own scale and position
        // play no part.
        toCanvas = QTransform::fromTranslate(-local.left(), -local.top());
    } else {
        local = r.LocalRect(parentSize);
        // The child's local origin is its pivot. With y growing upwards, topLeft is the parent's
        // lower left corner, from which the pivot is placed.
        const QPointF at = parentRect.topLeft() + r.PivotInParent(parentSize);
        // Qt applies the leftmost factor first: scale about the pivot, move into the parent's
        // space, then on to the canvas.
        toCanvas = QTransform::fromScale(r.localScale.x(), r.localScale.y())
                   * QTransform::fromTranslate(at.x(), at.y()) * parentToCanvas;
    }

    // A nested canvas that overrides sorting starts its own bucket.
    if (!isRoot) {
        if (auto *canvas = object->GetComponent<Canvas>();
            canvas && canvas->enabled() && canvas->overrideSorting) {
            // Buckets are passed on by index because this push may reallocate the vector and leave
            // references to its elements dangling. Everything below this object lands in the new
            // bucket unless another canvas overrides again.
            _buckets.push_back(Bucket{canvas->sortingOrder, {}});
            bucket = _buckets.size() - 1;
        }
    }

    // Groups are handled in a pass of their own, so their alpha also reaches graphics that come
    // before them in the component list. A group that ignores its parents replaces the inherited
    // alpha instead of multiplying it.
    for (const auto &c : object->Components()) {
        if (c->IsDestroyed() || !c->enabled()) {
            continue;
        }
        if (auto *group = ComponentCast<CanvasGroup>(c.get())) {
            alpha = group->ignoreParentGroups ? group->alpha() : alpha * group->alpha();
        }
    }
    for (const auto &c : object->Components()) {
        if (c->IsDestroyed() || !c->enabled()) {
            continue;
        }
        if (auto *graphic = ComponentCast<Graphic>(c.get())) {
            _buckets[bucket].items.push_back(Item{object,
                                                  graphic,
                                                  toCanvas,
                                                  local,
                                                  clip,
                                                  alpha,
                                                  scaleFactor,
                                                  _buckets[bucket].order,
                                                  graphic->Serial()});
        }
    }
    // The mask is applied after the object's own graphics were added, so it clips only the
    // children. Masks that do not overlap leave an empty clip, not a missing one, and nothing
    // inside it can be hit.
    if (auto *mask = object->GetComponent<RectMask2D>(); mask && mask->enabled()) {
        const QRectF own = toCanvas.mapRect(local);
        clip = clip ? clip->intersected(own) : own;
    }
    for (size_t i = 0; i < object->Children().size(); ++i) {
        Visit(object->Children()[i].get(),
              toCanvas,
              local,
              false,
              alpha,
              clip,
              scaleFactor,
              bucket);
    }
}

bool DrawList::Hits(const Item &item, QPointF screenPoint)
{
    // The flags are read again from the live objects, since they may have changed after the list
    // was built.
    if (!item.graphic->raycastTarget || !item.graphic->IsActiveAndEnabled()
        || item.object->IsPendingDestroy()) {
        return false;
    }
    // Clips and transforms are in canvas units: at a factor of 2, pixel (300, 600) becomes (150,
    // 300).
    const QPointF canvasPoint = screenPoint / item.scaleFactor;
    if (item.clip && !item.clip->contains(canvasPoint)) {
        return false;
    }
    bool invertible = false;
    const QTransform inverse = item.localToCanvas.inverted(&invertible);
    // An object scaled to zero on an axis has no inverse and cannot be hit.
    if (!invertible) {
        return false;
    }
    const QPointF local = inverse.map(canvasPoint);
    const QRectF &r = item.localRect;
    if (local.x() < r.left() || local.x() > r.right() || local.y() < r.top()
        || local.y() > r.bottom()) {
        return false;
    }
    return CanvasGroup::AllowsRaycasts(item.object) && item.graphic->Raycast(local);
}

const DrawList::Item *DrawList::HitTest(QPointF screenPoint) const
{
    // What is drawn last lies on top, so the search runs from the end. The returned pointer refers
    // into the list and is invalid after the next Build.
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        if (Hits(*it, screenPoint)) {
            return &*it;
        }
    }
    return nullptr;
}

} // namespace Platform
