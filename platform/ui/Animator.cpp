/*
 * Scales an object over time by named states. Play selects a state and applies its first pose;
 * Update then adds frame time and applies the eased pose until the end, where it stops but keeps
 * the state's name and final scale. States are looked up by name at each step, so one replaced
 * through SetState while playing takes effect at the next Update.
 */
#include "platform/ui/Animator.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <algorithm>

namespace Platform {

Animator::Animator()
{
    _states.push_back(State{QStringLiteral("Open"), QPointF(0, 0), QPointF(1, 1), 0.25});
    _states.push_back(State{QStringLiteral("Close"), QPointF(1, 1), QPointF(0, 0), 0.25});
}

void Animator::SetState(const State &state)
{
    for (State &s : _states) {
        if (s.name == state.name) {
            s = state;
            return;
        }
    }
    _states.push_back(state);
}

bool Animator::HasState(const QString &name) const
{
    return Find(name) != nullptr;
}

// The pointer goes into the vector, so it must not be kept across SetState, which may move the
// elements.
const Animator::State *Animator::Find(const QString &name) const
{
    for (const State &s : _states) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

bool Animator::Play(const QString &name)
{
    if (!Find(name)) {
        return false;
    }
    _current = name;
    _elapsed = 0;
    _playing = true;
    // Sets the starting scale at once, so the object does not keep its old scale until the next
    // Update.
    Apply(0);
    return true;
}

double Animator::normalizedTime() const
{
    const State *s = Find(_current);
    if (!s) {
        return 0;
    }
    // A state without a positive duration counts as finished, so its first Update jumps to the end
    // scale.
    return s->duration > 0 ? _elapsed / s->duration : 1;
}

void Animator::Start()
{
    // A state played before Start is kept rather than replaced by the default.
    if (_current.isEmpty() && !defaultState.isEmpty()) {
        Play(defaultState);
    }
}

void Animator::Update()
{
    if (!_playing) {
        return;
    }
    _elapsed += Engine::Current().deltaTime();
    // Sums of frame times fall a hair short of the duration; that counts as the end.
    const double t = normalizedTime() >= 1 - 1e-9 ? 1.0 : normalizedTime();
    Apply(t);
    if (t >= 1) {
        _playing = false;
    }
}

void Animator::Apply(double t)
{
    const State *s = Find(_current);
    if (!s || !gameObject()) {
        return;
    }
    // Ease out: quick start, gentle landing.
    const double e = 1 - (1 - t) * (1 - t);
    gameObject()->rect.localScale = s->fromScale + (s->toScale - s->fromScale) * e;
    gameObject()->MarkDirty();
}

void Animator::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("state"), _current);
    out.insert(QStringLiteral("normalizedTime"), normalizedTime());
    out.insert(QStringLiteral("playing"), _playing);
}

} // namespace Platform
