#include "net/handlers/Handlerfight_start.h"

#include "net/SocketManager.h"
#include "net/handlers/HandlerContext.h"
#include "platform/storage/PreferenceStore.h"

namespace Manager::Factories::Handlers {
namespace {

// A fight belongs to one connection. The mark is a stored preference, so a client ended in
// the middle of a fight would otherwise file all the text of its next session as fight text
// (and cast moves) until some fight ended.
void ClearFightOnEveryNewConnection()
{
    static const int listener = SocketManager::Opened().AddListener([] {
        Platform::PreferenceStore::SetInt(QString::fromLatin1(HandlerContext::IN_FIGHT_KEY), 0);
    });
    Q_UNUSED(listener);
}

} // namespace

Handlerfight_start::Handlerfight_start()
    : WaitForTargetHandler({QStringLiteral("fight_start"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Keep,
                            QStringLiteral("LogManager")})
{
    ClearFightOnEveryNewConnection();
}

void Handlerfight_start::Apply(LogManager &log, const Payload &payload)
{
    Q_UNUSED(log);
    Q_UNUSED(payload);
    // Not flushed: the mark only matters while the client runs.
    Platform::PreferenceStore::SetInt(QString::fromLatin1(HandlerContext::IN_FIGHT_KEY), 1);
}

} // namespace Manager::Factories::Handlers
