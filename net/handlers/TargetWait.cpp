/*
 * Applies a request at once when its target exists, else polls once per frame up to the limit;
 * both paths share one Apply, which logs whatever the callback throws.
 */
#include "net/handlers/TargetWait.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExceptionText.h"

#include <exception>

namespace Manager::Factories::Handlers {

namespace {

void Apply(const TargetWait::Request &request)
{
    try {
        request.apply();
    } catch (...) {
        // Only this message is lost.
        LogUtils::LogError(QStringLiteral("Error applying message for ") + request.what
                           + QStringLiteral(": ")
                           + Platform::ExceptionText(std::current_exception()));
    }
}

} // namespace

void TargetWait::Start(Request request)
{
    // Fetched before the check, so a missing dispatcher throws even when the target is already
    // there.
    auto &dispatcher = HandlerContext::Dispatcher();
    // The usual case, a target that is there: served at once, without a task per message.
    if (request.exists()) {
        Apply(request);
        return;
    }
    dispatcher.StartTask(Run(std::move(request)));
}

// By value, so the callbacks live in the coroutine after Start returns.
Platform::FrameTask TargetWait::Run(Request request)
{
    double waited = 0;
    while (!request.exists()) {
        // Reached only after exists() failed: with 0.5 s frames and a limit of 3.0, the seventh
        // failed check gives up.
        if (waited >= request.limitSeconds) {
            if (request.missing) {
                request.missing();
            }
            co_return;
        }
        waited += Platform::Engine::Current().deltaTime();
        co_await Platform::NextFrame{};
    }
    Apply(request);
}

} // namespace Manager::Factories::Handlers
