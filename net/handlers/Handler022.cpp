/*
 * Splits the payload at "$zj#" and passes the first two parts to the people list as command and
 * health text.
 */
#include "net/handlers/Handler022.h"

#include <stdexcept>

#include <QStringList>

namespace Manager::Factories::Handlers {

Handler022::Handler022()
    : WaitForTargetHandler({QStringLiteral("022"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::None,
                            EmptyPayload::Keep,
                            QStringLiteral("NPCManager")})
{
}

void Handler022::Apply(NPCManager &people, const Payload &payload)
{
    // Empty parts are dropped before the count, so "$zj#look$zj#5:6:9" still puts the command at
    // index 0. Parts after the second are ignored.
    const QStringList parts = payload.msg.split(QStringLiteral("$zj#"), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        throw std::runtime_error("022: a command and health data are needed");
    }
    people.UpdateNPCByCmd(parts[0], parts[1]);
}

} // namespace Manager::Factories::Handlers
