#pragma once

#include "platform/engine/ScreenObject.h"
#include "platform/engine/TaskScheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

namespace Platform {

// The phases of one frame, in order.
enum class FramePhase
{
    Input,        // input events are delivered
    Update,       // Start, then Update of active components in creation order
    Tasks,        // frame tasks due this frame
    LateUpdate,   // after tasks: layout rebuilds
    Destruction,  // deferred destruction
    Presentation, // painting
    EndOfFrame    // end-of-frame tasks
};

// Owns the scene tree, the clock and the frame tasks, and runs one frame per Step(dt).
// One engine is current per process; tests make a fresh one per case.
class Engine final
{
public:
    using SceneBuilder = std::function<void()>;
    using Hook = std::function<void()>;

    Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;
    ~Engine();

    // The current engine (the most recently created live one).
    [[nodiscard]] static Engine &Current();
    [[nodiscard]] static bool Exists();

    // Runs one frame of `dt` seconds of unscaled time.
    void Step(double dt);

    // Frame time of the last frame (scaled), its unscaled value, and their sums since start.
    [[nodiscard]] double deltaTime() const { return _deltaTime; }
    [[nodiscard]] double unscaledDeltaTime() const { return _unscaledDeltaTime; }
    [[nodiscard]] double time() const { return _time; }
    [[nodiscard]] double unscaledTime() const { return _unscaledTime; }
    [[nodiscard]] std::uint64_t frameCount() const { return _frameCount; }
    [[nodiscard]] double timeScale() const { return _timeScale; }
    void SetTimeScale(double scale) { _timeScale = scale; }
    // Frames per second the application loop aims at; -1 means the platform default (60).
    [[nodiscard]] int targetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }
    [[nodiscard]] bool runInBackground() const { return _runInBackground; }
    void SetRunInBackground(bool run) { _runInBackground = run; }
    // Asks the application loop to end after this frame.
    void Quit(int exitCode = 0);
    [[nodiscard]] bool QuitRequested() const { return _quitRequested; }
    [[nodiscard]] int ExitCode() const { return _exitCode; }
    [[nodiscard]] bool InStep() const { return _inStep; }

    // Objects: roots of the active scene and survivors of scene loads.
    [[nodiscard]] std::vector<ScreenObject *> Roots() const;
    // An object by path from a root ("Canvas/Panel/Button"), active or not.
    [[nodiscard]] ScreenObject *FindByPath(const QString &path) const;
    // The first object with that name, depth first over all roots; active ones only by default.
    [[nodiscard]] ScreenObject *FindByName(const QString &name,
                                           IncludeInactive inactive = IncludeInactive::No) const;
    template <class T>
    [[nodiscard]] T *FindComponent(IncludeInactive inactive = IncludeInactive::No) const
    {
        for (ScreenObject *root : Roots()) {
            if (T *t = root->GetComponentInChildren<T>(inactive)) {
                return t;
            }
        }
        return nullptr;
    }

    // Destroys the object at the end of this frame (or of the next one when called between frames).
    void Destroy(ScreenObject *object);
    void Destroy(Component *component);
    // Destroys at once; never call it on an object whose code is on the stack.
    void DestroyImmediate(ScreenObject *object);

    // Scenes by name. LoadScene takes effect at the start of the next frame: the active scene's
    // objects are destroyed (survivors stay), the builder runs, then the loaded listeners.
    void RegisterScene(const QString &name, SceneBuilder builder);
    [[nodiscard]] bool HasScene(const QString &name) const;
    bool LoadScene(const QString &name);
    // Destroys the objects of the named scene if it is active.
    void UnloadScene(const QString &name);
    [[nodiscard]] QString ActiveSceneName() const { return _activeScene; }
    int AddSceneLoadedListener(std::function<void(const QString &)> listener);
    void RemoveSceneLoadedListener(int handle);

    // Extra work in a phase (input delivery, layout, painting). Returns a handle.
    int AddPhaseHook(FramePhase phase, Hook hook);
    void RemovePhaseHook(int handle);

    [[nodiscard]] TaskScheduler &Tasks() { return _tasks; }

    // Template construction: lifecycle calls of components added inside wait until the end of
    // the outermost scope, so that builders set fields before Awake runs.
    class ConstructionScope
    {
    public:
        ConstructionScope();
        ~ConstructionScope();
        ConstructionScope(const ConstructionScope &) = delete;
        ConstructionScope &operator=(const ConstructionScope &) = delete;
    };

