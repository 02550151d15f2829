#pragma once

#include "net/handlers/IMessageHandler.h"
#include "popups/PopupKeys.h"

#include "platform/engine/FrameTask.h"

#include <array>
#include <cstddef>
#include <deque>

#include <QString>

namespace Manager::Factories::Handlers {

// General game text (code "0"): converted once, added to the log channels and to the open
// panels' message logs. Text that arrives outside the play scene is cached (the newest
// maxCachedMessages) and replayed in arrival order once "HomeScene" has loaded, as many texts
// per frame as fit in replayBudgetMs; text arriving during the replay queues behind the cache.
class Handler0 final : public IMessageHandler
{
public:
    static constexpr double LOG_WAIT_SECONDS = 3.0;
    static constexpr std::size_t MAX_CACHED_MESSAGES = 1000;
    // Texts in the replay's first frame, before it has measured what one costs.
    static constexpr std::size_t FIRST_REPLAY_BATCH = 64;
    // Panels that show the game text while open, in the order they receive it.
    static constexpr std::array<const char *, 7> INFO_PANEL_KEYS
        = {PopupKeys::kCharacter,
           PopupKeys::kSkills,
           PopupKeys::kBackpack,
           PopupKeys::kShop,
           PopupKeys::kEquipment,
           PopupKeys::kAllFamilies,
           PopupKeys::kFamilyResidence};

    static inline std::deque<QString> cachedMessages;
    static inline bool isProcessingCachedMessages = false;
    // Wall-clock milliseconds the replay may spend in one frame; one text a frame at least.
    static constexpr double DEFAULT_REPLAY_BUDGET_MS = 4.0;
    static inline double replayBudgetMs = DEFAULT_REPLAY_BUDGET_MS;
    // Texts the cache keeps; a benchmark lifts it to time long replays.
    static inline std::size_t maxCachedMessages = MAX_CACHED_MESSAGES;

    void Handle(const QString &message) override;
    bool HandleText(const QString &text) override;

    // Converts one text and hands it to the channels and the open panels.
    static void ApplyText(const QString &text);
    // Forgets the cache and the scene subscription (a new engine starts without them).
    static void ResetCache();

    // Whether a replay is running now.
    [[nodiscard]] static bool IsReplaying() { return replayTask.IsRunning(); }

private:
    // Caches, or waits for the log and applies, one text.
    static void Take(const QString &text);
    static void Cache(const QString &text);
    static void OnSceneLoaded(const QString &sceneName);
    static void StartReplay();
    static void Unsubscribe();

    static inline int sceneLoadedHandle = 0;
    static inline bool reportedOverflow = false; // since the cache was last empty
    static inline Platform::TaskHandle replayTask;
};

} // namespace Manager::Factories::Handlers
