/*
 * Keeps one update checker alive across scenes and passes its requests to the kit only on a TapTap
 * build. Awake claims the shared instance, Start then initialises the kit, and CheckForUpdate asks
 * it for a newer version. Initialisation and check each look up the configuration again through
 * PlatformBuildConfig and return quietly when it gives null.
 */
#include "account/UpdateManager.h"

#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "platform/device/PlatformKit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

namespace Manager {
namespace {

const GameConfig *PlatformBuildConfig()
{
    const GameLauncher *launcher = GameLauncher::Instance();
    if (!launcher || !launcher->gameConfig()
        || !launcher->gameConfig()->IsPlatform(GamePlatform::TapTap)) {
        return nullptr;
    }
    // The pointer is borrowed, so callers use it within their own call and don't store it.
    return launcher->gameConfig().get();
}

} // namespace

void UpdateManager::Awake()
{
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->DontDestroyOnLoad();
}

void UpdateManager::Start()
{
    if (instance == this) {
        Initialize();
    }
}

void UpdateManager::OnDestroy()
{
    // A duplicate destroyed by Awake must not clear the pointer to the surviving instance.
    if (instance == this) {
        instance = nullptr;
    }
}

void UpdateManager::Initialize()
{
    const GameConfig *config = PlatformBuildConfig();
    if (!config) {
        return;
    }
    Platform::PlatformKit::Options options;
    options.clientId = config->TapClientId();
    options.clientToken = config->TapClientToken();
    options.region = QStringLiteral("CN");
    options.language = QStringLiteral("zh_Hans");
    options.logging = config->isDebugMode();
    Platform::PlatformKit::Current().Initialize(options);
    LogUtils::Log(QStringLiteral("TapTap Update SDK initialized"));
}

void UpdateManager::CheckForUpdate()
{
    if (!PlatformBuildConfig()) {
        return;
    }
    QString error;
    // The callback captures nothing, so it doesn't depend on this object still existing when the
    // player cancels.
    if (!Platform::PlatformKit::Current().CheckForUpdate(
            [] { LogUtils::Log(QStringLiteral("User cancelled the update")); },
            &error)) {
        LogUtils::LogWarning(QStringLiteral("Update check not made: ") + error);
    }
}

} // namespace Manager
