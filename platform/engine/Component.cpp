/*
 * Implements the part of a component that reacts to being switched on or off, and its type
 * identity. Enabling goes through the current engine, which delivers the lifecycle calls, while
 * tasks are handed to the owning object.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <cxxabi.h>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace Platform {

// References made by RefAs share this token and so learn that the component is gone.
Component::~Component()
{
    _token->alive = false;
}

void Component::SetEnabled(bool enabled)
{
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    // Under an inactive object just the flag changes; the engine reads it when the object becomes
    // active.
    if (!_object || !_object->ActiveInHierarchy() || IsDestroyed()) {
        return;
    }
    Engine &engine = Engine::Current();
    if (enabled) {
        engine.ActivateComponent(this);
    } else {
        engine.DeactivateComponent(this);
    }
    _object->MarkDirty();
}

bool Component::IsActiveAndEnabled() const
{
    return _enabled && _object && _object->ActiveInHierarchy();
}

TaskHandle Component::StartTask(FrameTask task)
{
    return _object->StartTask(std::move(task));
}

int Component::AssignTypeIndex() const
{
    static std::unordered_map<std::type_index, int> indexes;
    // The size is read before the insertion, so types get 0, 1, 2 and so on; a known type keeps
    // its number.
    const auto [it, inserted] = indexes.try_emplace(std::type_index(typeid(*this)),
                                                    int(indexes.size()));
    _typeIndex = it->second;
    return _typeIndex;
}

QString Component::KindName() const
{
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    // Without namespaces: "UI::Example::Login" reads as "Login".
    const int colons = name.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

} // namespace Platform
