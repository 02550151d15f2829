/*
 * Ties a tree of UI objects to the screen. While enabled, a canvas keeps a LateUpdate hook that,
 * if it is a root at that moment, fits it to the screen and then lays out its tree;
 * ForceUpdateCanvases does the same on demand. Scale and size are answered by the topmost canvas,
 * the sorting order by the nearest one that decides it.
 */
#include "platform/ui/Canvas.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/Screen.h"

#include <vector>

namespace Platform {

// A disabled canvas above still counts, since only the component's presence is tested.
bool Canvas::isRootCanvas() const
{
    for (ScreenObject *o = gameObject()->Parent(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) {
            return false;
        }
    }
    return true;
}

Canvas *Canvas::rootCanvas()
{
    // The walk goes on to the top, so the last canvas found is the outermost one.
    Canvas *root = this;
    for (ScreenObject *o = gameObject()->Parent(); o; o = o->Parent()) {
        if (auto *c = o->GetComponent<Canvas>()) {
            root = c;
        }
    }
    return root;
}

double Canvas::ScaleFactor() const
{
    const Canvas *root = const_cast<Canvas *>(this)->rootCanvas();
    if (auto *scaler = root->gameObject()->GetComponent<CanvasScaler>();
        scaler && scaler->enabled()) {
        return scaler->ScaleFactorFor(Screen::size());
    }
    // A zero or negative factor falls back to 1, which keeps CanvasSize from dividing by zero.
    return root->scaleFactor > 0 ? root->scaleFactor : 1;
}

int Canvas::EffectiveSortingOrder() const
{
    if (overrideSorting || isRootCanvas()) {
        return sortingOrder;
    }
    // The nearest canvas above answers for itself in turn, so the recursion ends at the first one
    // that overrides sorting or is the root.
    for (ScreenObject *o = gameObject()->Parent(); o; o = o->Parent()) {
        if (auto *c = o->GetComponent<Canvas>()) {
            return c->EffectiveSortingOrder();
        }
    }
    return sortingOrder;
}

QSizeF Canvas::CanvasSize() const
{
    const double factor = ScaleFactor();
    return QSizeF(Screen::width() / factor, Screen::height() / factor);
}

void Canvas::FitToScreen()
{
    if (!isRootCanvas()) {
        return;
    }
    RectTransform &rect = gameObject()->rect;
    RectTransform fitted = rect;
    fitted.Stretch();
    fitted.pivot = QPointF(0.5, 0.5);
    fitted.localScale = QPointF(1, 1);
    // The change is made on a copy and compared, so the object is not marked dirty every frame
    // when nothing moved.
    if (!(fitted == rect)) {
        rect = fitted;
        gameObject()->MarkDirty();
    }
}

void Canvas::ForceUpdateCanvases()
{
    if (!Engine::Exists()) {
        return;
    }
    std::vector<Canvas *> canvases;
    for (ScreenObject *root : Engine::Current().Roots()) {
        root->GetComponentsInChildren<Canvas>(canvases);
    }
    for (Canvas *canvas : canvases) {
        if (canvas->IsActiveAndEnabled() && canvas->isRootCanvas()) {
            canvas->FitToScreen();
            LayoutRebuilder::ForceRebuildLayoutImmediate(canvas->gameObject());
        }
    }
}

void Canvas::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("sortingOrder"), EffectiveSortingOrder());
    out.insert(QStringLiteral("scaleFactor"), ScaleFactor());
}

void Canvas::OnEnable()
{
    FitToScreen();
    // Layout runs after the frame tasks so that what they changed is placed before painting.
    _hook = Engine::Current().AddPhaseHook(FramePhase::LateUpdate, [ref = RefAs<Canvas>()] {
        // The hook holds a weak reference and asks again each frame whether this is a root,
        // because the canvas may have been destroyed or moved under another one.
        if (Canvas *self = ref.Get(); self && self->isRootCanvas()) {
            self->FitToScreen();
            LayoutRebuilder::ForceRebuildLayoutImmediate(self->gameObject());
        }
    });
}

void Canvas::OnDisable()
{
    if (_hook && Engine::Exists()) {
        Engine::Current().RemovePhaseHook(_hook);
    }
    _hook = 0;
}

} // namespace Platform
