#pragma once

#include "net/handlers/ImmediateHandler.h"

#include <deque>

#include <QString>

namespace Manager::Factories::Handlers {

// The player's status line: name, four "current/virtual/max" triples and the potential,
// sections separated by "║". It acts at once when the status bar is there; before that the
// envelopes wait in arrival order until the bar reports itself ready.
class Handler012 final : public ImmediateHandler
{
public:
    Handler012();
    ~Handler012() override;
    Handler012(const Handler012 &) = delete;
    Handler012 &operator=(const Handler012 &) = delete;

    // Envelopes kept while no bar exists: the newest ones, as only the last values show.
    static constexpr std::size_t MAX_QUEUED = 64;

    // The last values seen; a value that does not parse keeps the previous one.
    int virtualHp = 0;
    int currentHp = 0;
    int maxHp = 0;
    int virtualForce = 0;
    int currentForce = 0;
    int maxForce = 0;
    int virtualSpirit = 0;
    int currentSpirit = 0;
    int maxSpirit = 0;
    int virtualEnergy = 0;
    int currentEnergy = 0;
    int maxEnergy = 0;
    int availablePotential = 0;
    int maxPotential = 0;
    QString playerName;
    std::deque<QString> messageQueue; // envelopes that came before the status bar
    bool isMainStatusBarInitialized = false;

    // Back to the state of a new process: no values, nothing queued, no bar.
    void Reset();
    // Called by the status bar once it exists: every queued envelope is applied, oldest first.
    void OnMainStatusBarInitialized();
    // Applies one envelope to the status bar now; throws on a malformed potential section.
    void ProcessMessage(const QString &envelope);

protected:
    void Act(const QString &msg, const QString &envelope) override;

private:
    enum class Triple
    {
        Health,
        Force,
        Spirit,
        Energy
    };
    // Reads "label:current/virtual/max#..." into the three values; throws when it cannot split.
    static void ReadTriple(const QString &section, Triple which, int *current, int *virt, int *max);

    int _initializedListener = 0;
};

} // namespace Manager::Factories::Handlers
