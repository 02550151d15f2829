/*
 * Carries work from any thread to the main thread through one locked queue. The queue and its lock
 * are static, so actions can be queued before a dispatcher exists and wait until the registered
 * instance drains them in Update.
 */
#include "launcher/MainThreadDispatcher.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

std::queue<MainThreadDispatcher::Action> &MainThreadDispatcher::executeOnMainThread()
{
    static std::queue<Action> queue;
    return queue;
}

std::mutex &MainThreadDispatcher::queueLock()
{
    static std::mutex lock;
    return lock;
}

void MainThreadDispatcher::Enqueue(Action action)
{
    std::lock_guard lock(queueLock());
    executeOnMainThread().push(std::move(action));
}

std::size_t MainThreadDispatcher::PendingCount()
{
    std::lock_guard lock(queueLock());
    return executeOnMainThread().size();
}

void MainThreadDispatcher::Awake()
{
    if (s_instance == nullptr) {
        s_instance = this;
        gameObject()->DontDestroyOnLoad();
    } else if (s_instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
    }
}

void MainThreadDispatcher::Update()
{
    // Only the registered instance drains; a duplicate awaiting destruction must not.
    if (s_instance != this) {
        return;
    }
    // Never run an action while holding the lock: an action may enqueue more.
    for (;;) {
        // The action is moved out and popped under the lock, then run after the inner block
        // releases it. Since std::mutex is not recursive, Enqueue from inside an action depends on
        // this. Such an action runs in the same drain, and one that throws is already gone from
        // the queue.
        Action action;
        {
            std::lock_guard lock(queueLock());
            if (executeOnMainThread().empty()) {
                return;
            }
            action = std::move(executeOnMainThread().front());
            executeOnMainThread().pop();
        }
        // An empty std::function may have been queued, and calling it would throw.
        if (action) {
            action(); // a throw leaves the drain; the rest waits for the next frame
        }
    }
}

void MainThreadDispatcher::OnDestroy()
{
    if (s_instance == this) {
        s_instance = nullptr;
    }
}
