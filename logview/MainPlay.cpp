/*
 * Keeps one play-scene root and passes popup requests on to the popup manager with the container
 * they belong to. Awake records the root and starts a task that sends the look command on the next
 * frame; OnDestroy clears the record. Requests for a container depend on the scene having set it,
 * and openers return null when no popup manager exists.
 */
#include "logview/MainPlay.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"

namespace {

// Looked up at each request and not kept, so callers must test the result for null each time.
PopupManger *Popups()
{
    return PopupManger::Instance();
}

} // namespace

MainPlay *MainPlay::Instance()
{
    // A root already marked destroyed may still be recorded, so it is passed over and the search
    // below runs.
    if (instance && !instance->IsDestroyed()) {
        return instance;
    }
    if (MainPlay *found = Platform::Engine::Current().FindComponent<MainPlay>()) {
        instance = found;
        return found;
    }
    Platform::ScreenObject *object = Platform::ScreenObject::Create(QStringLiteral("MainPlay"));
    // The new component is not recorded here; its own Awake does that.
    return object->AddComponent<MainPlay>();
}

void MainPlay::Awake()
{
    // A duplicate leaves before the task starts, so it sends no look command of its own.
    if (instance && instance != this && !instance->IsDestroyed()) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    LogUtils::Log(QStringLiteral("MainPlay initialized successfully!"), gameObject());
    StartTask(SendDelayedLook());
}

void MainPlay::OnDestroy()
{
    // A duplicate being destroyed must not erase the record of the root that stays.
    if (instance == this) {
        instance = nullptr;
    }
}

Platform::FrameTask MainPlay::SendDelayedLook()
{
    // Everything below runs on the next frame, outside Awake.
    co_await Platform::NextFrame{};
    LogUtils::Log(QStringLiteral("Sending delayed look command"), gameObject());
    Manager::SocketManager::SendCommand(QStringLiteral("look"));
}

Platform::ScreenObject *MainPlay::OpenPopupInMainPlan(const QString &name)
{
    Platform::ScreenObject *container = mainPlan.Get();
    // Checked here so that the error names the unset container; the caller just gets null.
    if (!container) {
        LogUtils::LogError(QStringLiteral("mainPlan is null!"), gameObject());
        return nullptr;
    }
    PopupManger *manager = Popups();
    return manager ? manager->SmoothSwitchPopupInContainer(name, container, name) : nullptr;
}

Platform::ScreenObject *MainPlay::OpenPopupInCoverPlan(const QString &name)
{
    Platform::ScreenObject *container = coverPlan.Get();
    if (!container) {
        LogUtils::LogError(QStringLiteral("coverPlan is null!"), gameObject());
        return nullptr;
    }
    PopupManger *manager = Popups();
    return manager ? manager->SmoothSwitchPopupInContainer(name, container, name) : nullptr;
}

Platform::ScreenObject *MainPlay::OpenPopupInTopPlan(const QString &name)
{
    PopupManger *manager = Popups();
    if (!manager) {
        return nullptr;
    }
    // The top container is not checked first; without one the switch reports it and opens
    // nothing, which a caller sees as an empty result.
    return manager->SmoothSwitchPopupInContainer(name, topPlan.Get(), name);
}

Platform::ScreenObject *MainPlay::OpenPopup(const QString &name)
{
    // The parent is the root's own object, so this works even on a root made without containers.
    return OpenPopupInContainer(name, gameObject());
}

Platform::ScreenObject *MainPlay::OpenPopupInContainer(const QString &name,
                                                       Platform::ScreenObject *parent)
{
    PopupManger *manager = Popups();
    return manager ? manager->OpenPopupInContainer(name, parent, name) : nullptr;
}

void MainPlay::SmoothClosePopupsInMainPlan(Platform::ScreenObject *keep)
{
    // Without the container nothing is closed and the error names it. Otherwise `keep` is passed
    // on unchanged, null included; the two methods below follow the same pattern.
    if (!mainPlan) {
        LogUtils::LogError(QStringLiteral("mainPlan is null!"), gameObject());
        return;
    }
    if (PopupManger *manager = Popups()) {
        manager->SmoothClosePopupsInContainer(mainPlan.Get(), keep);
    }
}

void MainPlay::SmoothClosePopupsInCoverPlan(Platform::ScreenObject *keep)
{
    if (!coverPlan) {
        LogUtils::LogError(QStringLiteral("coverPlan is null!"), gameObject());
        return;
    }
    if (PopupManger *manager = Popups()) {
        manager->SmoothClosePopupsInContainer(coverPlan.Get(), keep);
    }
}

void MainPlay::SmoothClosePopupsInTopPlan(Platform::ScreenObject *keep)
{
    if (!topPlan) {
        LogUtils::LogError(QStringLiteral("topPlan is null!"), gameObject());
        return;
    }
    if (PopupManger *manager = Popups()) {
        manager->SmoothClosePopupsInContainer(topPlan.Get(), keep);
    }
}
