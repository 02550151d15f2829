#pragma once

#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <cstddef>
#include <limits>
#include <vector>

#include <QJsonObject>
#include <QString>

namespace Platform {

class ScreenObject;

// Behaviour attached to a screen object. The object owns it; the lifecycle calls come from the
// engine: Awake once the object is first active, OnEnable/OnDisable as it becomes (in)active,
// Start before its first Update, Update once per frame while active and enabled, OnDestroy last.
class Component
{
public:
    Component() = default;
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;
    virtual ~Component();

    [[nodiscard]] ScreenObject *gameObject() const { return _object; }
    [[nodiscard]] bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    [[nodiscard]] bool IsActiveAndEnabled() const;
    [[nodiscard]] bool IsDestroyed() const { return !_token->alive; }

    // Starts a frame task hosted by this component's object; it runs at once up to its first wait.
    TaskHandle StartTask(FrameTask task);

    // A short kind name for diagnostics and the automation dump.
    [[nodiscard]] virtual QString KindName() const;
    // Fields a tester needs (texts, values); the automation dump adds them under the kind.
    virtual void Describe(QJsonObject &out) const { Q_UNUSED(out); }

    template <class T> [[nodiscard]] WeakRef<T> RefAs()
    {
        return WeakRef<T>(static_cast<T *>(this), _token);
    }
    [[nodiscard]] const LifeTokenPtr &Token() const { return _token; }

    // A small number per dynamic type, given on first use; ComponentCast indexes by it.
    [[nodiscard]] int TypeIndex() const
    {
        return _typeIndex >= 0 ? _typeIndex : AssignTypeIndex();
    }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class ScreenObject;
    friend class Engine;

    [[nodiscard]] int AssignTypeIndex() const;

    ScreenObject *_object = nullptr;
    mutable int _typeIndex = -1;
    LifeTokenPtr _token = std::make_shared<LifeToken>();
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false; // OnEnable delivered and not yet matched by OnDisable
};

// dynamic_cast<T *>(component), resolved once per dynamic type: a base (or cross-cast) subobject
// sits at a fixed offset inside an object of a given complete type, so later casts of that type
// are an add. Lookups of components run for every object every frame; dynamic_cast there cost
// a fifth of a frame. Main thread only, like the tree.
template <class T> [[nodiscard]] T *ComponentCast(Component *component)
{
    if (!component) {
        return nullptr;
    }
    constexpr std::ptrdiff_t unresolved = std::numeric_limits<std::ptrdiff_t>::max();
    constexpr std::ptrdiff_t notOne = std::numeric_limits<std::ptrdiff_t>::min();
    static std::vector<std::ptrdiff_t> offsets; // by type index
    const auto index = std::size_t(component->TypeIndex());
    if (index >= offsets.size()) {
        offsets.resize(index + 1, unresolved);
    }
    std::ptrdiff_t &offset = offsets[index];
    if (offset == unresolved) {
        T *t = dynamic_cast<T *>(component);
        offset = t ? reinterpret_cast<const char *>(t) - reinterpret_cast<const char *>(component)
                   : notOne;
    }
    return offset == notOne ? nullptr
                            : reinterpret_cast<T *>(reinterpret_cast<char *>(component) + offset);
}

template <class T> [[nodiscard]] const T *ComponentCast(const Component *component)
{
    return ComponentCast<T>(const_cast<Component *>(component));
}

} // namespace Platform
