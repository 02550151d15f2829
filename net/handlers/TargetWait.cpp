#include "net/handlers/TargetWait.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExceptionText.h"

#include <exception>

namespace Manager::Factories::Handlers {

void TargetWait::Start(Spec spec)
{
    HandlerContext::Dispatcher().StartTask(Run(std::move(spec)));
}

Platform::FrameTask TargetWait::Run(Spec spec)
{
    double waited = 0;
    while (!spec.exists()) {
        if (waited >= spec.limitSeconds) {
            if (spec.missing) {
                spec.missing();
            }
            co_return;
        }
        waited += Platform::Engine::Current().deltaTime();
        co_await Platform::NextFrame{};
    }
    try {
        spec.apply();
    } catch (...) {
        // Only this message is lost.
        LogUtils::LogError(QStringLiteral("Error applying message for ") + spec.what
                           + QStringLiteral(": ")
                           + Platform::ExceptionText(std::current_exception()));
    }
}

} // namespace Manager::Factories::Handlers
