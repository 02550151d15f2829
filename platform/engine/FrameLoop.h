#pragma once

#include <cstdint>
#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace Platform {

class Engine;

// The application's frame loop: one Engine::Step per frame at the target frame rate, on a fixed
// cadence (each frame is due one period after the previous one was due, so timer rounding and
// a late frame do not pull the rate down), and no frames at all while nothing needs one: it
// then sleeps until input, the network, a timer or a frame task due at a time wakes it. The
// time slept is added to frame time without a frame (Engine::AdvanceClock), so frame tasks see
// exact frame time and the frame after a sleep has an ordinary deltaTime.
class FrameLoop final : public QObject
{
public:
    // Intake budget the loop gives each frame: received data beyond the one guaranteed read is
    // taken while the frame's work stays under this many seconds.
    static constexpr double INTAKE_BUDGET_SECONDS = 0.008;

    explicit FrameLoop(Engine &engine, QObject *parent = nullptr);
    ~FrameLoop() override;
    FrameLoop(const FrameLoop &) = delete;
    FrameLoop &operator=(const FrameLoop &) = delete;

    // Runs the first frame at once, then as described above, until the engine asks to quit.
    void Start();
    void Stop();

    // Called when the engine asked to quit, after the frame that asked.
    std::function<void(int exitCode)> onQuit;
    // Called after every frame with its work time in seconds (painting included).
    std::function<void(double workSeconds)> onFrame;

    // Frames run, and times the loop went to sleep with nothing to do.
    [[nodiscard]] std::uint64_t frames() const { return _frames; }
    [[nodiscard]] std::uint64_t sleeps() const { return _sleeps; }
    [[nodiscard]] bool sleeping() const { return _sleeping; }

private:
    [[nodiscard]] double Period() const;
    void Tick();
    void ScheduleAfterFrame();
    void Wake();
    void ArmAt(std::int64_t dueNs);

    Engine &_engine;
    QTimer _timer;
    QElapsedTimer _clock;
    std::int64_t _lastStepNs = 0; // when the last frame started
    std::int64_t _dueNs = 0;      // when the next frame is due on the cadence
    std::int64_t _armedNs = -1;   // when the timer fires; -1 when it is not armed
    bool _running = false;
    bool _sleeping = false;
    std::int64_t _sleptFromNs = 0;
    std::uint64_t _frames = 0;
    std::uint64_t _sleeps = 0;
};

} // namespace Platform
