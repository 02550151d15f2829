/*
 * Lays out a subtree in four walks: horizontal sizes, horizontal placing, vertical sizes, vertical
 * placing. Sizes climb because a parent's totals can depend on its children's; placing descends
 * because a child is placed inside a rectangle that must already be set. A walk stops at an
 * inactive object or one pending destruction, leaving out everything below it.
 */
#include "platform/ui/LayoutRebuilder.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/ILayoutElement.h"

#include <vector>

namespace Platform {
namespace {

template <class T> void EnabledComponents(ScreenObject *object, std::vector<T *> &out)
{
    out.clear();
    for (const auto &c : object->Components()) {
        if (!c->IsDestroyed() && c->enabled()) {
            if (auto *t = ComponentCast<T>(c.get())) {
                out.push_back(t);
            }
        }
    }
}

LayoutRebuilder::Work s_work;

void Calculate(ScreenObject *object, int axis)
{
    if (!object->ActiveInHierarchy() || object->IsPendingDestroy()) {
        return;
    }
    // Calculate meets each object once per axis, so counting on one axis avoids doubling the
    // figure.
    if (axis == 0) {
        ++s_work.objectsLaidOut;
    }
    for (const auto &child : object->Children()) {
        Calculate(child.get(), axis);
    }
    std::vector<ILayoutElement *> elements;
    EnabledComponents(object, elements);
    for (ILayoutElement *e : elements) {
        if (axis == 0) {
            e->CalculateLayoutInputHorizontal();
        } else {
            e->CalculateLayoutInputVertical();
        }
    }
}

void Control(ScreenObject *object, int axis)
{
    if (!object->ActiveInHierarchy() || object->IsPendingDestroy()) {
        return;
    }
    std::vector<ILayoutController *> controllers;
    EnabledComponents(object, controllers);
    // Own size first, so that a group places its children inside the fitted rectangle.
    for (int pass = 0; pass < 2; ++pass) {
        for (ILayoutController *c : controllers) {
            // Self controllers match on pass 0 and the others on pass 1, so each controller runs
            // once per axis.
            if (c->IsSelfController() == (pass == 0)) {
                if (axis == 0) {
                    c->SetLayoutHorizontal();
                } else {
                    c->SetLayoutVertical();
                }
            }
        }
    }
    // The index and the size reread on each turn keep the loop valid if the child list grows
    // during the walk, which could leave iterators dangling.
    for (size_t i = 0; i < object->Children().size(); ++i) {
        Control(object->Children()[i].get(), axis);
    }
}

} // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(ScreenObject *root)
{
    if (!root || root->IsDestroyed()) {
        return;
    }
    ++s_work.rebuilds;
    Calculate(root, 0);
    Control(root, 0);
    Calculate(root, 1);
    Control(root, 1);
}

LayoutRebuilder::Work LayoutRebuilder::Done()
{
    return s_work;
}

} // namespace Platform
