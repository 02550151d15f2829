#pragma once

#include "panels/SkillChoice.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"

#include <vector>

#include <QString>

// Casts the automatic moves during fights: while "IsInFight" is 1 it sends the command of each
// move chosen under "EquippedSkills", one a second, round and round, until the fight ends. The
// list is read when a fight starts. Casting also ends at once when the connection closes or the
// play scene is left; nothing is sent outside a fight on an open connection in the play scene.
// One instance, provided by the play scene, that survives scene loads.
class AutoSkillManager final : public Platform::Component
{
public:
    static constexpr const char *EQUIPPED_SKILLS_KEY = "EquippedSkills";
    static constexpr const char *IN_FIGHT_KEY = "IsInFight";
    static constexpr const char *PLAY_SCENE = "HomeScene";
    static constexpr double WATCH_INTERVAL_SECONDS = 0.5; // of frame time
    static constexpr double CAST_INTERVAL_SECONDS = 1.0;

    // The live manager or nullptr.
    [[nodiscard]] static AutoSkillManager *Instance() { return s_instance; }

    // Reloads the moves and, when there is one, starts casting.
    void StartAutoFight();
    // Stops casting at once.
    void StopAutoFight();
    // Reads "EquippedSkills"; an empty or unreadable value keeps the moves read before.
    void LoadEquippedSkills();

    bool isAutoFighting = false;
    std::vector<SkillChoice::Ptr> equippedSkills;
    Platform::TaskHandle autoSkillCoroutine;

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // In the play scene with an open connection: where casting makes sense.
    [[nodiscard]] static bool CanCast();
    [[nodiscard]] Platform::FrameTask FightWatch();
    [[nodiscard]] Platform::FrameTask CastSkills();

    bool _duplicate = false;
    int _closedListener = 0;
    int _sceneListener = 0;
    int _casts = 0; // commands sent since the manager was made

    static inline AutoSkillManager *s_instance = nullptr;
};
