#pragma once

#include <QtGlobal>


namespace Platform {

// How many received bytes one frame takes in. Every frame may take `floorBytes` (one read);
// beyond that it takes more while the frames that process what it took stay within the engine's
// intake budget (Engine::intakeBudgetSeconds; 0 leaves the floor only). What a frame takes in
// is processed in the frame after it, so the cost of a byte is learnt from that frame's work
// time less its painting, and the allowance grows by a quarter a frame at most, so a heavier
// kind of text cannot make one frame take far more than the frames before could process in time.
class IntakeBudget final
{
public:
    // Most bytes one frame takes in, whatever the budget: what it queues stays small.
    static constexpr qint64 MAX_BYTES_PER_FRAME = qint64(1) << 20;
    // What a frame's work (processing and painting) should stay within, well inside 16.7 ms: the
    // bytes get what painting leaves of it, at most the engine's intake budget.
    static constexpr double FRAME_WORK_TARGET_SECONDS = 0.013;

    explicit IntakeBudget(qint64 floorBytes) : _floor(floorBytes), _allowance(floorBytes) {}

    // At the frame's read step, before reading: this frame's allowance from the last frames.
    void BeginFrame();
    // Whether another read fits after `taken` bytes this frame: the first always does, more
    // only with a budget.
    [[nodiscard]] bool Allows(qint64 taken) const
    {
        return taken == 0 || (_allowance > _floor && taken < _allowance);
    }
    // Whether the frame loop paces intake (it sets the engine's intake budget).
    [[nodiscard]] static bool Paced();
    // Whether the current frame's work so far, with painting still to come, leaves room to
    // process more of what was taken in.
    [[nodiscard]] static bool FrameHasRoom();
    // After reading: what this frame took.
    void EndFrame(qint64 taken);
    [[nodiscard]] qint64 allowance() const { return _allowance; }

private:
    qint64 _floor;
    qint64 _allowance;
    // What the frames that last read took, and when: what frame k took is processed in frame
    // k + 1, whose work time frame k + 2 knows.
    qint64 _takenLast = 0;
    qint64 _takenBefore = 0;
    quint64 _lastFrame = 0;     // frame of _takenLast; _takenBefore is of the frame before it
    double _secondsPerByte = 0; // learnt; 0 until a frame has shown it
    double _presentSeconds = 0; // painting's share of a frame, learnt like the cost of a byte
    bool _began = false;
};

} // namespace Platform
