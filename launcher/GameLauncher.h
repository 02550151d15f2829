#pragma once

#include "launcher/GameConfig.h"
#include "platform/engine/Component.h"

#include <functional>
#include <memory>

#include <QString>

// The first object of the program: holds the configuration and creates the long-lived managers
// from templates. The single instance survives scene loads.
class GameLauncher final : public Platform::Component
{
public:
    // What start-up needs from subsystems the launcher does not know by type; the composition
    // root fills these before the first scene is built.
    struct Hooks
    {
        std::function<bool()> hasNetworkInstance;        // a game connection already exists
        std::function<void()> touchHandlerRegistry;      // builds the handler registry now
        std::function<void(Platform::ScreenObject *)> applyDeviceTuning; // on the created object
        std::function<void(const GameConfig &)> initTapSdk;
    };
    static Hooks &hooks();

    [[nodiscard]] static GameLauncher *Instance() { return instance; }

    [[nodiscard]] const std::shared_ptr<GameConfig> &gameConfig() const { return _gameConfig; }

    // Not part of start-up: initialises the distribution platform's kit (platform builds).
    void InitTapSDK();

    // Scene settings.
    QString serverIP = QStringLiteral("127.0.0.1");
    int serverPort = 4000;
    QString networkManagerPrefab;
    QString mainThreadDispatcherPrefab;
    QString updateManagerPrefab;
    QString momentManagerPrefab;
    QString androidOptimizerPrefab;
    QString imageDownloadManagerPrefab;
    QString ratingManagerPrefab;
    std::shared_ptr<GameConfig> _gameConfig;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ApplyConfiguration();
    void InitializeGame();
    void InitializeNetwork();
    // Instantiates a set template at the scene root; nullptr when unset or not registered.
    Platform::ScreenObject *CreateManager(const QString &templateName);

    static inline GameLauncher *instance = nullptr;
};
