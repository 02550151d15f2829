/*
 * Keeps the scene tree: ownership runs down through child lists, with the engine holding the
 * roots, while plain parent pointers lead back up. Moving or reordering a node takes its owning
 * pointer out of one list and puts it into another, so the object's address stays the same. An
 * object's effective active state combines its own flag with its parent's and is pushed down the
 * subtree, with the engine notified at each change. Tree and activity changes end by marking the
 * engine dirty.
 */
#include "platform/engine/ScreenObject.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <algorithm>

namespace Platform {

ScreenObject::ScreenObject(const QString &name) : _name(name) {}

ScreenObject::~ScreenObject()
{
    // Cleared first, so that anything checking the token during the teardown below already sees
    // this object as destroyed.
    _token->alive = false;
    // Children first, then own components, so that no component outlives its object's tree.
    _children.clear();
    _components.clear();
}

ScreenObject *ScreenObject::Create(const QString &name, ScreenObject *parent)
{
    std::unique_ptr<ScreenObject> object(new ScreenObject(name));
    if (!parent) {
        return Engine::Current().AddRoot(std::move(object));
    }
    object->_parent = parent;
    // A new object's own flag is true, so its effective state equals the parent's. It has no
    // components yet, so no notification is needed.
    object->_activeInHierarchy = parent->_activeInHierarchy;
    parent->_children.push_back(std::move(object));
    parent->MarkDirty();
    return parent->_children.back().get();
}

// The result starts with the root's own name, whereas Find starts below the object it is called
// on: "A/B/C" is reached from root A as "B/C".
QString ScreenObject::Path() const
{
    QStringList parts;
    for (const ScreenObject *o = this; o; o = o->_parent) {
        parts.prepend(o->_name);
    }
    return parts.join(QLatin1Char('/'));
}

ScreenObject *ScreenObject::Root()
{
    ScreenObject *o = this;
    while (o->_parent) {
        o = o->_parent;
    }
    return o;
}

void ScreenObject::SetParent(ScreenObject *parent)
{
    if (parent == _parent) {
        SetAsLastSibling();
        return;
    }
    // Walks from the new parent to its root, which also catches an object being its own parent. It
    // must run before detaching: a cycle would cut the subtree off from the engine and make upward
    // walks endless.
    for (ScreenObject *p = parent; p; p = p->_parent) {
        if (p == this) {
            Log::Error(QStringLiteral("SetParent: %1 cannot become a child of its own descendant")
                           .arg(_name));
            return;
        }
    }
    Engine &engine = Engine::Current();
    // Owns this object while it is in neither list; erasing its slot without moving the pointer
    // out would delete it.
    std::unique_ptr<ScreenObject> self;
    if (_parent) {
        auto &siblings = _parent->_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto &c) {
            return c.get() == this;
        });
        self = std::move(*it);
        siblings.erase(it);
        _parent->MarkDirty();
    } else {
        self = engine.DetachRoot(this);
    }
    const bool wasActive = _activeInHierarchy;
    if (parent) {
        _parent = parent;
        parent->_children.push_back(std::move(self));
        // Runs once the object is in its new place, so lifecycle calls see the new parent. Nothing
        // is notified if the effective state stays the same.
        UpdateActiveInHierarchy(parent->_activeInHierarchy);
    } else {
        engine.AddRoot(std::move(self));
        UpdateActiveInHierarchy(true);
    }
    Q_UNUSED(wasActive);
    MarkDirty();
}

ScreenObject *ScreenObject::Child(int index) const
{
    if (index < 0 || index >= int(_children.size())) {
        return nullptr;
    }
    return _children[size_t(index)].get();
}

int ScreenObject::SiblingIndex() const
{
    if (!_parent) {
        const auto roots = Engine::Current().Roots();
        auto it = std::find(roots.begin(), roots.end(), this);
        return it == roots.end() ? 0 : int(it - roots.begin());
    }
    const auto &siblings = _parent->_children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return int(i);
        }
    }
    return 0;
}

