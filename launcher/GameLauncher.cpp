/*
 * Brings the program up from a single surviving launcher object. Awake claims the instance, copies
 * the selected server address out of the configuration, then creates the managers from their
 * templates, with the network one after the others. Subsystems the launcher does not know by type
 * are reached through the shared hooks, which count as optional and are tested before use. Inner
 * steps log a standard exception and rethrow it, and Awake is where it finally stops.
 */
#include "launcher/GameLauncher.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"

#include <exception>
#include <stdexcept>

namespace {

// Exceptions carry their message; there is no portable stack trace, so the log says where.
QString StackTraceOf(const char *where)
{
    return QStringLiteral("  at GameLauncher.%1").arg(QString::fromLatin1(where));
}

} // namespace

// The function-local static is built on first use, so hooks can be filled in before any launcher
// object exists.
GameLauncher::Hooks &GameLauncher::hooks()
{
    static Hooks h;
    return h;
}

void GameLauncher::Awake()
{
    // A second launcher, for example from a reloaded scene, removes its own object and leaves the
    // first one and its managers untouched.
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    // Must precede the configuration steps: LogUtils finds the debug switch through Instance(), so
    // their log lines would be dropped if the pointer were set later.
    instance = this;
    gameObject()->DontDestroyOnLoad();

    if (!_gameConfig) {
        Platform::Log::Error(QStringLiteral("GameConfig is not assigned!"), gameObject());
        return;
    }
    // Updated before each stage so that the handler below can name the one that threw.
    const char *step = "ApplyConfiguration";
    try {
        ApplyConfiguration();
        step = "InitializeGame";
        InitializeGame();
        LogUtils::Log(QStringLiteral("GameLauncher initialized successfully"));
    } catch (const std::exception &ex) {
        Platform::Log::Error(QStringLiteral("Error initializing GameLauncher: ")
                                 + QString::fromUtf8(ex.what())
                                 + QStringLiteral("\nStackTrace: ") + StackTraceOf(step),
                             gameObject());
    }
}

void GameLauncher::OnDestroy()
{
    // A duplicate rejected in Awake must not clear the pointer to the surviving launcher when it
    // is destroyed.
    if (instance == this) {
        instance = nullptr;
    }
}

// Overwrites the scene's serverIP and serverPort with those of the configured environment.
void GameLauncher::ApplyConfiguration()
{
    if (!_gameConfig) {
        throw std::runtime_error("GameConfig is null!");
    }
    try {
        serverIP = _gameConfig->GetServerIPByEnvironment();
        serverPort = _gameConfig->GetServerPort();
        LogUtils::LogFormat(QStringLiteral("Environment: {0}"), _gameConfig->EnvironmentEnumName());
        LogUtils::LogFormat(QStringLiteral("Server: {0}:{1}"), serverIP, serverPort);
        LogUtils::LogFormat(QStringLiteral("Version: {0} ({1})"),
                            _gameConfig->bundleVersion(),
                            _gameConfig->bundleVersionCode());
    } catch (const std::exception &ex) {
        Platform::Log::Error(QStringLiteral("Error applying configuration: ")
                             + QString::fromUtf8(ex.what()));
        // Rethrown so that Awake skips InitializeGame; the same failure is therefore logged again
        // there with its stage.
        throw;
    }
}

Platform::ScreenObject *GameLauncher::CreateManager(const QString &templateName)
{
    if (templateName.isEmpty() || !Platform::Templates::Has(templateName)) {
        return nullptr; // a missing template skips that manager
    }
    return Platform::Templates::Instantiate(templateName);
}

void GameLauncher::InitializeGame()
{
    try {
        CreateManager(imageDownloadManagerPrefab);
        // The dispatcher survives scene loads, so one may already be running; a second would only
        // destroy itself.
        if (MainThreadDispatcher::Instance() == nullptr) {
            CreateManager(mainThreadDispatcherPrefab);
        }
        CreateManager(ratingManagerPrefab);
        // Tuning runs only when the template was actually created, since the hook works on that
        // new object.
        if (Platform::ScreenObject *tuning = CreateManager(androidOptimizerPrefab)) {
            if (hooks().applyDeviceTuning) {
                hooks().applyDeviceTuning(tuning);
            }
            LogUtils::Log(QStringLiteral("Android optimizations applied"));
        }
        InitializeNetwork();
        if (hooks().touchHandlerRegistry) {
            hooks().touchHandlerRegistry();
        }
        LogUtils::Log(QStringLiteral("Game initialization completed"));
    } catch (const std::exception &ex) {
        Platform::Log::Error(QStringLiteral("Error in InitializeGame: ")
                             + QString::fromUtf8(ex.what()));
        throw;
    }
}

void GameLauncher::InitializeNetwork()
{
    try {
        // An unset hook counts as "no connection yet", so the manager is then created from its
        // template.
        const bool exists = hooks().hasNetworkInstance && hooks().hasNetworkInstance();
        if (!exists && CreateManager(networkManagerPrefab)) {
            LogUtils::Log(QStringLiteral("Network manager initialized"));
        }
    } catch (const std::exception &ex) {
        Platform::Log::Error(QStringLiteral("Error initializing network: ")
                             + QString::fromUtf8(ex.what()));
        throw;
    }
}

void GameLauncher::InitTapSDK()
{
    // Both tests are needed: the hook takes the configuration by reference, and calling an empty
    // std::function throws.
    if (_gameConfig && hooks().initTapSdk) {
        hooks().initTapSdk(*_gameConfig);
    }
}
