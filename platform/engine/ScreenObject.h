#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/engine/RectTransform.h"

#include <memory>
#include <type_traits>
#include <vector>

#include <QString>
#include <QStringList>

namespace Platform {

enum class IncludeInactive
{
    No,
    Yes
};

// A named node of the scene tree. Its parent (or the engine, for roots) owns it; it owns its
// components. Use Engine::Destroy to remove it: destruction happens at the end of the frame.
class ScreenObject final
{
public:
    ScreenObject(const ScreenObject &) = delete;
    ScreenObject &operator=(const ScreenObject &) = delete;
    ~ScreenObject();

    // Creates an object under `parent`, or a root of the active scene when there is none.
    static ScreenObject *Create(const QString &name, ScreenObject *parent = nullptr);

    [[nodiscard]] const QString &Name() const { return _name; }
    void SetName(const QString &name) { _name = name; }
    // Names from the root down, joined by '/'.
    [[nodiscard]] QString Path() const;

    [[nodiscard]] ScreenObject *Parent() const { return _parent; }
    [[nodiscard]] ScreenObject *Root();
    // Moves this object to the end of `parent`'s children (nullptr: a root of its scene).
    void SetParent(ScreenObject *parent);
    [[nodiscard]] int ChildCount() const { return int(_children.size()); }
    [[nodiscard]] ScreenObject *Child(int index) const;
    [[nodiscard]] const std::vector<std::unique_ptr<ScreenObject>> &Children() const
    {
        return _children;
    }
    [[nodiscard]] int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // A direct child by name, or nullptr.
    [[nodiscard]] ScreenObject *FindChild(const QString &name) const;
    // A descendant by a relative path "A/B/C", or nullptr.
    [[nodiscard]] ScreenObject *Find(const QString &relativePath) const;
    // The first descendant (depth first, this object included) with that name.
    [[nodiscard]] ScreenObject *FindInDescendants(const QString &name);

    [[nodiscard]] bool ActiveSelf() const { return _activeSelf; }
    [[nodiscard]] bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    // Survives scene loads (applies to the root of this object's tree).
    void DontDestroyOnLoad();
    [[nodiscard]] bool SurvivesSceneLoads() const;
    // Destruction has been requested (Engine::Destroy) but not yet carried out.
    [[nodiscard]] bool IsPendingDestroy() const { return _pendingDestroy; }
    [[nodiscard]] bool IsDestroyed() const { return !_token->alive; }

    RectTransform rect;

    template <class T, class... Args> T *AddComponent(Args &&...args)
    {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T *raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    template <class T> [[nodiscard]] T *GetComponent() const
    {
        for (const auto &c : _components) {
            if (auto *t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    [[nodiscard]] T *GetComponentInChildren(IncludeInactive inactive = IncludeInactive::No) const
    {
        if (inactive == IncludeInactive::No && !_activeInHierarchy) {
            return nullptr;
        }
        if (T *own = GetComponent<T>()) {
            return own;
        }
        for (const auto &child : _children) {
            if (T *found = child->GetComponentInChildren<T>(inactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T *> &out,
                                 IncludeInactive inactive = IncludeInactive::No) const
    {
        if (inactive == IncludeInactive::No && !_activeInHierarchy) {
            return;
        }
        for (const auto &c : _components) {
            if (auto *t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) {
                out.push_back(t);
            }
        }
        for (const auto &child : _children) {
            child->GetComponentsInChildren<T>(out, inactive);
        }
    }
    template <class T> [[nodiscard]] T *GetComponentInParent() const
    {
        for (const ScreenObject *o = this; o; o = o->_parent) {
            if (T *t = o->GetComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>> &Components() const
    {
        return _components;
    }

    [[nodiscard]] WeakRef<ScreenObject> Ref() { return WeakRef<ScreenObject>(this, _token); }
    [[nodiscard]] const LifeTokenPtr &Token() const { return _token; }

    // Starts a frame task hosted by this object; it runs at once up to its first wait.
    TaskHandle StartTask(FrameTask task);

    // Raised whenever the rectangle, children order or visibility changed; the presenter uses it.
    void MarkDirty();

private:
    friend class Engine;
    explicit ScreenObject(const QString &name);
    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    void CollectSubtree(std::vector<ScreenObject *> &out);

    QString _name;
    ScreenObject *_parent = nullptr;
    std::vector<std::unique_ptr<ScreenObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    LifeTokenPtr _token = std::make_shared<LifeToken>();
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _dontDestroyOnLoad = false;
    bool _pendingDestroy = false;
    int _sceneHandle = 0; // the scene a root belongs to
};

} // namespace Platform
