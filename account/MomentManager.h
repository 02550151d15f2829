#pragma once

#include "platform/engine/Component.h"

#include <QString>

class GameConfig;

namespace Manager {

// The platform's community feed on the platform build: logs the feed's callbacks while it
// lives and opens the update announcement on the game's community page. One instance; it
// survives scene loads. Off the platform build it does nothing.
class MomentManager final : public Platform::Component
{
public:
    [[nodiscard]] static MomentManager *Instance() { return instance; }

    // Scene setting: the game's page on the platform's community feed.
    QString communitySceneId;

    // Sets the feed callback (platform build).
    void Initialize();
    // Opens the feed at the community page (platform build).
    void OpenUpdateAnnouncement();

    // The launcher's kit start, which a control may ask for: initialises the kit with the
    // build's client credentials (its own logging on), then opens the feed, at the community
    // page when a feed manager exists.
    static void InitKitAndOpenFeed(const GameConfig &config);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    [[nodiscard]] static bool IsPlatformBuild();

    static inline MomentManager *instance = nullptr;
};

} // namespace Manager
