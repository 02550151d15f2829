/*
 * Tests the action queue behind MainThreadDispatcher: Enqueue stores an action, and an engine step
 * runs it if a dispatcher exists. The queue is static and can outlast the Engine of a test, so the
 * two ordering tests make a dispatcher and drain the queue before they add their own actions. The
 * last test covers the single instance and a coroutine task running on it.
 */
#include "launcher/MainThreadDispatcher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace Platform;
using TestSupport::kFrame;

namespace {

MainThreadDispatcher *MakeDispatcher()
{
    return ScreenObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
}

// Runs pending actions of earlier tests so that each case starts with an empty queue.
void DrainLeftovers(Engine &engine)
{
    // Needs a dispatcher, because steps without one run nothing. The limit of five frames keeps
    // the loop finite if the actions go on queueing others.
    for (int i = 0; i < 5 && MainThreadDispatcher::PendingCount() > 0; ++i) {
        engine.Step(kFrame);
    }
}

} // namespace

TEST(MainThreadDispatcher, RunsInQueueOrderAndChainedActionsInTheSameFrame)
{
    Engine engine;
    MakeDispatcher();
    DrainLeftovers(engine);
    QStringList ran;
    MainThreadDispatcher::Enqueue([&] { ran << "a"; });
    MainThreadDispatcher::Enqueue([&] {
        ran << "b";
        // Queued while the queue is being worked off, and still expected within the same step.
        MainThreadDispatcher::Enqueue([&] { ran << "c"; });
    });
    EXPECT_TRUE(ran.isEmpty());
    engine.Step(kFrame);
    EXPECT_EQ(ran, (QStringList{"a", "b", "c"}));
}

TEST(MainThreadDispatcher, ThrowingActionLeavesTheRestForTheNextFrame)
{
    Engine engine;
    MakeDispatcher();
    DrainLeftovers(engine);
    Log::SetStderrEnabled(false);
    QStringList ran;
    MainThreadDispatcher::Enqueue([&] { ran << "first"; });
    MainThreadDispatcher::Enqueue([] { throw std::runtime_error("bad action"); });
    MainThreadDispatcher::Enqueue([&] { ran << "after"; });
    // This step runs "first", then the throwing action ends the frame's work. The next step goes
    // on with "after", so the failed action has left the queue and is not tried again.
    engine.Step(kFrame);
    EXPECT_EQ(ran, (QStringList{"first"}));
    engine.Step(kFrame);
    EXPECT_EQ(ran, (QStringList{"first", "after"}));
    Log::SetStderrEnabled(true);
}

TEST(MainThreadDispatcher, KeepsActionsUntilADispatcherExistsAndAcceptsOtherThreads)
{
    Engine engine;
    std::atomic<int> count = 0;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) {
            MainThreadDispatcher::Enqueue([&] { ++count; });
        }
    });
    // After the join all 100 actions are queued, so the counts below don't depend on thread
    // timing.
    producer.join();
    engine.Step(kFrame);
    EXPECT_EQ(count, 0);
    MakeDispatcher();
    engine.Step(kFrame);
    EXPECT_EQ(count, 100);
}

TEST(MainThreadDispatcher, SecondDispatcherDestroysItselfAndTasksOnTheFirstGoOn)
{
    Engine engine;
    MainThreadDispatcher *first = MakeDispatcher();
    int ticks = 0;
    // The counter comes in as a parameter because a coroutine keeps its parameters in its own
    // frame, but not the captures of the lambda that made it.
    auto counter = [](int *t) -> FrameTask {
        for (;;) {
            co_await NextFrame{};
            // Counts after the wait, so starting the task adds nothing and two steps give exactly
            // 2.
            ++*t;
        }
    };
    (void)first->StartTask(counter(&ticks));
    MainThreadDispatcher *second = MakeDispatcher();
    WeakRef<ScreenObject> secondObject = second->gameObject()->Ref();
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_FALSE(secondObject.IsAlive());
    EXPECT_EQ(MainThreadDispatcher::Instance(), first);
    EXPECT_EQ(ticks, 2);
}
