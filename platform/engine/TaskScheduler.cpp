/*
 * Runs coroutines in slices across frames. An awaiter files the suspended coroutine in a wait list
 * together with the state of its whole task and the current frame number; RunDue and RunEndOfFrame
 * take out what is due and pass it to Resume. Resume runs the task to its next wait, then finishes
 * it if it is done or was asked to stop. The frame number keeps a task from going through the same
 * kind of wait twice in one frame. Stopped tasks may leave entries behind, which are skipped
 * through the done flag.
 */
#include "platform/engine/TaskScheduler.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ExceptionText.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <exception>

namespace Platform {

namespace {

// Frame time is a sum of doubles; a deadline this close counts as reached.
constexpr double kTimeEpsilon = 1e-9;

} // namespace

void TaskHandle::Stop()
{
    if (_state && !_state->done) {
        CurrentScheduler().Stop(_state);
    }
}

// A finished child hands control straight to the coroutine awaiting it. A root has no
// continuation, so control returns to Resume.
std::coroutine_handle<> FrameTask::FinalAwaiter::await_suspend(Handle h) noexcept
{
    if (h.promise().continuation) {
        return h.promise().continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> FrameTask::await_suspend(Handle parent) noexcept
{
    _handle.promise().continuation = parent;
    // The root is passed down through nested tasks, so a wait at any depth finds the one shared
    // task state.
    _handle.promise().root = parent.promise().root;
    return _handle;
}

// A child's exception reappears in the parent at its co_await. If nobody catches it, it ends up in
// the root's promise, where Resume logs it.
void FrameTask::await_resume()
{
    if (_handle && _handle.promise().exception) {
        std::rethrow_exception(_handle.promise().exception);
    }
}

void NextFrame::await_suspend(FrameTask::Handle h) const
{
    CurrentScheduler().WaitNextFrame(h);
}

void WaitSeconds::await_suspend(FrameTask::Handle h) const
{
    CurrentScheduler().WaitSeconds(h, seconds);
}

void WaitUntil::await_suspend(FrameTask::Handle h) const
{
    CurrentScheduler().WaitUntil(h, condition);
}

void EndOfFrame::await_suspend(FrameTask::Handle h) const
{
    CurrentScheduler().WaitEndOfFrame(h);
}

void WaitForSignal::await_suspend(FrameTask::Handle h) const
{
    CurrentScheduler().WaitSignal(h, signal, timeoutSeconds);
}

FrameSignal::~FrameSignal()
{
    // Removes waits that would otherwise keep a pointer to this signal. Their tasks are no longer
    // woken by it or by its timeout, but remain live until stopped or their host dies.
    if (Engine::Exists()) {
        Engine::Current().Tasks().Forget(this);
    }
}

void FrameSignal::Raise()
{
    if (!Engine::Exists()) {
        _raised = true;
        return;
    }
    Engine &engine = Engine::Current();
    // With no waiter the signal is remembered and lets the next wait through. Several such raises
    // count as one.
    if (!engine.Tasks().Raise(this)) {
        _raised = true;
    }
    engine.RequestFrame();
}

void TaskScheduler::WaitSignal(FrameTask::Handle leaf, FrameSignal *signal, double timeoutSeconds)
{
    // A null signal acts as a plain wait for the next frame. A remembered raise is used up here,
    // and the task still continues a frame later, not at once.
    if (!signal || signal->_raised) {
        if (signal) {
            signal->_raised = false;
        }
        WaitNextFrame(leaf);
        return;
    }
    _signalled.push_back(
        Signalled{signal, MakeEntry(leaf), timeoutSeconds > 0 ? _now + timeoutSeconds : -1});
}

bool TaskScheduler::Raise(const FrameSignal *signal)
{
    bool any = false;
    std::erase_if(_signalled, [&](const Signalled &waiting) {
        if (waiting.signal != signal) {
            return false;
        }
        // Waiting since an earlier frame or this one: resumes in the next.
        _nextFrame.push_back(waiting.entry);
        any = true;
        return true;
    });
    return any;
}

void TaskScheduler::Forget(const FrameSignal *signal)
{
    std::erase_if(_signalled, [signal](const Signalled &waiting) { return waiting.signal == signal; });
}

// Covers timed waits and signal timeouts only. An empty result does not mean idle: tasks may still
// wait for a frame, a condition or a signal without timeout.
std::optional<double> TaskScheduler::NextDeadline() const
{
    std::optional<double> earliest;
    if (!_timed.empty()) {
        earliest = _timed.top().deadline;
    }
    for (const Signalled &waiting : _signalled) {
        if (waiting.deadline >= 0 && (!earliest || waiting.deadline < *earliest)) {
            earliest = waiting.deadline;
        }
    }
    return earliest;
}

TaskScheduler::~TaskScheduler()
{
    // Finish is not used because it erases from the list being walked. Marking tasks done keeps a
    // handle that outlives the scheduler from calling Stop on it.
    for (const auto &state : _live) {
        if (state->root) {
            state->root.destroy();
            state->root = {};
        }
        state->done = true;
    }
}

TaskHandle TaskScheduler::Start(FrameTask task, LifeTokenPtr host)
{
    FrameTask::Handle h = task.Release();
    auto state = std::make_shared<TaskState>();
    if (!h) {
        state->done = true;
        return TaskHandle(state);
    }
    state->root = h;
    state->host = std::move(host);
    // State and live entry must be in place before the first Resume: a wait reads the state
    // through the root, and Finish removes the task from the live list.
    h.promise().state = state;
    _live.push_back(state);
    Resume(Entry{h, state, _frame});
    return TaskHandle(state);
}

TaskScheduler::Entry TaskScheduler::MakeEntry(FrameTask::Handle leaf) const
{
    return Entry{leaf, leaf.promise().root->state, _frame};
}

void TaskScheduler::WaitNextFrame(FrameTask::Handle leaf)
{
    _nextFrame.push_back(MakeEntry(leaf));
}

void TaskScheduler::WaitSeconds(FrameTask::Handle leaf, double seconds)
{
    // Zero seconds is due immediately, but the frame check in RunDue holds it back until a later
    // frame.
    _timed.push(Timed{_now + seconds, _seq++, MakeEntry(leaf)});
}

void TaskScheduler::WaitUntil(FrameTask::Handle leaf, std::function<bool()> condition)
{
    _conditions.push_back(Conditional{MakeEntry(leaf), std::move(condition)});
}

void TaskScheduler::WaitEndOfFrame(FrameTask::Handle leaf)
{
    Entry e = MakeEntry(leaf);
    // Outside a frame, "the end of the frame" is the end of the next one.
    if (!_inStep) {
        // If frame 7 was the last, this stamps 8: RunEndOfFrame(7) would put the entry back and
        // RunEndOfFrame(8) resumes it.
        e.frame = _frame + 1;
    }
    _endOfFrame.push_back(e);
}

// The entry must not lie inside a wait list, because the resumed task may add waits and move that
// list's storage. Callers swap or copy entries out first.
void TaskScheduler::Resume(const Entry &entry)
{
    const auto &state = entry.state;
    if (!state || state->done) {
        return;
    }
    // A missing host counts as a dead one, so a task started without a host ends before its first
    // step.
    if (!state->host || !state->host->alive || state->stopRequested) {
        Kill(state);
        return;
    }
    // While this is set, Kill only records the request; destroying a coroutine frame that is still
    // executing would be undefined behaviour.
    state->running = true;
    ++_resumes;
    entry.leaf.resume();
    state->running = false;
    auto root = FrameTask::Handle::from_address(state->root.address());
    // The root is tested, not the leaf: a finished leaf may already have carried on into its
    // parents. If the root is not done, the task is suspended in a new wait.
    if (root.done() || state->stopRequested) {
        if (root.done() && root.promise().exception) {
            Log::Error(QStringLiteral("Frame task failed: ")
                       + Platform::ExceptionText(root.promise().exception));
        }
        Finish(state);
    }
}

void TaskScheduler::Finish(const std::shared_ptr<TaskState> &state)
{
    if (state->root) {
        state->root.destroy();
        state->root = {};
    }
    state->done = true;
    std::erase(_live, state);
}

void TaskScheduler::Kill(const std::shared_ptr<TaskState> &state)
{
    if (state->running) {
        state->stopRequested = true; // finished once it suspends
        return;
    }
    Finish(state);
}

void TaskScheduler::Stop(const std::shared_ptr<TaskState> &state)
{
    Kill(state);
}

void TaskScheduler::RunDue(std::uint64_t frame, double now)
{
    SetClock(frame, now, true);

    std::vector<Entry> next;
    // Swapped out so that waits added by resumed tasks go to the fresh list and are left for the
    // next call.
    next.swap(_nextFrame);
    for (const Entry &e : next) {
        if (e.frame < frame) {
            Resume(e);
        } else {
            _nextFrame.push_back(e);
        }
    }

    std::vector<Timed> later;
    while (!_timed.empty() && _timed.top().deadline <= now + kTimeEpsilon) {
        Timed t = _timed.top();
        _timed.pop();
        // Set aside until the loop ends; pushed back at once, a zero-second wait would be popped
        // again without end.
        if (t.entry.frame >= frame) {
            later.push_back(std::move(t));
            continue;
        }
        Resume(t.entry);
    }
    for (auto &t : later) {
        _timed.push(std::move(t));
    }

    // Signal waits whose time ran out.
    std::vector<Entry> expired;
    // Collected first and resumed afterwards, since a resumed task may add signal waits while the
    // list is being filtered.
    std::erase_if(_signalled, [&](const Signalled &waiting) {
        if (waiting.deadline < 0 || waiting.deadline > now + kTimeEpsilon
            || waiting.entry.frame >= frame) {
            return false;
        }
        expired.push_back(waiting.entry);
        return true;
    });
    for (const Entry &e : expired) {
        Resume(e);
    }

    // Only conditions that were waiting before this phase; new ones are checked next frame.
    std::vector<Conditional> conditions;
    conditions.swap(_conditions);
    std::vector<Conditional> keep;
    for (auto &c : conditions) {
        if (c.entry.state->done) {
            continue;
        }
        bool holds = false;
        // Conditions filed in this frame are kept unevaluated. An empty condition counts as true,
        // and one that throws a standard exception ends only its own task.
        if (c.entry.frame < frame) {
            try {
                holds = !c.condition || c.condition();
            } catch (const std::exception &ex) {
                Log::Error(QStringLiteral("Frame task condition failed: ") + ex.what());
                Kill(c.entry.state);
                continue;
            }
        }
        if (holds) {
            Resume(c.entry);
        } else {
            keep.push_back(std::move(c));
        }
    }
    // Conditions added while resuming went into _conditions; keep the old ones first.
    keep.insert(keep.end(),
                std::make_move_iterator(_conditions.begin()),
                std::make_move_iterator(_conditions.end()));
    _conditions.swap(keep);
}

void TaskScheduler::RunEndOfFrame(std::uint64_t frame)
{
    // A task that waits for the end of frame again while running here lands in the new list, so it
    // runs once per call.
    std::vector<Entry> due;
    due.swap(_endOfFrame);
    for (const Entry &e : due) {
        if (e.frame <= frame) {
            Resume(e);
        } else {
            _endOfFrame.push_back(e);
        }
    }
}

void TaskScheduler::ReapDeadHosts()
{
    // Needed for tasks whose wait may never come due, such as a signal without timeout, since
    // Resume would not get to notice the dead host. Gathered first because Kill can erase from the
    // live list.
    std::vector<std::shared_ptr<TaskState>> dead;
    for (const auto &state : _live) {
        if (!state->host || !state->host->alive) {
            dead.push_back(state);
        }
    }
    for (const auto &state : dead) {
        Kill(state);
    }
}

} // namespace Platform
