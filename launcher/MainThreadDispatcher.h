#pragma once

#include "platform/engine/Component.h"

#include <functional>
#include <mutex>
#include <queue>

// Hosts the handlers' frame tasks (it survives scene loads) and runs actions queued from any
// thread on the main thread, once per frame, in queue order.
class MainThreadDispatcher final : public Platform::Component
{
public:
    using Action = std::function<void()>;

    [[nodiscard]] static MainThreadDispatcher *Instance() { return s_instance; }

    // Callable from any thread; the action runs during the next per-frame drain.
    static void Enqueue(Action action);

    // Actions waiting; a test aid.
    [[nodiscard]] static std::size_t PendingCount();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static std::queue<Action> &executeOnMainThread();
    static std::mutex &queueLock();
    static inline MainThreadDispatcher *s_instance = nullptr;
};
