#include "net/handlers/Handlerfight_end.h"

#include "net/handlers/HandlerContext.h"
#include "panels/AutoSkillManager.h"
#include "platform/storage/PreferenceStore.h"

namespace Manager::Factories::Handlers {

Handlerfight_end::Handlerfight_end()
    : WaitForTargetHandler({QStringLiteral("fight_end"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Keep,
                            QStringLiteral("LogManager")})
{
}

void Handlerfight_end::Apply(LogManager &log, const Payload &payload)
{
    Q_UNUSED(log);
    Q_UNUSED(payload);
    // Not flushed: the mark only matters while the client runs.
    Platform::PreferenceStore::SetInt(QString::fromLatin1(HandlerContext::IN_FIGHT_KEY), 0);
    // Not a move more once the fight is over, rather than at the caster's next look.
    if (AutoSkillManager *caster = AutoSkillManager::Instance(); caster && caster->isAutoFighting) {
        caster->StopAutoFight();
    }
}

} // namespace Manager::Factories::Handlers
