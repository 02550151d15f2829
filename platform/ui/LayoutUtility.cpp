/*
 * Answers what minimum, preferred or flexible size an object has along an axis, and whether layout
 * should skip it. The three size queries share one search over the object's enabled layout
 * elements and differ in the getter they pass; an object with no usable value gets 0.
 */
#include "platform/ui/LayoutUtility.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/LayoutElement.h"

#include <algorithm>
#include <functional>

namespace Platform {
namespace {

// The highest priority that offers a value wins, and equal priorities yield the larger value.
// Offers of 80 and 120 at priority 0 give 120; adding 50 at priority 1 gives 50, though it is
// smaller.
double Property(const ScreenObject *object,
                const std::function<double(const ILayoutElement &)> &get,
                double fallback)
{
    int best = -1000000;
    double result = fallback;
    bool found = false;
    for (const auto &c : object->Components()) {
        if (c->IsDestroyed() || !c->enabled()) {
            continue;
        }
        auto *element = ComponentCast<const ILayoutElement>(c.get());
        if (!element) {
            continue;
        }
        const double value = get(*element);
        // A negative value means unset. It must be dropped before priorities are compared, or a
        // LayoutElement left at -1 would hide a label's real size.
        if (value < 0) {
            continue;
        }
        const int priority = element->layoutPriority();
        // The first value found replaces the fallback whatever its priority.
        if (!found || priority > best) {
            best = priority;
            result = value;
            found = true;
        } else if (priority == best && value > result) {
            result = value;
        }
    }
    return result;
}

} // namespace

double LayoutUtility::GetMinSize(const ScreenObject *object, int axis)
{
    return axis == 0 ? Property(
               object,
               [](const ILayoutElement &e) { return e.minWidth(); },
               0)
                     : Property(
                         object,
                         [](const ILayoutElement &e) { return e.minHeight(); },
                         0);
}

double LayoutUtility::GetPreferredSize(const ScreenObject *object, int axis)
{
    const double preferred = axis == 0
                                 ? Property(
                                     object,
                                     [](const ILayoutElement &e) { return e.preferredWidth(); },
                                     0)
                                 : Property(
                                     object,
                                     [](const ILayoutElement &e) { return e.preferredHeight(); },
                                     0);
    // Preferred never falls below the minimum: a minimum of 50 with a preferred size of 30 gives
    // 50.
    return std::max(GetMinSize(object, axis), preferred);
}

double LayoutUtility::GetFlexibleSize(const ScreenObject *object, int axis)
{
    return axis == 0 ? Property(
               object,
               [](const ILayoutElement &e) { return e.flexibleWidth(); },
               0)
                     : Property(
                         object,
                         [](const ILayoutElement &e) { return e.flexibleHeight(); },
                         0);
}

bool LayoutUtility::IgnoresLayout(const ScreenObject *object)
{
    if (!object->ActiveInHierarchy() || object->IsPendingDestroy()) {
        return true;
    }
    const auto *element = object->GetComponent<LayoutElement>();
    // Disabling the LayoutElement brings its object back into the layout, even with ignoreLayout
    // still set.
    return element && element->enabled() && element->ignoreLayout;
}

} // namespace Platform
