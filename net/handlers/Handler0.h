#pragma once

#include "net/handlers/IMessageHandler.h"
#include "popups/PopupKeys.h"

#include <array>
#include <deque>

#include <QString>

namespace Manager::Factories::Handlers {

// General game text (code "0"): converted once, added to the log channels and to the open
// panels' message logs. Text that arrives outside the play scene is cached and replayed, one
// text per frame, once "HomeScene" has loaded.
class Handler0 final : public IMessageHandler
{
public:
    static constexpr double LOG_WAIT_SECONDS = 3.0;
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

    void Handle(const QString &message) override;

    // Converts one text and hands it to the channels and the open panels.
    static void ApplyText(const QString &text);
    // Forgets the cache and the scene subscription (a new engine starts without them).
    static void ResetCache();

private:
    static void OnSceneLoaded(const QString &sceneName);
    static void StartReplay();
    static void Unsubscribe();

    static inline int sceneLoadedHandle = 0;
};

} // namespace Manager::Factories::Handlers
