#pragma once

#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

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

    ScreenObject *_object = nullptr;
    LifeTokenPtr _token = std::make_shared<LifeToken>();
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false; // OnEnable delivered and not yet matched by OnDisable
};

} // namespace Platform
