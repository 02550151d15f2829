/*
 * Pins down when coroutine tasks run in relation to engine frames. A task is started on a host
 * object, runs at once up to its first wait, and is resumed from Engine::Step. The small
 * coroutines at the top report through pointers to locals of the test, so a test can read after
 * each step how far a task has come. Covered are waits for frames, seconds, conditions, other
 * tasks and the end of the frame, and the ways a task ends: by returning, throwing, being stopped
 * or losing its host.
 */
#include "platform/engine/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Platform;
using TestSupport::kFrame;

namespace {

// The mark comes after the wait, so the count equals the number of times the task was resumed.
FrameTask WaitFramesThenMark(int frames, int *marks)
{
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        ++*marks;
    }
}

// Stores the frame number at resumption; the tests start from 0 and read 0 as not resumed yet.
FrameTask WaitSecondsThenRecord(double seconds, std::uint64_t *frame)
{
    co_await WaitSeconds{seconds};
    *frame = Engine::Current().frameCount();
}

FrameTask Child(std::vector<int> *trace)
{
    trace->push_back(1);
    co_await NextFrame{};
    trace->push_back(2);
}

FrameTask Parent(std::vector<int> *trace)
{
    trace->push_back(0);
    co_await Child(trace);
    trace->push_back(3);
}

FrameTask Throws()
{
    // Suspending first makes the exception arise inside Engine::Step and not inside StartTask.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

} // namespace

TEST(FrameTask, RunsSynchronouslyToFirstWaitThenOncePerFrame)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    int marks = 0;
    TaskHandle h = host->StartTask(WaitFramesThenMark(3, &marks));
    EXPECT_EQ(marks, 0);
    for (int expected = 1; expected <= 3; ++expected) {
        engine.Step(kFrame);
        EXPECT_EQ(marks, expected);
    }
    // The third resumption leaves the loop and returns in the same step, so no fourth step is
    // needed to finish.
    EXPECT_TRUE(h.IsDone());
}

TEST(FrameTask, ThreeSecondsAtSixtyFramesResumesOnStep180)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    std::uint64_t resumedAt = 0;
    (void)host->StartTask(WaitSecondsThenRecord(3.0, &resumedAt));
    // Three seconds at sixty frames are 180 steps. Checking after 179 and again after 180 catches
    // a wait that ends a frame early or late, for instance through rounding in the summed frame
    // times.
    for (int i = 0; i < 179; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(resumedAt, 0u);
    engine.Step(kFrame);
    EXPECT_EQ(resumedAt, 180u);
}

TEST(FrameTask, ZeroSecondsStillWaitsOneFrame)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    std::uint64_t resumedAt = 0;
    // Moves the frame count to 1 before the task starts, so the resumption one step later must
    // read 2.
    engine.Step(kFrame);
    (void)host->StartTask(WaitSecondsThenRecord(0.0, &resumedAt));
    EXPECT_EQ(resumedAt, 0u);
    engine.Step(kFrame);
    EXPECT_EQ(resumedAt, 2u);
}

TEST(FrameTask, NeverResumesAfterHostDestroyed)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    int marks = 0;
    TaskHandle h = host->StartTask(WaitFramesThenMark(10, &marks));
    engine.Step(kFrame);
    EXPECT_EQ(marks, 1);
    engine.Destroy(host);
    engine.Step(kFrame); // the task runs in this frame's task phase, before destruction
    EXPECT_EQ(marks, 2);
    // The task had eight of its ten waits left, yet its handle reports it as done and can still be
    // asked after the host is gone.
    EXPECT_TRUE(h.IsDone());
    for (int i = 0; i < 5; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(marks, 2);
}

TEST(FrameTask, TimedWaitOfDestroyedHostNeverResumes)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    std::uint64_t resumedAt = 0;
    (void)host->StartTask(WaitSecondsThenRecord(0.5, &resumedAt));
    engine.Destroy(host);
    // Sixty steps are a full second, twice the wait, so a timer that outlived its host would have
    // fired. The live count shows that the task was released and not just left suspended.
    for (int i = 0; i < 60; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(resumedAt, 0u);
    EXPECT_EQ(engine.Tasks().LiveCount(), 0u);
}

// Starting the parent runs the child up to its wait, giving 0 and 1. In the next step the child
// ends and the parent goes on within that same step, so 2 and 3 arrive together.
TEST(FrameTask, AwaitingAChildTaskContinuesWhereItStopped)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    std::vector<int> trace;
    TaskHandle h = host->StartTask(Parent(&trace));
    EXPECT_EQ(trace, (std::vector<int>{0, 1}));
    engine.Step(kFrame);
    EXPECT_EQ(trace, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(h.IsDone());
}

TEST(FrameTask, WaitUntilAndTaskHandles)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    bool flag = false;
    int marks = 0;
    TaskHandle inner = host->StartTask(WaitFramesThenMark(2, &marks));
    bool afterInner = false;
    bool afterFlag = false;
    // The two lambdas capture nothing and take their data as parameters, because a coroutine
    // copies its parameters into its own frame, while captures stay in the lambda object and die
    // with it.
    auto waiter = [](TaskHandle t, bool *done) -> FrameTask {
        co_await t;
        *done = true;
    };
    auto flagWaiter = [](bool *f, bool *done) -> FrameTask {
        co_await WaitUntil{[f] { return *f; }};
        *done = true;
    };
    (void)host->StartTask(waiter(inner, &afterInner));
    (void)host->StartTask(flagWaiter(&flag, &afterFlag));
    engine.Step(kFrame);
    EXPECT_FALSE(afterInner);
    engine.Step(kFrame);
    EXPECT_TRUE(inner.IsDone());
    // The inner task is done after two steps, but its waiter is checked only after a third, so the
    // test leaves open whether the waiter resumes in the same frame.
    engine.Step(kFrame);
    EXPECT_TRUE(afterInner);
    EXPECT_FALSE(afterFlag);
    // Set between steps; the condition is looked at again during the next one.
    flag = true;
    engine.Step(kFrame);
    EXPECT_TRUE(afterFlag);
}

TEST(FrameTask, ExceptionEndsOnlyThatTask)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    int marks = 0;
    // The throwing task is started first, so the good one must go on in the very step in which the
    // other fails, and the exception must not escape from Step.
    TaskHandle bad = host->StartTask(Throws());
    TaskHandle good = host->StartTask(WaitFramesThenMark(2, &marks));
    engine.Step(kFrame);
    EXPECT_TRUE(bad.IsDone());
    engine.Step(kFrame);
    EXPECT_EQ(marks, 2);
}

TEST(FrameTask, StopEndsWithoutResuming)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    int marks = 0;
    TaskHandle h = host->StartTask(WaitFramesThenMark(5, &marks));
    engine.Step(kFrame);
    h.Stop();
    // Done at once, without waiting for a step, and the count stays at 1 afterwards.
    EXPECT_TRUE(h.IsDone());
    engine.Step(kFrame);
    EXPECT_EQ(marks, 1);
}

TEST(FrameTask, EndOfFrameRunsAfterPresentation)
{
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    std::vector<std::string> order;
    // The hook marks the presentation phase. One step must show the task before it and the
    // EndOfFrame continuation after it.
    engine.AddPhaseHook(FramePhase::Presentation, [&] { order.push_back("present"); });
    auto task = [](std::vector<std::string> *o) -> FrameTask {
        co_await NextFrame{};
        o->push_back("task");
        co_await EndOfFrame{};
        o->push_back("end");
    };
    (void)host->StartTask(task(&order));
    engine.Step(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "present", "end"}));
}
