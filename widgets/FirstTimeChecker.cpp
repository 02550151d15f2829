/*
 * Waits in a frame task until a play scene exists, then opens the guide's first page in it unless
 * the guide is already marked as seen.
 */
#include "widgets/FirstTimeChecker.h"

#include "launcher/LogUtils.h"
#include "logview/MainPlay.h"
#include "platform/engine/Engine.h"
#include "popups/PopupKeys.h"
#include "widgets/Guide1Popup.h"

void FirstTimeChecker::Start()
{
    (void)StartTask(OpenGuideWhenPlayExists());
}

Platform::FrameTask FirstTimeChecker::OpenGuideWhenPlayExists()
{
    // Searched, not asked of MainPlay::Instance, which would make a bare root of its own.
    co_await Platform::WaitUntil{
        [] { return Platform::Engine::Current().FindComponent<MainPlay>() != nullptr; }};
    if (Guide1Popup::Seen()) {
        co_return;
    }
    LogUtils::Log(QStringLiteral("第一次打开客户端，显示引导1"));
    // Looked up afresh, since the wait's condition hands back only a bool and no pointer.
    if (MainPlay *play = Platform::Engine::Current().FindComponent<MainPlay>()) {
        (void)play->OpenPopup(QString::fromUtf8(PopupKeys::kGuideFirstPage));
    }
}
