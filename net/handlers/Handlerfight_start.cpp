#include "net/handlers/Handlerfight_start.h"

#include "net/handlers/HandlerContext.h"
#include "platform/storage/PreferenceStore.h"

namespace Manager::Factories::Handlers {

Handlerfight_start::Handlerfight_start()
    : WaitForTargetHandler({QStringLiteral("fight_start"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Keep,
                            QStringLiteral("LogManager")})
{
}

void Handlerfight_start::Apply(LogManager &log, const Payload &payload)
{
    Q_UNUSED(log);
    Q_UNUSED(payload);
    // Not flushed: the mark only matters while the client runs.
    Platform::PreferenceStore::SetInt(QString::fromLatin1(HandlerContext::IN_FIGHT_KEY), 1);
}

} // namespace Manager::Factories::Handlers