void ScreenObject::SetSiblingIndex(int index)
{
    // Roots are ordered in the engine's own list, so the same steps serve both cases.
    std::vector<std::unique_ptr<ScreenObject>> *siblings
        = _parent ? &_parent->_children : &Engine::Current()._roots;
    auto it = std::find_if(siblings->begin(), siblings->end(), [this](const auto &c) {
        return c.get() == this;
    });
    if (it == siblings->end()) {
        return;
    }
    auto self = std::move(*it);
    siblings->erase(it);
    // The index counts positions after removal: in A, B, C, moving A to 1 gives B, A, C, and
    // moving it to 9 is clamped to 2, the end.
    index = std::clamp(index, 0, int(siblings->size()));
    siblings->insert(siblings->begin() + index, std::move(self));
    MarkDirty();
}

void ScreenObject::SetAsLastSibling()
{
    const int count = _parent ? _parent->ChildCount() : int(Engine::Current()._roots.size());
    SetSiblingIndex(count - 1);
}

ScreenObject *ScreenObject::FindChild(const QString &name) const
{
    for (const auto &c : _children) {
        // Objects awaiting destruction are passed over, so a replacement of the same name can be
        // found in the same frame. Among duplicates the first sibling wins.
        if (c->_name == name && !c->_pendingDestroy) {
            return c.get();
        }
    }
    return nullptr;
}

ScreenObject *ScreenObject::Find(const QString &relativePath) const
{
    const ScreenObject *o = this;
    // Empty parts are dropped, so "/A//B" equals "A/B" and an empty path yields this object. The
    // search does not go back to try a second sibling of the same name.
    for (const QString &part : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        o = o->FindChild(part);
        if (!o) {
            return nullptr;
        }
    }
    return const_cast<ScreenObject *>(o);
}

ScreenObject *ScreenObject::FindInDescendants(const QString &name)
{
    if (_name == name && !_pendingDestroy) {
        return this;
    }
    for (const auto &c : _children) {
        if (ScreenObject *found = c->FindInDescendants(name)) {
            return found;
        }
    }
    return nullptr;
}

void ScreenObject::SetActive(bool active)
{
    if (_activeSelf == active) {
        return;
    }
    _activeSelf = active;
    // A root counts as having an active parent. Under an inactive parent only the own flag
    // changes, and it takes effect when the parent is activated.
    UpdateActiveInHierarchy(_parent ? _parent->_activeInHierarchy : true);
    MarkDirty();
}

void ScreenObject::UpdateActiveInHierarchy(bool parentActive)
{
    const bool now = parentActive && _activeSelf;
    // Children depend on this object only through this flag, so if it is unchanged the whole
    // subtree can be skipped.
    if (now == _activeInHierarchy) {
        return;
    }
    // Set before notifying, so that lifecycle calls read the new state. Parents are notified
    // before their children, both on activation and on deactivation.
    _activeInHierarchy = now;
    Engine &engine = Engine::Current();
    if (now) {
        engine.NotifyHierarchyActivated(this);
    } else {
        engine.NotifyHierarchyDeactivated(this);
    }
    // Index loop: a lifecycle call may add children.
    for (size_t i = 0; i < _children.size(); ++i) {
        _children[i]->UpdateActiveInHierarchy(now);
    }
}

void ScreenObject::DontDestroyOnLoad()
{
    // The flag is kept on the root alone. An object later moved to another tree follows that
    // tree's root instead.
    Root()->_dontDestroyOnLoad = true;
}

bool ScreenObject::SurvivesSceneLoads() const
{
    const ScreenObject *o = this;
    while (o->_parent) {
        o = o->_parent;
    }
    return o->_dontDestroyOnLoad;
}

void ScreenObject::Attach(std::unique_ptr<Component> component)
{
    // The owner is set and the component stored before registration, so the engine receives one
    // that is already attached.
    component->_object = this;
    Component *raw = component.get();
    _components.push_back(std::move(component));
    Engine::Current().RegisterComponent(raw);
}

void ScreenObject::CollectSubtree(std::vector<ScreenObject *> &out)
{
    out.push_back(this);
    for (const auto &c : _children) {
        c->CollectSubtree(out);
    }
}

TaskHandle ScreenObject::StartTask(FrameTask task)
{
    // The token ties the task to this object: once it is no longer alive, the scheduler ends the
    // task instead of resuming it.
    return Engine::Current().Tasks().Start(std::move(task), _token);
}

void ScreenObject::MarkDirty()
{
    if (Engine::Exists()) {
        Engine::Current().MarkDirty();
    }
}

} // namespace Platform
