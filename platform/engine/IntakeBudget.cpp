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
    if (processed > 0) {
        // All of that frame's work is counted against those bytes, which errs on the safe side.
        const double sample = Engine::Current().lastFrameWorkSeconds() / double(processed);
        // A dearer kind of text counts at once; a cheaper one only little by little.
        _secondsPerByte = sample > _secondsPerByte ? sample : 0.8 * _secondsPerByte + 0.2 * sample;
    }
    const qint64 recent = _lastFrame + 2 >= frame ? std::max(_takenLast, _takenBefore) : 0;
    qint64 allowance = _floor;
    if (_secondsPerByte > 0) {
        allowance = qint64(std::min(budget / _secondsPerByte, double(MAX_BYTES_PER_FRAME)));
    }
    _allowance = std::clamp(allowance, _floor, std::max(_floor, recent + recent / 4));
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
