#include "net/handlers/Handlerfight_end.h"

#include "net/handlers/HandlerContext.h"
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
}

} // namespace Manager::Factories::Handlers
