#pragma once

#include "platform/engine/Component.h"

#include <vector>

#include <QPointF>
#include <QString>

namespace Platform {

// Plays named states that animate the object's scale over frame time. Every animator knows
// "Open" (scale 0 to 1) and "Close" (1 to 0), each 0.25 s; `defaultState` plays when the
// object first becomes active ("" plays none).
class Animator final : public Component
{
public:
    struct State
    {
        QString name;
        QPointF fromScale;
        QPointF toScale;
        double duration = 0.25; // seconds of frame time
    };

    Animator();

    QString defaultState = QStringLiteral("Open");
    // Adds a state or replaces the one of that name.
    void SetState(const State &state);
    [[nodiscard]] bool HasState(const QString &name) const;
    // Starts the state from its beginning; false (and nothing changes) for an unknown name.
    bool Play(const QString &name);
    // The playing or last played state's name; empty before any.
    [[nodiscard]] const QString &currentStateName() const { return _current; }
    [[nodiscard]] bool IsName(const QString &name) const { return _current == name; }
    // Progress of the current state: 0 at its start, 1 (and more) when it has finished.
    [[nodiscard]] double normalizedTime() const;
    [[nodiscard]] bool IsPlaying() const { return _playing; }

    void Describe(QJsonObject &out) const override;

protected:
    void Start() override;
    void Update() override;

private:
    [[nodiscard]] const State *Find(const QString &name) const;
    void Apply(double t);

    std::vector<State> _states;
    QString _current;
    double _elapsed = 0;
    bool _playing = false;
};

} // namespace Platform
