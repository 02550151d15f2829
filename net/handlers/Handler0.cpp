/*
 * Sends each game text either straight to the log view or into a shared static queue that a frame
 * task later drains. Take decides: outside the play scene, or while a replay runs, the text is
 * queued and one scene listener is registered; otherwise it is applied once the log view exists.
 * The scene listener starts the replay, which feeds the queue through the same ApplyText as live
 * text. ResetCache returns queue, flag, listener and task handle to their starting state together.
 */
#include "net/handlers/Handler0.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/MessageEnvelope.h"
#include "net/handlers/HandlerContext.h"
#include "popups/IInfoTextPanel.h"
#include "net/handlers/TargetWait.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "popups/PopupManger.h"
#include "text/CustomTagProcessor.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"

#include <algorithm>

#include <QElapsedTimer>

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
        // The view is looked for before the limit is tested, so one that appears in the last frame
        // still counts.
        if (waited >= Handler0::LOG_WAIT_SECONDS) {
            // Cache, flag and subscription stay: the next load of the play scene tries again.
            LogUtils::LogError(kLogMissing);
            co_return;
        }
        waited += Platform::Engine::Current().deltaTime();
        co_await Platform::NextFrame{};
    }
    // Batches bounded by wall time: a long cache shows within a few frames, none of them long
    // enough to stutter. A batch's cost is measured to the end of its frame, so that it covers
    // the view measuring and the files writing what the batch added; the next batch is sized
    // from it.
    QElapsedTimer clock;
    std::size_t batch = Handler0::FIRST_REPLAY_BATCH;
    while (!Handler0::cachedMessages.empty()) {
        if (!LogViewExists()) {
            // The play scene went away mid-replay: the rest waits for its next load.
            co_return;
        }
        const double budgetNs = Handler0::replayBudgetMs * 1e6;
        clock.start();
        std::size_t applied = 0;
        // The body runs before the limits are tested, so even a zero budget moves one text per
        // frame.
        do {
            const QString text = std::move(Handler0::cachedMessages.front());
            // Removed before it is applied, so a text that throws is logged and skipped instead of
            // being tried again forever.
            Handler0::cachedMessages.pop_front();
            ++applied;
            try {
                Handler0::ApplyText(text);
            } catch (const std::exception &ex) {
                LogUtils::LogError(QStringLiteral("Error replaying cached text: ")
                                   + QString::fromUtf8(ex.what()));
            }
        } while (!Handler0::cachedMessages.empty() && applied < batch
                 && double(clock.nsecsElapsed()) < budgetNs);
        // Leaves without another wait: ResetCache clears the queue, and a text queued during a
        // wait in between would be lost.
        if (Handler0::cachedMessages.empty()) {
            break;
        }
        co_await Platform::EndOfFrame{};
        // With a 4 ms budget, 64 texts that took 8 ms cost 125000 ns each, so the next batch is
        // 32. The floor of 1 ns rules out a division by zero, and the upper bound of at least 1
        // keeps the clamp range valid.
        const double perText = std::max(1.0, double(clock.nsecsElapsed()) / double(applied));
        batch = std::clamp(std::size_t(budgetNs / perText),
                           std::size_t(1),
                           std::max(Handler0::maxCachedMessages, std::size_t(1)));
        co_await Platform::NextFrame{};
    }
    Handler0::ResetCache();
}

} // namespace

void Handler0::Handle(const QString &message)
{
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("0 Handler: ") + message);
    }
    Take(HandlerContext::Text(HandlerContext::Parse(message), QStringLiteral("msg")));
}

bool Handler0::HandleText(const QString &text)
{
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("0 Handler: ")
                      + MessageEnvelope::Wrap(QStringLiteral("0"), text));
    }
    Take(text);
    return true;
}

void Handler0::Take(const QString &text)
{
    if (text.isEmpty()) {
        return;
    }
    // During a replay new text queues behind the cached text, so the log keeps arrival order.
    if (!HandlerContext::InPlayScene() || IsReplaying()) {
        Cache(text);
        // The flag lets a run of queued texts share one listener.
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

void Handler0::Cache(const QString &text)
{
    cachedMessages.push_back(text);
    // With a limit of 1000, the 1001st text pushes out the first. This also holds during a replay,
    // where the text dropped is the next one due.
    if (cachedMessages.size() > maxCachedMessages) {
        cachedMessages.pop_front();
        if (!reportedOverflow) {
            reportedOverflow = true;
            Platform::Log::Warning(
                QStringLiteral("[Handler0] More than %1 texts arrived before the play scene; "
                               "the oldest are dropped.")
                    .arg(maxCachedMessages));
        }
    }
}

void Handler0::OnSceneLoaded(const QString &sceneName)
{
    // A second replay must not start while one is running, since both would take from the same
    // queue.
    if (sceneName == QLatin1String(HandlerContext::PLAY_SCENE) && !cachedMessages.empty()
        && !IsReplaying()) {
        StartReplay();
    }
}

void Handler0::StartReplay()
{
    // When the start throws, queue and listener are untouched, so a later load of the play scene
    // tries again.
    try {
        replayTask = HandlerContext::Dispatcher().StartTask(Replay());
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
        // Read when the text is applied, so a replayed text is filed by the fight state at replay,
        // not at arrival.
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
    // A zero handle means no listener is registered, so a repeated call does nothing.
    if (sceneLoadedHandle != 0 && Platform::Engine::Exists()) {
        Platform::Engine::Current().RemoveSceneLoadedListener(sceneLoadedHandle);
    }
    sceneLoadedHandle = 0;
}

void Handler0::ResetCache()
{
    Unsubscribe();
    // Must change together with the listener: cleared alone, the next queued text would register a
    // second one; left set without a listener, no scene load would start a replay.
    isProcessingCachedMessages = false;
    reportedOverflow = false;
    cachedMessages.clear();
    replayTask = Platform::TaskHandle();
}

} // namespace Manager::Factories::Handlers
