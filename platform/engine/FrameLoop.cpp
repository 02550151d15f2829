#include "platform/engine/FrameLoop.h"

#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace Platform {

FrameLoop::FrameLoop(Engine &engine, QObject *parent) : QObject(parent), _engine(engine)
{
    _timer.setSingleShot(true);
    // Coarse timers may fire 5 % late: a frame period would wander.
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _armedNs = -1;
        Tick();
    });
}

FrameLoop::~FrameLoop()
{
    Stop();
}

double FrameLoop::Period() const
{
    const int fps = _engine.targetFrameRate() > 0 ? _engine.targetFrameRate() : 60;
    return 1e9 / fps;
}

void FrameLoop::Start()
{
    _running = true;
    _clock.start();
    _engine.SetIntakeBudgetSeconds(INTAKE_BUDGET_SECONDS);
    _engine.SetWakeHandler([this] { Wake(); });
    const std::int64_t now = _clock.nsecsElapsed();
    _lastStepNs = now - std::int64_t(Period());
    _dueNs = now;
    ArmAt(now);
}

void FrameLoop::Stop()
{
    if (!_running) {
        return;
    }
    _running = false;
    _timer.stop();
    _armedNs = -1;
    if (Engine::Exists() && &Engine::Current() == &_engine) {
        _engine.SetWakeHandler({});
        _engine.SetIntakeBudgetSeconds(0);
    }
}

void FrameLoop::Tick()
{
    if (!_running) {
        return;
    }
    const std::int64_t now = _clock.nsecsElapsed();
    const auto period = std::int64_t(Period());
    std::int64_t dt = now - _lastStepNs;
    if (_sleeping) {
        _sleeping = false;
        // The sleep passes as frame time without a frame; this frame is an ordinary one.
        if (dt > period) {
            _engine.AdvanceClock(double(dt - period) / 1e9);
            dt = period;
        }
        _dueNs = now;
    }
    _lastStepNs = now;
    _engine.Step(double(dt) / 1e9);
    ++_frames;
    if (onFrame) {
        onFrame(_engine.lastFrameWorkSeconds());
    }
    if (_engine.QuitRequested()) {
        Stop();
        if (onQuit) {
            onQuit(_engine.ExitCode());
        }
        return;
    }
    ScheduleAfterFrame();
}

void FrameLoop::ScheduleAfterFrame()
{
    const auto period = std::int64_t(Period());
    const std::int64_t now = _clock.nsecsElapsed();
    _dueNs += period;
    if (_dueNs + period < now) {
        // More than a frame behind (a long frame): the cadence starts again instead of rushing
        // frames to catch up.
        _dueNs = now;
    }
    if (_engine.WantsNextFrame()) {
        ArmAt(_dueNs);
        return;
    }
    _sleeping = true;
    ++_sleeps;
    const double until = _engine.SecondsUntilNextTimedTask();
    const double scale = _engine.timeScale();
    if (until >= 0 && scale > 0) {
        const double wallNs = until / scale * 1e9;
        ArmAt(std::max(_dueNs, _lastStepNs + std::int64_t(std::min(wallNs, 1e15))));
    } else {
        _timer.stop();
        _armedNs = -1;
    }
}

void FrameLoop::Wake()
{
    if (!_running || !_sleeping) {
        return; // a frame is already due on the cadence
    }
    const std::int64_t due
        = std::max<std::int64_t>(_clock.nsecsElapsed(), _lastStepNs + std::int64_t(Period()));
    if (_armedNs < 0 || _armedNs > due) {
        ArmAt(due);
    }
}

void FrameLoop::ArmAt(std::int64_t dueNs)
{
    const std::int64_t wait = dueNs - _clock.nsecsElapsed();
    // Whole milliseconds, rounded up: a timer never fires before the frame is due.
    const auto ms = wait <= 0 ? 0 : int(std::min<std::int64_t>((wait + 999999) / 1000000, 1 << 30));
    _armedNs = dueNs;
    _timer.start(ms);
}

} // namespace Platform
