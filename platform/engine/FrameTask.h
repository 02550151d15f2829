#pragma once

#include "platform/engine/LifeToken.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Platform {

class TaskScheduler;
TaskScheduler &CurrentScheduler();

// Shared between a running task and the handles to it.
struct TaskState
{
    bool done = false;          // finished, failed, stopped, or its host was destroyed
    bool stopRequested = false; // Stop() while the task itself was running
    bool running = false;
    std::coroutine_handle<> root;
    LifeTokenPtr host;
};

// A started task: ask whether it has finished, or stop it.
class TaskHandle
{
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<TaskState> state) : _state(std::move(state)) {}
    [[nodiscard]] bool IsDone() const { return !_state || _state->done; }
    [[nodiscard]] bool IsRunning() const { return !IsDone(); }
    // Ends the task without resuming it again.
    void Stop();

private:
    std::shared_ptr<TaskState> _state;
};

// A frame task: a coroutine that runs synchronously to its first wait and is resumed by the
// engine's frame loop. Start it with ScreenObject::StartTask or Component::StartTask; it never
// resumes after its host was destroyed. Inside, co_await NextFrame{}, WaitSeconds{s},
// WaitUntil{pred}, EndOfFrame{}, a TaskHandle, anything with IsDone(), or another FrameTask.
class [[nodiscard]] FrameTask
{
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter
    {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type
    {
        FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        std::coroutine_handle<> continuation; // the task awaiting this one, if any
        promise_type *root = this;            // outermost task of the chain
        std::shared_ptr<TaskState> state;     // set on the root when it is started
        std::exception_ptr exception;
    };

    FrameTask() = default;
    FrameTask(FrameTask &&other) noexcept : _handle(std::exchange(other._handle, {})) {}
    FrameTask &operator=(FrameTask &&other) noexcept
    {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    FrameTask(const FrameTask &) = delete;
    FrameTask &operator=(const FrameTask &) = delete;
    ~FrameTask() { Reset(); }

    // Awaiting another FrameTask runs it as a part of this one.
    bool await_ready() const noexcept { return !_handle || _handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

    // Gives up ownership of the coroutine (the scheduler takes it).
    [[nodiscard]] Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit FrameTask(Handle h) : _handle(h) {}
    void Reset()
    {
        if (_handle) {
            _handle.destroy();
            _handle = {};
        }
    }
    Handle _handle;
};

// Resumes in the next frame's task phase.
struct NextFrame
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first frame whose frame time reaches now + seconds (at least one frame later).
struct WaitSeconds
{
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

// Continues at once when the condition already holds, else in the first task phase where it does.
struct WaitUntil
{
    std::function<bool()> condition;
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame, after presentation.
struct EndOfFrame
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

// A wake-up from outside the frame loop (a socket that received data): tasks waiting on it
// sleep, costing no frames, until it is raised. Raising it between waits is remembered.
class FrameSignal final
{
public:
    FrameSignal() = default;
    FrameSignal(const FrameSignal &) = delete;
    FrameSignal &operator=(const FrameSignal &) = delete;
    // Tasks still waiting on it wait until their host goes.
    ~FrameSignal();

    // Resumes the tasks waiting on it in the next frame and asks for that frame.
    void Raise();

private:
    friend class TaskScheduler;
    bool _raised = false; // raised with no task waiting: the next wait ends at the next frame
};

// Resumes in the first frame after `signal` was raised (at the earliest the next frame), or
// once `timeoutSeconds` of frame time have passed when it is above 0. The signal must outlive
// the wait or end it by going (see ~FrameSignal).
struct WaitForSignal
{
    FrameSignal *signal = nullptr;
    double timeoutSeconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitUntil operator co_await(TaskHandle handle)
{
    return WaitUntil{[handle] { return handle.IsDone(); }};
}

// Anything that reports IsDone() (a web request, a download) can be awaited.
template <class T>
    requires requires(const T &t) {
        { t.IsDone() } -> std::convertible_to<bool>;
    } && (!std::is_same_v<std::remove_cvref_t<T>, TaskHandle>)
WaitUntil operator co_await(std::shared_ptr<T> awaited)
{
    return WaitUntil{[awaited] { return awaited->IsDone(); }};
}

} // namespace Platform
