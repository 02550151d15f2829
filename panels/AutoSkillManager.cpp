/*
 * Sends the commands of the equipped skills at a fixed pace while a fight lasts. FightWatch polls
 * the stored fight flag and switches casting on and off; CastSkills is the sending loop, and the
 * connection and scene listeners can stop it between two polls. They meet in isAutoFighting, which
 * StartAutoFight sets and StopAutoFight clears. Awake has to run before Start and OnDestroy, as it
 * decides whether this copy is a duplicate.
 */
#include "panels/AutoSkillManager.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"

#include <exception>

void AutoSkillManager::Awake()
{
    // A second copy marks itself first, so Start begins no watch for it and OnDestroy removes no
    // listener that it never added.
    if (s_instance && s_instance != this) {
        _duplicate = true;
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    s_instance = this;
    gameObject()->DontDestroyOnLoad();
    // The listeners look the manager up instead of capturing it, so a call after the instance was
    // cleared does nothing.
    _closedListener = Manager::SocketManager::Closed().AddListener([](const QString &) {
        if (AutoSkillManager *manager = Instance(); manager && manager->isAutoFighting) {
            manager->StopAutoFight();
        }
    });
    _sceneListener = Platform::Engine::Current().AddSceneLoadedListener([](const QString &name) {
        AutoSkillManager *manager = Instance();
        if (manager && manager->isAutoFighting && name != QLatin1String(PLAY_SCENE)) {
            manager->StopAutoFight();
        }
    });
}

void AutoSkillManager::Start()
{
    if (!_duplicate) {
        (void)StartTask(FightWatch());
    }
}

void AutoSkillManager::OnDestroy()
{
    if (_duplicate) {
        return;
    }
    Manager::SocketManager::Closed().RemoveListener(_closedListener);
    if (Platform::Engine::Exists()) {
        Platform::Engine::Current().RemoveSceneLoadedListener(_sceneListener);
    }
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

bool AutoSkillManager::CanCast()
{
    const Manager::SocketManager *socket = Manager::SocketManager::Instance();
    return socket && socket->IsConnected()
           && Platform::Engine::Current().ActiveSceneName() == QLatin1String(PLAY_SCENE);
}

void AutoSkillManager::StartAutoFight()
{
    LogUtils::Log(QStringLiteral("Starting auto fight"));
    LoadEquippedSkills();
    if (equippedSkills.empty()) {
        return;
    }
    isAutoFighting = true;
    // The earlier loop ends first; otherwise two loops would send side by side and double the
    // pace.
    autoSkillCoroutine.Stop();
    autoSkillCoroutine = StartTask(CastSkills());
}

void AutoSkillManager::StopAutoFight()
{
    LogUtils::Log(QStringLiteral("Stopping auto fight"));
    isAutoFighting = false;
    autoSkillCoroutine.Stop();
    autoSkillCoroutine = Platform::TaskHandle();
}

void AutoSkillManager::LoadEquippedSkills()
{
    const QString stored
        = Platform::PreferenceStore::GetString(QString::fromLatin1(EQUIPPED_SKILLS_KEY));
    if (stored.isEmpty()) {
        LogUtils::LogWarning(QStringLiteral("No equipped skills found"));
        return;
    }
    try {
        equippedSkills = SkillChoice::ParseStored(stored);
        LogUtils::LogFormat(QStringLiteral("Loaded {0} equipped skills"),
                            int(equippedSkills.size()));
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error loading equipped skills: ")
                           + QString::fromUtf8(ex.what()));
    }
}

Platform::FrameTask AutoSkillManager::FightWatch()
{
    for (;;) {
        const int inFight = Platform::PreferenceStore::GetInt(QString::fromLatin1(IN_FIGHT_KEY), 0);
        // Acts on changes only. A flag of 1 while casting already runs does nothing, and a value
        // other than 0 or 1 neither starts nor stops a fight. When no skills are loaded,
        // StartAutoFight leaves isAutoFighting false, so the next poll tries again.
        if (inFight == 1 && !isAutoFighting && CanCast()) {
            StartAutoFight();
        } else if (isAutoFighting && (inFight == 0 || !CanCast())) {
            StopAutoFight();
        }
        co_await Platform::WaitSeconds{WATCH_INTERVAL_SECONDS};
    }
}

Platform::FrameTask AutoSkillManager::CastSkills()
{
    while (isAutoFighting) {
        if (equippedSkills.empty()) {
            co_await Platform::WaitSeconds{CAST_INTERVAL_SECONDS};
            continue;
        }
        // The list of this fight; edits made meanwhile apply from the next one.
        const std::vector<SkillChoice::Ptr> skills = equippedSkills;
        for (const SkillChoice::Ptr &skill : skills) {
            if (!isAutoFighting) {
                co_return;
            }
            // Tested before each skill, because the connection or the scene can change during the
            // wait that precedes it.
            if (!CanCast()) {
                StopAutoFight();
                co_return;
            }
            if (!skill->command.isEmpty()) {
                LogUtils::Log(QStringLiteral("Casting skill: ") + skill->name + QStringLiteral(" (")
                              + skill->command + QStringLiteral(")"));
                Manager::SocketManager::SendCommand(skill->command);
                ++_casts;
            }
            // A skill without a command takes its turn too: three skills, one of them blank, make
            // a round of three seconds with two commands sent.
            co_await Platform::WaitSeconds{CAST_INTERVAL_SECONDS};
        }
    }
}

void AutoSkillManager::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("isAutoFighting"), isAutoFighting);
    out.insert(QStringLiteral("inFight"),
               Platform::PreferenceStore::GetInt(QString::fromLatin1(IN_FIGHT_KEY), 0));
    out.insert(QStringLiteral("equipped"), int(equippedSkills.size()));
    out.insert(QStringLiteral("casts"), _casts);
}
