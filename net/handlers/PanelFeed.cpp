/*
 * Hands one message to one panel across a frame boundary. Start passes Run to the dispatcher; Run
 * gets the panel from FindOrOpen, holds it weakly over the wait and calls the parse callback if it
 * is still alive. A std::exception from either step is logged and goes no further.
 */
#include "net/handlers/PanelFeed.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"
#include "logview/MainPlay.h"

#include <stdexcept>

namespace Manager::Factories::Handlers {

void PanelFeed::Start(QString panelKey, Parse parse)
{
    HandlerContext::Dispatcher().StartTask(Run(std::move(panelKey), std::move(parse)));
}

Platform::ScreenObject *PanelFeed::FindOrOpen(const QString &panelKey)
{
    // An open panel is reused, so a second message under the same key feeds it instead of opening
    // another.
    if (PopupManger *popups = PopupManger::Instance(); popups && popups->IsPopupOpen(panelKey)) {
        return popups->GetPopupByKey(panelKey);
    }
    MainPlay *play = MainPlay::Instance();
    return play ? play->OpenPopupInTopPlan(panelKey) : nullptr;
}

Platform::FrameTask PanelFeed::Run(QString panelKey, Parse parse)
{
    // Weak, because the panel may be destroyed while the task is suspended until the next frame.
    Platform::WeakRef<Platform::ScreenObject> panel;
    try {
        if (Platform::ScreenObject *found = FindOrOpen(panelKey)) {
            panel = found->Ref();
        }
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Cannot open panel ") + panelKey + QStringLiteral(": ")
                           + QString::fromUtf8(ex.what()));
        co_return;
    }
    co_await Platform::NextFrame{};
    if (Platform::ScreenObject *target = panel.Get()) {
        try {
            parse(*target);
        } catch (const std::exception &ex) {
            LogUtils::LogError(QStringLiteral("Error feeding panel ") + panelKey
                               + QStringLiteral(": ") + QString::fromUtf8(ex.what()));
        }
    } else {
        LogUtils::LogError(QStringLiteral("Panel ") + panelKey + QStringLiteral(" not available."));
    }
    co_await Platform::NextFrame{};
}

} // namespace Manager::Factories::Handlers
