/*
 * Times an engine step of 1/60 s. One benchmark holds components with a near-empty update and
 * tasks parked on a long wait, the other holds tasks that wake every frame. Both hang everything
 * under one root object before the timed loop, which then contains just the Step call.
 */
#include "platform/engine/Engine.h"

#include <benchmark/benchmark.h>

using namespace Platform;

namespace {

class Idle final : public Component
{
protected:
    void Update() override { benchmark::DoNotOptimize(this); }
};

FrameTask WaitLong()
{
    // At 1/60 s per step this wait needs 60 billion steps, so none ends while timing runs.
    co_await WaitSeconds{1e9};
}

FrameTask WaitFrames()
{
    for (;;) {
        co_await NextFrame{};
    }
}

// One frame with `components` idle components and `tasks` tasks waiting for time to pass.
void BM_StepIdle(benchmark::State &state)
{
    Engine engine;
    const int components = int(state.range(0));
    const int tasks = int(state.range(1));
    ScreenObject *root = ScreenObject::Create("Root");
    for (int i = 0; i < components; ++i) {
        ScreenObject::Create(QStringLiteral("O%1").arg(i), root)->AddComponent<Idle>();
    }
    for (int i = 0; i < tasks; ++i) {
        (void)root->StartTask(WaitLong());
    }
    engine.Step(1.0 / 60); // Start calls
    for (auto _ : state) {
        engine.Step(1.0 / 60);
    }
    state.SetLabel(std::to_string(components) + " components, " + std::to_string(tasks)
                   + " timed waits");
}

// Tasks resumed every frame cost per task; this shows that cost for comparison.
void BM_StepResumingTasks(benchmark::State &state)
{
    Engine engine;
    ScreenObject *root = ScreenObject::Create("Root");
    for (int i = 0; i < state.range(0); ++i) {
        (void)root->StartTask(WaitFrames());
    }
    for (auto _ : state) {
        engine.Step(1.0 / 60);
    }
}

} // namespace

// Arguments are components, then tasks; {0, 0} gives the cost of an empty step to compare with.
BENCHMARK(BM_StepIdle)->Args({1000, 1000})->Args({1000, 10000})->Args({0, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepResumingTasks)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
