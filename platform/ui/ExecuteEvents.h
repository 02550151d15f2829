#pragma once

#include "platform/engine/ScreenObject.h"

#include <functional>
#include <vector>

namespace Platform {

// Delivers an event to the components of an object that implement a handler interface.
class ExecuteEvents final
{
public:
    ExecuteEvents() = delete;

    // Whether the object has an active, enabled component implementing Handler.
    template <class Handler> [[nodiscard]] static bool CanHandle(const ScreenObject *object)
    {
        if (!object || !object->ActiveInHierarchy() || object->IsPendingDestroy()) {
            return false;
        }
        for (const auto &c : object->Components()) {
            if (!c->IsDestroyed() && c->enabled() && ComponentCast<Handler>(c.get())) {
                return true;
            }
        }
        return false;
    }

    // The object or its nearest ancestor that handles the event, or nullptr.
    template <class Handler>
    [[nodiscard]] static ScreenObject *GetEventHandler(ScreenObject *object)
    {
        for (ScreenObject *o = object; o; o = o->Parent()) {
            if (CanHandle<Handler>(o)) {
                return o;
            }
        }
        return nullptr;
    }

    // Calls `call` on each handler on the object; true when there was one.
    template <class Handler>
    static bool Execute(ScreenObject *object, const std::function<void(Handler &)> &call)
    {
        if (!CanHandle<Handler>(object)) {
            return false;
        }
        // Collect first: a handler may add or remove components.
        std::vector<WeakRef<Component>> targets;
        for (const auto &c : object->Components()) {
            if (!c->IsDestroyed() && c->enabled() && ComponentCast<Handler>(c.get())) {
                targets.push_back(c->RefAs<Component>());
            }
        }
        for (const auto &ref : targets) {
            if (Component *c = ref.Get(); c && c->enabled()) {
                call(*ComponentCast<Handler>(c));
            }
        }
        return true;
    }

    // Executes on the nearest object from `object` upwards that handles it; returns that object.
    template <class Handler>
    static ScreenObject *ExecuteHierarchy(ScreenObject *object,
                                          const std::function<void(Handler &)> &call)
    {
        ScreenObject *target = GetEventHandler<Handler>(object);
        if (target) {
            Execute<Handler>(target, call);
        }
        return target;
    }
};

} // namespace Platform
