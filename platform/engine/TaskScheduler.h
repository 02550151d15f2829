#pragma once

#include "platform/engine/FrameTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

namespace Platform {

// Keeps the waiting frame tasks. Waits for time sit in a heap, so that tasks waiting for time to
// pass cost nothing per frame until they are due.
class TaskScheduler final
{
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler &) = delete;
    TaskScheduler &operator=(const TaskScheduler &) = delete;
    ~TaskScheduler();

    // Runs the task to its first wait. `host` is the life token of the hosting object.
    TaskHandle Start(FrameTask task, LifeTokenPtr host);

    // The frame's task phase: resumes what is due at frame time `now` of frame `frame`.
    void RunDue(std::uint64_t frame, double now);
    void RunEndOfFrame(std::uint64_t frame);
    // Ends every task whose host is gone (called after destruction).
    void ReapDeadHosts();
    void Stop(const std::shared_ptr<TaskState> &state);

    void WaitNextFrame(FrameTask::Handle leaf);
    void WaitSeconds(FrameTask::Handle leaf, double seconds);
    void WaitUntil(FrameTask::Handle leaf, std::function<bool()> condition);
    void WaitEndOfFrame(FrameTask::Handle leaf);
    void WaitSignal(FrameTask::Handle leaf, FrameSignal *signal, double timeoutSeconds = 0);
    // Moves the tasks waiting on `signal` to the next frame; false when none waits.
    bool Raise(const FrameSignal *signal);
    // The signal goes: its waits are dropped.
    void Forget(const FrameSignal *signal);

    void SetClock(std::uint64_t frame, double now, bool inStep)
    {
        _frame = frame;
        _now = now;
        _inStep = inStep;
    }

    [[nodiscard]] std::size_t LiveCount() const { return _live.size(); }
    // Tasks waiting for the next frame, a condition or the end of a frame: a frame is needed.
    [[nodiscard]] bool HasFrameWaits() const
    {
        return !_nextFrame.empty() || !_conditions.empty() || !_endOfFrame.empty();
    }
    // The earliest frame time a task waits for, if any does.
    [[nodiscard]] std::optional<double> NextDeadline() const;
    // How many times a task was resumed so far.
    [[nodiscard]] std::uint64_t resumes() const { return _resumes; }

private:
    struct Entry
    {
        FrameTask::Handle leaf;
        std::shared_ptr<TaskState> state;
        std::uint64_t frame = 0; // frame in which the wait began
    };
    struct Timed
    {
        double deadline = 0;
        std::uint64_t seq = 0;
        Entry entry;
        bool operator>(const Timed &o) const
        {
            return deadline != o.deadline ? deadline > o.deadline : seq > o.seq;
        }
    };
    struct Conditional
    {
        Entry entry;
        std::function<bool()> condition;
    };

    Entry MakeEntry(FrameTask::Handle leaf) const;
    void Resume(const Entry &entry);
    void Finish(const std::shared_ptr<TaskState> &state);
    void Kill(const std::shared_ptr<TaskState> &state);

    std::vector<Entry> _nextFrame;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<>> _timed;
    std::vector<Conditional> _conditions;
    std::vector<Entry> _endOfFrame;
    struct Signalled
    {
        const FrameSignal *signal = nullptr;
        Entry entry;
        double deadline = -1; // frame time it gives up waiting at; -1: never
    };
    std::vector<Signalled> _signalled; // asleep until raised (or their deadline)
    std::vector<std::shared_ptr<TaskState>> _live;
    std::uint64_t _seq = 0;
    std::uint64_t _resumes = 0;
    std::uint64_t _frame = 0;
    double _now = 0;
    bool _inStep = false;
};

} // namespace Platform
