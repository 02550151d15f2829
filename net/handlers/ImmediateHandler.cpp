/*
 * Logs the message, then passes Act its "msg" text and the unchanged envelope; exceptions go
 * straight to the caller.
 */
#include "net/handlers/ImmediateHandler.h"

#include "launcher/LogUtils.h"
#include "net/handlers/HandlerContext.h"

namespace Manager::Factories::Handlers {

void ImmediateHandler::Handle(const QString &message)
{
    LogUtils::Log(_code + QStringLiteral(" Handler: ") + message);
    Act(HandlerContext::Text(HandlerContext::Parse(message), QStringLiteral("msg")), message);
}

} // namespace Manager::Factories::Handlers
