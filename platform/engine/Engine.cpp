/*
 * Runs the screen tree one frame at a time: Step moves the clocks, then takes scene loading,
 * hooks, Start, Update, tasks, destruction and presentation in a fixed order. Destroy and
 * LoadScene only queue work for set points in a Step, while DestroyImmediate acts at once. The
 * tree owns objects and components; the engine's other lists hold bare pointers, so they must be
 * purged after a teardown marks things dead and before memory is freed. RequestFrame and the
 * activity counters record that something happened, and WantsNextFrame turns them into a yes or no
 * for the loop that calls Step.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace Platform {
namespace {

// Set by the newest engine's constructor and not owned here.
Engine *s_current = nullptr;

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lifecycle calls are a boundary: a throwing component is logged and the frame goes on.
template <class F> void Guarded(const char *what, Component *c, F &&call)
{
    try {
        call();
    } catch (const std::exception &ex) {
        Log::Error(QStringLiteral("%1 of %2 failed: %3")
                       .arg(QString::fromLatin1(what), c->KindName(), QString::fromUtf8(ex.what())),
                   c->gameObject());
    } catch (...) {
        Log::Error(QStringLiteral("%1 of %2 failed").arg(QString::fromLatin1(what), c->KindName()),
                   c->gameObject());
    }
}

} // namespace

TaskScheduler &CurrentScheduler()
{
    return Engine::Current().Tasks();
}

Engine::Engine()
{
    s_current = this;
}

Engine::~Engine()
{
    // Moving the roots out first leaves _roots empty while OnDisable and OnDestroy run, so lookups
    // made by those calls find nothing. s_current is still set then, so they can still reach
    // Engine::Current().
    auto roots = std::move(_roots);
    for (auto &root : roots) {
        TearDown(root.get());
    }
    _components.clear();
    roots.clear();
    // An engine constructed after this one has taken over s_current and stays current.
    if (s_current == this) {
        s_current = nullptr;
    }
}

Engine &Engine::Current()
{
    // Q_ASSERT_X is compiled out of ordinary release builds, so an engine must exist before this
    // call; code that may run without one asks Exists() first.
    Q_ASSERT_X(s_current, "Engine::Current", "no engine exists");
    return *s_current;
}

bool Engine::Exists()
{
    return s_current != nullptr;
}

// Only records the request and asks for a frame; a Step in progress still runs to its end.
void Engine::Quit(int exitCode)
{
    _quitRequested = true;
    _exitCode = exitCode;
    RequestFrame();
}

void Engine::Step(double dt)
{
    _frameStartNs = SteadyNs();
    _inStep = true;
    // Cleared at the start, not the end, so that a request made during this frame still asks for
    // the next one.
    _frameRequested = false;
    // The sum of two counters; if a request, a new component or a task resume raises either one
    // during the frame, the comparison at the end of Step sees it.
    _activityAtStart = _activity + _tasks.resumes();
    ++_frameCount;
    _unscaledDeltaTime = dt;
    // Only _time is scaled: with a time scale of 0.5, a dt of 0.02 moves _time by 0.01 and
    // _unscaledTime by 0.02.
    _deltaTime = dt * _timeScale;
    _time += _deltaTime;
    _unscaledTime += dt;
    _tasks.SetClock(_frameCount, _time, true);

    if (!_pendingScene.isEmpty()) {
        // The name is emptied before the builder runs, so a LoadScene called by the builder or a
        // listener stays pending for the next Step.
        DoLoadScene(std::exchange(_pendingScene, QString()));
    }

    RunHooks(FramePhase::Input);

    std::vector<Component *> starting;
    // Working on a swapped-out list means a component registered by some Start goes into the fresh
    // _pendingStart and starts in the next frame.
    starting.swap(_pendingStart);
    for (Component *c : starting) {
        if (c->IsDestroyed() || c->_started) {
            continue;
        }
        // A disabled or inactive component is queued again each frame until it can start.
        if (!c->IsActiveAndEnabled()) {
            _pendingStart.push_back(c);
            continue;
        }
        // Set before the call, so a Start that throws is not repeated and the component still gets
        // its updates.
        c->_started = true;
        Guarded("Start", c, [c] { c->Start(); });
    }
    // The count is taken once, so components appended by an Update are not visited in this pass;
    // an index stays usable when appending reallocates the list.
    const std::size_t count = _components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component *c = _components[i];
        if (c && c->_started && !c->IsDestroyed() && c->IsActiveAndEnabled()) {
            Guarded("Update", c, [c] { c->Update(); });
        }
    }

    _tasks.RunDue(_frameCount, _time);
    RunHooks(FramePhase::LateUpdate);
    // What Update, a task or a LateUpdate hook queued with Destroy is gone before presentation.
    // Anything queued by the presentation hooks or end-of-frame tasks waits for this point in the
    // next Step.
    ProcessDestruction();
    const qint64 presentFromNs = SteadyNs();
    RunHooks(FramePhase::Presentation);
    _lastFramePresent = double(SteadyNs() - presentFromNs) / 1e9;
    _tasks.RunEndOfFrame(_frameCount);

    _inStep = false;
    _tasks.SetClock(_frameCount, _time, false);
    _lastFrameActive = _activity + _tasks.resumes() != _activityAtStart;
    _lastFrameWork = double(SteadyNs() - _frameStartNs) / 1e9;
    // Zero marks that no frame is in progress, and FrameWorkSecondsSoFar then returns 0.0.
    _frameStartNs = 0;
}

double Engine::FrameWorkSecondsSoFar() const
{
    return _frameStartNs != 0 ? double(SteadyNs() - _frameStartNs) / 1e9 : 0.0;
}

void Engine::RequestFrame()
{
    _frameRequested = true;
    ++_activity;
    // Within a Step the flag and the counter are enough, as WantsNextFrame reads them afterwards;
    // outside one, the handler is told.
    if (!_inStep && _wakeHandler) {
        _wakeHandler();
    }
}

bool Engine::WantsNextFrame() const
{
    // An active frame asks for one more, so frames can stop only after one in which neither
    // counter moved.
    return _lastFrameActive || _frameRequested || _dirty || !_pendingScene.isEmpty()
           || !_destroyQueue.empty() || !_componentDestroyQueue.empty() || _quitRequested
           || _tasks.HasFrameWaits();
}

double Engine::SecondsUntilNextTimedTask() const
{
    // -1 means no timed task and 0 means one is already due. The difference is on the scaled
    // clock: a deadline of 12.5 at _time 12.0 gives 0.5.
    const std::optional<double> deadline = _tasks.NextDeadline();
    if (!deadline) {
        return -1;
    }
    return std::max(0.0, *deadline - _time);
}

void Engine::AdvanceClock(double unscaledSeconds)
{
    // Moves time on between frames without running anything; tasks that become due wait for the
    // next Step. Inside a Step the call is ignored, because Step has already set this frame's
    // time.
    if (unscaledSeconds <= 0 || _inStep) {
        return;
    }
    _time += unscaledSeconds * _timeScale;
    _unscaledTime += unscaledSeconds;
    _tasks.SetClock(_frameCount, _time, false);
}

void Engine::RunHooks(FramePhase phase)
{
    // Copy: a hook may add or remove hooks.
    std::vector<Hook> hooks;
    for (const auto &[handle, entry] : _hooks) {
        if (entry.first == phase) {
            hooks.push_back(entry.second);
        }
    }
    // Because of the copy, a hook removed by an earlier one in this pass still runs once more, and
    // an added one waits for the next pass of its phase.
    for (const auto &hook : hooks) {
        try {
            hook();
        } catch (const std::exception &ex) {
            Log::Error(QStringLiteral("Frame hook failed: ") + QString::fromUtf8(ex.what()));
        }
    }
}

int Engine::AddPhaseHook(FramePhase phase, Hook hook)
{
    // Scene-loaded listeners draw from the same counter, so a handle is never shared between the
    // two kinds, and each must go back to its own Remove method.
    const int handle = _nextHandle++;
    _hooks.emplace(handle, std::make_pair(phase, std::move(hook)));
    return handle;
}

void Engine::RemovePhaseHook(int handle)
{
    _hooks.erase(handle);
}

std::vector<ScreenObject *> Engine::Roots() const
{
    std::vector<ScreenObject *> roots;
    roots.reserve(_roots.size());
    for (const auto &r : _roots) {
        roots.push_back(r.get());
    }
    return roots;
}

ScreenObject *Engine::FindByPath(const QString &path) const
{
    // For "A/B/C" the root must be named "A", and "B/C" is left for that root's Find.
    const int slash = path.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? path : path.left(slash);
    for (const auto &r : _roots) {
        if (r->Name() == first) {
            if (slash < 0) {
                return r.get();
            }
            // Roots may share a name, so a miss under one goes on to the next.
            if (ScreenObject *found = r->Find(path.mid(slash + 1))) {
                return found;
            }
        }
    }
    return nullptr;
}

ScreenObject *Engine::FindByName(const QString &name, IncludeInactive inactive) const
{
    // Depth-first with parents before children. Pushing in reverse makes the stack pop in tree
    // order: roots A (with child A1) and B are visited as A, A1, B.
    std::vector<ScreenObject *> stack;
    for (auto it = _roots.rbegin(); it != _roots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        ScreenObject *o = stack.back();
        stack.pop_back();
        // Skipping here also leaves out the children, since nothing below an inactive object is
        // active in the hierarchy.
        if (inactive == IncludeInactive::No && !o->ActiveInHierarchy()) {
            continue;
        }
        // An object awaiting destruction is not returned, but its children are still searched.
        if (o->Name() == name && !o->IsPendingDestroy()) {
            return o;
        }
        const auto &children = o->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

ScreenObject *Engine::AddRoot(std::unique_ptr<ScreenObject> object)
{
    object->_parent = nullptr;
    object->_sceneHandle = _sceneHandle;
    _roots.push_back(std::move(object));
    _dirty = true;
    return _roots.back().get();
}

// Hands ownership to the caller without any lifecycle call; null, with nothing changed, when the
// object is not a root.
std::unique_ptr<ScreenObject> Engine::DetachRoot(ScreenObject *object)
{
    auto it = std::find_if(_roots.begin(), _roots.end(), [object](const auto &r) {
        return r.get() == object;
    });
    if (it == _roots.end()) {
        return nullptr;
    }
    auto owned = std::move(*it);
    _roots.erase(it);
    _dirty = true;
    return owned;
}

void Engine::RegisterComponent(Component *component)
{
    ++_activity; // it starts in the next frame
    _components.push_back(component);
    _pendingStart.push_back(component);
    // Inside a ConstructionScope activation waits for the scope's end; otherwise Awake and
    // OnEnable have run before this returns, if the object is active.
    if (_constructionDepth > 0) {
        _constructed.push_back(component);
    } else {
        ActivateComponent(component);
    }
}

void Engine::ActivateComponent(Component *c)
{
    if (c->IsDestroyed() || !c->_object->ActiveInHierarchy()) {
        return;
    }
    if (!c->_awoken) {
        c->_awoken = true;
        Guarded("Awake", c, [c] { c->Awake(); });
        // Awake may have destroyed or deactivated its own object, so OnEnable is withheld. If the
        // object is activated later, _awoken is already set and only OnEnable remains to be
        // delivered.
        if (c->IsDestroyed() || c->_object->IsPendingDestroy()
            || !c->_object->ActiveInHierarchy()) {
            return;
        }
    }
    // The flag pairs each OnEnable with one OnDisable, so activating a component twice delivers a
    // single call.
    if (c->_enabled && !c->_enabledCalled) {
        c->_enabledCalled = true;
        Guarded("OnEnable", c, [c] { c->OnEnable(); });
    }
}

void Engine::DeactivateComponent(Component *c)
{
    if (c->_enabledCalled) {
        c->_enabledCalled = false;
        Guarded("OnDisable", c, [c] { c->OnDisable(); });
    }
}

void Engine::NotifyHierarchyActivated(ScreenObject *object)
{
    if (_constructionDepth > 0) {
        return; // the scope's end activates what was built
    }
    // Copy: a lifecycle call may add components.
    std::vector<Component *> components;
    for (const auto &c : object->Components()) {
        components.push_back(c.get());
    }
    for (Component *c : components) {
        ActivateComponent(c);
    }
}

void Engine::NotifyHierarchyDeactivated(ScreenObject *object)
{
    for (const auto &c : object->Components()) {
        DeactivateComponent(c.get());
    }
}

Engine::ConstructionScope::ConstructionScope()
{
    ++Engine::Current()._constructionDepth;
}

Engine::ConstructionScope::~ConstructionScope()
{
    Engine &e = Engine::Current();
    // Scopes nest, and only the outermost one activates. The depth is already zero when the calls
    // below run, so a component added by an Awake is activated at once instead of being collected.
    if (--e._constructionDepth > 0) {
        return;
    }
    // Awake for everything built, then OnEnable, both in creation order.
    std::vector<Component *> built;
    built.swap(e._constructed);
    for (Component *c : built) {
        if (!c->IsDestroyed() && !c->_awoken && c->_object->ActiveInHierarchy()) {
            c->_awoken = true;
            Guarded("Awake", c, [c] { c->Awake(); });
        }
    }
    // ActivateComponent also wakes a component the first pass skipped, if its object has become
    // active since.
    for (Component *c : built) {
        if (!c->IsDestroyed() && !c->_object->IsPendingDestroy()) {
            e.ActivateComponent(c);
        }
    }
}

void Engine::Destroy(ScreenObject *object)
{
    // The pending flag makes repeated requests for one object harmless: the second returns here.
    if (!object || object->_pendingDestroy || object->IsDestroyed()) {
        return;
    }
    object->_pendingDestroy = true;
    _destroyQueue.push_back(object);
    RequestFrame();
}

void Engine::Destroy(Component *component)
{
    if (!component || component->IsDestroyed()) {
        return;
    }
    _componentDestroyQueue.push_back(component);
    RequestFrame();
}

// Runs the last lifecycle calls and marks the subtree dead, but frees nothing; callers unlink and
// release it afterwards. Every OnDisable in the subtree comes before the first OnDestroy.
void Engine::TearDown(ScreenObject *object)
{
    std::vector<ScreenObject *> collected;
    object->CollectSubtree(collected);
    // OnDisable and OnDestroy may destroy part of this subtree at once (DestroyImmediate), which
    // frees those objects: each is reached through a reference that knows when it is gone.
    std::vector<WeakRef<ScreenObject>> subtree;
    subtree.reserve(collected.size());
    for (ScreenObject *o : collected) {
        subtree.push_back(o->Ref());
    }
    for (const WeakRef<ScreenObject> &ref : subtree) {
        ScreenObject *o = ref.Get();
        if (!o) {
            continue;
        }
        for (const auto &c : o->Components()) {
            if (!c->IsDestroyed()) {
                DeactivateComponent(c.get());
            }
        }
    }
    for (const WeakRef<ScreenObject> &ref : subtree) {
        ScreenObject *o = ref.Get();
        if (!o) {
            continue;
        }
        for (const auto &c : o->Components()) {
            if (!c->IsDestroyed()) {
                Component *raw = c.get();
                Guarded("OnDestroy", raw, [raw] { raw->OnDestroy(); });
                // Cleared only after OnDestroy, so the component still counts as alive during that
                // call.
                raw->_token->alive = false;
            }
        }
        o->_token->alive = false;
        o->_pendingDestroy = true;
    }
    _dirty = true;
}

void Engine::DestroyImmediate(ScreenObject *object)
{
    if (!object || object->IsDestroyed()) {
        return;
    }
    TearDown(object);
    // These purges read each object's token, so they must come after TearDown marks it dead and
    // before the unlinking below frees it.
    std::erase_if(_destroyQueue, [](ScreenObject *o) { return o->IsDestroyed(); });
    std::erase_if(_components, [](Component *c) { return c->IsDestroyed(); });
    std::erase_if(_pendingStart, [](Component *c) { return c->IsDestroyed(); });
    std::erase_if(_constructed, [](Component *c) { return c->IsDestroyed(); });
    std::erase_if(_componentDestroyQueue, [](Component *c) { return c->IsDestroyed(); });
    if (ScreenObject *parent = object->_parent) {
        auto &siblings = parent->_children;
        std::erase_if(siblings, [object](const auto &c) { return c.get() == object; });
    } else {
        DetachRoot(object).reset();
    }
    _tasks.ReapDeadHosts();
}

void Engine::ProcessDestruction()
{
    bool any = false;
    // OnDestroy may destroy more; keep going until nothing is queued.
    while (!_destroyQueue.empty() || !_componentDestroyQueue.empty()) {
        any = true;
        std::vector<Component *> components;
        // Requests made by an OnDestroy land in the emptied queue and are handled in the next
        // round of the loop.
        components.swap(_componentDestroyQueue);
        for (Component *c : components) {
            if (c->IsDestroyed()) {
                continue;
            }
            DeactivateComponent(c);
            Guarded("OnDestroy", c, [c] { c->OnDestroy(); });
            c->_token->alive = false;
        }
        std::vector<ScreenObject *> objects;
        objects.swap(_destroyQueue);
        // An object inside a destroyed subtree is torn down with it; tokens tell which are gone.
        std::vector<WeakRef<ScreenObject>> refs;
        for (ScreenObject *o : objects) {
            refs.push_back(o->Ref());
        }
        std::vector<ScreenObject *> torn;
        // With a parent and its child both queued, parent first, TearDown of the parent kills the
        // child's token, so only the parent enters torn and the child is freed with it. Child
        // first, both enter, and the child is unlinked before its parent goes.
        for (auto &ref : refs) {
            if (ScreenObject *o = ref.Get()) {
                TearDown(o);
                torn.push_back(o);
            }
        }
        std::erase_if(_components, [](Component *c) { return c->IsDestroyed(); });
        std::erase_if(_pendingStart, [](Component *c) { return c->IsDestroyed(); });
        std::erase_if(_constructed, [](Component *c) { return c->IsDestroyed(); });
        for (ScreenObject *o : torn) {
            if (ScreenObject *parent = o->_parent) {
                std::erase_if(parent->_children, [o](const auto &c) { return c.get() == o; });
            } else {
                DetachRoot(o).reset();
            }
        }
        // Components destroyed on their own leave their object.
        for (Component *c : components) {
            ScreenObject *o = c->_object;
            if (o && !o->IsDestroyed()) {
                std::erase_if(o->_components, [c](const auto &owned) { return owned.get() == c; });
            }
        }
    }
    if (any) {
        _tasks.ReapDeadHosts();
        _dirty = true;
    }
}

void Engine::RegisterScene(const QString &name, SceneBuilder builder)
{
    _sceneBuilders[name] = std::move(builder);
}

bool Engine::HasScene(const QString &name) const
{
    return _sceneBuilders.count(name) > 0;
}

bool Engine::LoadScene(const QString &name)
{
    if (!HasScene(name)) {
        Log::Error(QStringLiteral("Scene '%1' couldn't be loaded: it is not registered").arg(name));
        return false;
    }
    // Only the name is kept, so of several calls before the next Step the last one wins.
    _pendingScene = name;
    RequestFrame();
    return true;
}

void Engine::DoLoadScene(const QString &name)
{
    std::vector<ScreenObject *> leaving;
    for (const auto &r : _roots) {
        if (!r->_dontDestroyOnLoad) {
            leaving.push_back(r.get());
        }
    }
    for (ScreenObject *o : leaving) {
        // Immediate rather than queued, so the old scene is gone before the builder creates the
        // new one.
        DestroyImmediate(o);
    }
    _activeScene = name;
    // Raised before building, because AddRoot stamps each new root with the current handle; roots
    // that were kept retain their old one.
    ++_sceneHandle;
    {
        // The inner block ends the scope before the listeners run, so they find active components
        // already awake and enabled, though not yet started.
        ConstructionScope scope;
        _sceneBuilders[name]();
    }
    auto listeners = _sceneLoadedListeners;
    for (const auto &[handle, listener] : listeners) {
        try {
            listener(name);
        } catch (const std::exception &ex) {
            Log::Error(QStringLiteral("Scene-loaded listener failed: ") + ex.what());
        }
    }
}

void Engine::UnloadScene(const QString &name)
{
    if (name != _activeScene) {
        return;
    }
    for (const auto &r : _roots) {
        if (!r->_dontDestroyOnLoad) {
            // Destroy only queues, so _roots does not change under this loop.
            Destroy(r.get());
        }
    }
    _activeScene.clear();
}

int Engine::AddSceneLoadedListener(std::function<void(const QString &)> listener)
{
    const int handle = _nextHandle++;
    _sceneLoadedListeners.emplace(handle, std::move(listener));
    return handle;
}

void Engine::RemoveSceneLoadedListener(int handle)
{
    _sceneLoadedListeners.erase(handle);
}

} // namespace Platform
