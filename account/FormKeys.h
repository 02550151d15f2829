#pragma once

#include "platform/engine/LifeToken.h"

#include <functional>
#include <vector>

namespace Platform {
class Component;
class InputField;
} // namespace Platform

// Enter in a form's fields, as on any log-in page: in a field whose next field is still empty
// it moves there; otherwise (the last field, or the rest filled in) it submits the form.
class FormKeys final
{
public:
    FormKeys() = delete;

    // `fields` in order; `submit` runs the form's main button action. Both live as long as the
    // fields' listeners, which end with the screen (`host`, which also hosts the focus move).
    static void Bind(Platform::Component &host,
                     const std::vector<Platform::WeakRef<Platform::InputField>> &fields,
                     std::function<void()> submit);
};
