#include "platform/engine/IntakeBudget.h"

#include "platform/engine/Engine.h"

#include <algorithm>

namespace Platform {

void IntakeBudget::BeginFrame()
{
    _began = true;
    const double budget = Engine::Exists() ? Engine::Current().intakeBudgetSeconds() : 0;
    if (budget <= 0) {
        _allowance = _floor;
        return;
    }
    const quint64 frame = Engine::Current().frameCount();
    // The bytes the previous frame processed: taken two frames ago.
    qint64 processed = 0;
    if (_lastFrame + 1 == frame) {
        processed = _takenBefore;
    } else if (_lastFrame + 2 == frame) {
        processed = _takenLast;
    }
    // Painting costs about the same whatever was taken in (only what is on screen is drawn):
    // it is the frame's fixed cost, not the bytes'. It leaves the room the bytes may use.
    const double present = Engine::Current().lastFramePresentSeconds();
    _presentSeconds = present > _presentSeconds ? present : 0.8 * _presentSeconds + 0.2 * present;
    if (processed > 0) {
        const double work = std::max(0.0, Engine::Current().lastFrameWorkSeconds() - present);
        const double sample = work / double(processed);
        // A dearer kind of text counts at once; a cheaper one only little by little.
        _secondsPerByte = sample > _secondsPerByte ? sample : 0.8 * _secondsPerByte + 0.2 * sample;
    }
    const double room = std::clamp(FRAME_WORK_TARGET_SECONDS - _presentSeconds, 0.0, budget);
    const qint64 recent = _lastFrame + 2 >= frame ? std::max(_takenLast, _takenBefore) : 0;
    qint64 allowance = _floor;
    if (_secondsPerByte > 0) {
        allowance = qint64(std::min(room / _secondsPerByte, double(MAX_BYTES_PER_FRAME)));
    }
    _allowance = std::clamp(allowance, _floor, std::max(_floor, recent + recent / 4));
}

bool IntakeBudget::Paced()
{
    return Engine::Exists() && Engine::Current().intakeBudgetSeconds() > 0;
}

bool IntakeBudget::FrameHasRoom()
{
    if (!Paced()) {
        return true;
    }
    const Engine &engine = Engine::Current();
    // What follows the processing (the frame's flush and its painting) is about what the last
    // frame spent painting; a little is kept for the rest.
    constexpr double AFTER_PROCESSING_RESERVE = 0.001;
    return engine.FrameWorkSecondsSoFar() + engine.lastFramePresentSeconds()
               + AFTER_PROCESSING_RESERVE
           < FRAME_WORK_TARGET_SECONDS;
}

void IntakeBudget::EndFrame(qint64 taken)
{
    if (!_began) {
        return;
    }
    _began = false;
    const quint64 frame = Engine::Exists() ? Engine::Current().frameCount() : _lastFrame + 1;
    _takenBefore = _lastFrame + 1 == frame ? _takenLast : 0;
    _takenLast = taken;
    _lastFrame = frame;
}

} // namespace Platform
