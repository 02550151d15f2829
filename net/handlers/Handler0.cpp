#include "net/handlers/Handler0.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "popups/IInfoTextPanel.h"
#include "net/handlers/TargetWait.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "popups/PopupManger.h"
#include "text/CustomTagProcessor.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"

namespace Manager::Factories::Handlers {
namespace {

const QString kLogMissing = QStringLiteral("LogManager not found after waiting 3 seconds!");

bool LogViewExists()
{
    return LogManager::Instance() != nullptr;
}

Platform::FrameTask Replay()
{
    double waited = 0;
    while (!LogViewExists()) {
        if (waited >= Handler0::LOG_WAIT_SECONDS) {
            // Cache, flag and subscription stay: the next load of the play scene tries again.
            LogUtils::LogError(kLogMissing);
            co_return;
        }
        waited += Platform::Engine::Current().deltaTime();
        co_await Platform::NextFrame{};
    }
    while (!Handler0::cachedMessages.empty()) {
        const QString text = std::move(Handler0::cachedMessages.front());
        Handler0::cachedMessages.pop_front();
        try {
            Handler0::ApplyText(text);
        } catch (const std::exception &ex) {
            LogUtils::LogError(QStringLiteral("Error replaying cached text: ")
                               + QString::fromUtf8(ex.what()));
        }
        co_await Platform::NextFrame{};
    }
    Handler0::ResetCache();
}

} // namespace

void Handler0::Handle(const QString &message)
{
    LogUtils::Log(QStringLiteral("0 Handler: ") + message);
    const QString text
        = HandlerContext::Text(HandlerContext::Parse(message), QStringLiteral("msg"));
    if (text.isEmpty()) {
        return;
    }
    if (!HandlerContext::InPlayScene()) {
        cachedMessages.push_back(text);
        if (!isProcessingCachedMessages) {
            isProcessingCachedMessages = true;
            sceneLoadedHandle = Platform::Engine::Current().AddSceneLoadedListener(
                [](const QString &name) { OnSceneLoaded(name); });
        }
        return;
    }
    TargetWait::Start({
        LogViewExists,
        [text] { ApplyText(text); },
        [] { LogUtils::LogError(kLogMissing); },
        LOG_WAIT_SECONDS,
        QStringLiteral("0"),
    });
}

void Handler0::OnSceneLoaded(const QString &sceneName)
{
    if (sceneName == QLatin1String(HandlerContext::PLAY_SCENE) && !cachedMessages.empty()) {
        StartReplay();
    }
}

void Handler0::StartReplay()
{
    try {
        HandlerContext::Dispatcher().StartTask(Replay());
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Cannot replay cached text: ")
                           + QString::fromUtf8(ex.what()));
    }
}

void Handler0::ApplyText(const QString &text)
{
    const QString rich = CustomTagProcessor::PreprocessCustomTags(text);
    if (LogTypeManager *channels = LogTypeManager::Instance()) {
        channels->AddNormalLog(rich);
        const bool inFight = Platform::PreferenceStore::GetInt(QString::fromLatin1(HandlerContext::IN_FIGHT_KEY), 0) != 0;
        channels->AddTypeLog(rich,
                             inFight ? LogTypeManager::LogType::Battle
                                     : LogTypeManager::LogType::System);
    } else {
        LogUtils::LogError(QStringLiteral("LogTypeManager not found; text not logged."));
    }
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        return;
    }
    for (const char *key : INFO_PANEL_KEYS) {
        const QString name = QString::fromUtf8(key);
        if (!popups->IsPopupOpen(name)) {
            continue;
        }
        Platform::ScreenObject *panel = popups->GetPopupByKey(name);
        if (auto *log
            = panel ? panel->GetComponentInChildren<IInfoTextPanel>(Platform::IncludeInactive::Yes)
                    : nullptr) {
            log->AddInfoText(rich);
        }
    }
}

void Handler0::Unsubscribe()
{
    if (sceneLoadedHandle != 0 && Platform::Engine::Exists()) {
        Platform::Engine::Current().RemoveSceneLoadedListener(sceneLoadedHandle);
    }
    sceneLoadedHandle = 0;
}

void Handler0::ResetCache()
{
    Unsubscribe();
    isProcessingCachedMessages = false;
    cachedMessages.clear();
}

} // namespace Manager::Factories::Handlers
