/*
 * Passes a story message to the text panel through a dispatcher task. Handle drops messages that
 * are empty or arrive outside the play scene, then starts Feed, which gets the popup, looks up its
 * controller and hands over the untouched message. Exceptions from opening or feeding end in the
 * log.
 */
#include "net/handlers/Handlernew_player_quest.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "net/handlers/PanelFeed.h"
#include "panels/TextPanelController.h"
#include "platform/engine/ScreenObject.h"

#include <exception>

namespace Manager::Factories::Handlers {

void Handlernew_player_quest::Handle(const QString &message)
{
    if (!HandlerContext::InPlayScene()) {
        return;
    }
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("new_player_quest Handler: ") + message);
    }
    if (message.isEmpty()) {
        return;
    }
    // Throws when there is no dispatcher; that happens outside Feed's try block, so it reaches the
    // caller of Handle.
    HandlerContext::Dispatcher().StartTask(Feed(message));
}

// The text is taken by value so that the coroutine owns it and does not depend on Handle's
// reference.
Platform::FrameTask Handlernew_player_quest::Feed(QString message)
{
    const QString key = QString::fromUtf8(TextPanelController::POPUP_KEY);
    try {
        Platform::ScreenObject *popup = PanelFeed::FindOrOpen(key);
        auto *panel = popup ? popup->GetComponentInChildren<TextPanelController>(
                          Platform::IncludeInactive::Yes)
                            : nullptr;
        if (!panel) {
            LogUtils::LogError(QStringLiteral("Panel ") + key
                               + QStringLiteral(" has no TextPanelController; story dropped."));
            co_return;
        }
        panel->HandleStoryJson(message);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error feeding panel ") + key + QStringLiteral(": ")
                           + QString::fromUtf8(ex.what()));
    }
    co_return;
}

} // namespace Manager::Factories::Handlers