    // Something visible changed; the presenter repaints when set, then clears it. Between
    // frames it also wakes a sleeping frame loop.
    void MarkDirty()
    {
        _dirty = true;
        ++_activity;
        if (!_inStep && _wakeHandler) {
            _wakeHandler();
        }
    }
    [[nodiscard]] bool IsDirty() const { return _dirty; }
    void ClearDirty() { _dirty = false; }

    // Sleeping between frames. The application loop runs frames only while there is something
    // to do and otherwise waits for input, the network, a timer or a due frame task.
    //
    // Asks for a frame soon: input arrived, a socket has data. Wakes a sleeping loop.
    void RequestFrame();
    // Who wakes the loop (the loop itself); called on the main thread.
    void SetWakeHandler(Hook handler) { _wakeHandler = std::move(handler); }
    // Whether the next frame has work: the last frame changed something (a later frame sees
    // the effects), a frame was asked for, or frame tasks wait for frames or conditions.
    [[nodiscard]] bool WantsNextFrame() const;
    // Seconds of frame time until the earliest frame task waiting for time is due; a negative
    // value when none waits.
    [[nodiscard]] double SecondsUntilNextTimedTask() const;
    // Time passes without a frame, while the loop sleeps: frame time and the clock move on and
    // timed tasks fall due, but no frame runs, so the frame after a sleep has an ordinary
    // deltaTime and animations started by the input that woke the loop do not jump.
    void AdvanceClock(double unscaledSeconds);

    // Wall time of the last frame's work in seconds, painting included; and of the current one
    // so far (0 outside a frame).
    [[nodiscard]] double lastFrameWorkSeconds() const { return _lastFrameWork; }
    // Of that, the presentation phase (painting): a cost the frame pays whatever it took in.
    [[nodiscard]] double lastFramePresentSeconds() const { return _lastFramePresent; }
    [[nodiscard]] double FrameWorkSecondsSoFar() const;
    // Wall time a frame may spend taking in received data beyond its one guaranteed read; 0
    // (the default, and what stepped tests get) keeps that one read. The frame loop sets it.
    [[nodiscard]] double intakeBudgetSeconds() const { return _intakeBudget; }
    void SetIntakeBudgetSeconds(double seconds) { _intakeBudget = seconds > 0 ? seconds : 0; }

private:
    friend class ScreenObject;
    friend class Component;

    ScreenObject *AddRoot(std::unique_ptr<ScreenObject> object);
    std::unique_ptr<ScreenObject> DetachRoot(ScreenObject *object);
    void RegisterComponent(Component *component);
    void ActivateComponent(Component *component); // Awake and OnEnable as due
    void DeactivateComponent(Component *component);
    void NotifyHierarchyActivated(ScreenObject *object);
    void NotifyHierarchyDeactivated(ScreenObject *object);
    void RunHooks(FramePhase phase);
    void ProcessDestruction();
    void TearDown(ScreenObject *object);
    void DoLoadScene(const QString &name);

    double _deltaTime = 0;
    double _unscaledDeltaTime = 0;
    double _time = 0;
    double _unscaledTime = 0;
    double _timeScale = 1;
    std::uint64_t _frameCount = 0;
    int _targetFrameRate = -1;
    bool _runInBackground = false;
    bool _quitRequested = false;
    int _exitCode = 0;
    bool _inStep = false;
    bool _dirty = true;
    std::uint64_t _activity = 1;      // counts changes: dirty marks, resumed tasks, requests
    std::uint64_t _activityAtStart = 0;
    bool _lastFrameActive = true;
    bool _frameRequested = false;
    Hook _wakeHandler;
    double _lastFrameWork = 0;
    double _lastFramePresent = 0;
    std::int64_t _frameStartNs = 0; // steady clock
    double _intakeBudget = 0;

    std::vector<std::unique_ptr<ScreenObject>> _roots;
    std::vector<Component *> _components; // creation order; nulls compacted after destruction
    std::vector<Component *> _pendingStart;
    std::vector<ScreenObject *> _destroyQueue;
    std::vector<Component *> _componentDestroyQueue;
    int _constructionDepth = 0;
    std::vector<Component *> _constructed;

    std::map<QString, SceneBuilder> _sceneBuilders;
    QString _activeScene;
    QString _pendingScene;
    int _sceneHandle = 0;
    std::map<int, std::function<void(const QString &)>> _sceneLoadedListeners;
    std::map<int, std::pair<FramePhase, Hook>> _hooks;
    int _nextHandle = 1;

    TaskScheduler _tasks;
};

} // namespace Platform
