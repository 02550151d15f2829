/*
 * Runs the launcher's start-up inside an Engine and judges it from outside: by the templates it
 * instantiated, the hooks it called and the log lines it wrote. MakeLauncher fills in the
 * launcher's fields, and start-up has run by the time it returns. Templates registered by the
 * tests record their creation or throw, and LogCapture keeps the messages for comparison.
 * Registered templates and hooks are shared by the whole process and capture locals of a test, so
 * the tests that set them clear them again before they end.
 */
#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Templates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Platform;

namespace {

// Collects the engine log for one test.
class LogCapture
{
public:
    // Silences stderr while it listens; the destructor turns it back on, whatever its state was
    // before.
    LogCapture()
    {
        Log::SetStderrEnabled(false);
        // The listener holds a pointer to this object, so the destructor has to remove it by its
        // handle before the object goes away.
        _handle = Log::AddListener([this](const LogEntry &e) { lines << e.message; });
    }
    ~LogCapture()
    {
        Log::RemoveListener(_handle);
        Log::SetStderrEnabled(true);
    }
    QStringList lines;

private:
    int _handle = 0;
};

// Builds a launcher on a new object and sets its config and template names while the construction
// scope is open. The tests check results right after the call, without an engine step, so start-up
// must find these fields already set when the scope closes.
GameLauncher *MakeLauncher(std::shared_ptr<GameConfig> config,
                           const std::function<void(GameLauncher &)> &configure = {})
{
    Engine::ConstructionScope scope;
    ScreenObject *o = ScreenObject::Create("GameLauncher");
    auto *launcher = o->AddComponent<GameLauncher>();
    launcher->_gameConfig = std::move(config);
    // Calling an empty std::function would throw, so the default argument has to be skipped.
    if (configure) {
        configure(*launcher);
    }
    return launcher;
}

std::shared_ptr<GameConfig> DebugConfig(bool debug)
{
    auto c = std::make_shared<GameConfig>();
    c->_isDebugMode = debug;
    return c;
}

} // namespace

TEST(GameLauncher, CreatesManagersInOrderAndLogsStartUp)
{
    Engine engine;
    LogCapture log;
    QStringList created;
    for (const char *name : {"ImageCache", "Dispatcher", "Rating", "Tuning", "Network"}) {
        // The name is captured by value, as the loop variable is gone when the template is
        // instantiated; the literal it points to lives on.
        Templates::Register(name, [&created, name](ScreenObject &root) {
            created << name;
            // Wrapping both sides compares the text; two plain char pointers would be compared by
            // address.
            if (QLatin1String(name) == QLatin1String("Dispatcher")) {
                root.AddComponent<MainThreadDispatcher>();
            }
        });
    }
    bool tuned = false;
    bool touched = false;
    // Both hooks write to locals of this test, which is why the hooks are reset at its end.
    GameLauncher::hooks().applyDeviceTuning = [&](ScreenObject *) { tuned = true; };
    GameLauncher::hooks().touchHandlerRegistry = [&] { touched = true; };

    auto config = DebugConfig(true);
    config->_buildEnvironment = BuildEnvironment::Production;
    GameLauncher *launcher = MakeLauncher(config, [](GameLauncher &l) {
        l.imageDownloadManagerPrefab = "ImageCache";
        l.mainThreadDispatcherPrefab = "Dispatcher";
        l.ratingManagerPrefab = "Rating";
        l.androidOptimizerPrefab = "Tuning";
        l.networkManagerPrefab = "Network";
        // No template has this name. The expected completion lines further down show that an
        // unknown name doesn't stop the start-up.
        l.updateManagerPrefab = "NotRegistered";
    });

    EXPECT_EQ(GameLauncher::Instance(), launcher);
    EXPECT_EQ(created, (QStringList{"ImageCache", "Dispatcher", "Rating", "Tuning", "Network"}));
    EXPECT_TRUE(tuned);
    EXPECT_TRUE(touched);
    EXPECT_EQ(launcher->serverIP, "mud-production.invalid");
    EXPECT_TRUE(log.lines.contains("Environment: Production"));
    EXPECT_TRUE(log.lines.contains("Server: mud-production.invalid:4000"));
    EXPECT_TRUE(log.lines.contains("Version: 1.0.0 (1)"));
    EXPECT_TRUE(log.lines.contains("Android optimizations applied"));
    EXPECT_TRUE(log.lines.contains("Network manager initialized"));
    // The two lines must be neighbours: if the first is at index 7, the second has to be at 8.
    EXPECT_EQ(log.lines.indexOf("Game initialization completed") + 1,
              log.lines.indexOf("GameLauncher initialized successfully"));
    EXPECT_TRUE(launcher->gameObject()->SurvivesSceneLoads());

    GameLauncher::hooks() = {};
    for (const char *name : {"ImageCache", "Dispatcher", "Rating", "Tuning", "Network"}) {
        Templates::Unregister(name);
    }
}

TEST(GameLauncher, SecondLauncherDestroysItselfAndKeepsTheFirst)
{
    Engine engine;
    auto first = DebugConfig(false);
    GameLauncher *launcher = MakeLauncher(first);
    GameLauncher *second = MakeLauncher(DebugConfig(true));
    // Taken while the second launcher still exists; after the step its raw pointer could no longer
    // be asked whether it is alive.
    WeakRef<GameLauncher> secondRef = second->RefAs<GameLauncher>();
    engine.Step(TestSupport::kFrame);
    EXPECT_FALSE(secondRef.IsAlive());
    EXPECT_EQ(GameLauncher::Instance(), launcher);
    // Compares the shared pointers themselves, so the config of the second launcher must not have
    // replaced the first one.
    EXPECT_EQ(GameLauncher::Instance()->gameConfig(), first);
}

TEST(GameLauncher, MissingConfigurationIsAlwaysReportedAndCreatesNothing)
{
    Engine engine;
    LogCapture log;
    bool created = false;
    Templates::Register("Net", [&](ScreenObject &) { created = true; });
    // The template name is valid and registered, so if nothing is created, that is due to the null
    // config alone.
    MakeLauncher(nullptr, [](GameLauncher &l) { l.networkManagerPrefab = "Net"; });
    EXPECT_TRUE(log.lines.contains("GameConfig is not assigned!"));
    EXPECT_FALSE(created);
    // The launcher still registers itself as the instance, although it has set up nothing.
    EXPECT_NE(GameLauncher::Instance(), nullptr);
    Templates::Unregister("Net");
}

TEST(GameLauncher, FailingStepIsAlwaysLoggedAndSkipsTheRest)
{
    Engine engine;
    LogCapture log;
    bool touched = false;
    // The exception leaves the template's builder and is logged three times on its way out: by the
    // network step, by InitializeGame and by the launcher's outermost handler. Debug mode is off
    // here, so these lines must not depend on it.
    Templates::Register("BadNet", [](ScreenObject &) { throw std::runtime_error("no sockets"); });
    GameLauncher::hooks().touchHandlerRegistry = [&] { touched = true; };
    MakeLauncher(DebugConfig(false), [](GameLauncher &l) { l.networkManagerPrefab = "BadNet"; });
    EXPECT_TRUE(log.lines.contains("Error initializing network: no sockets"));
    EXPECT_TRUE(log.lines.contains("Error in InitializeGame: no sockets"));
    // A stack trace follows this text and can't be predicted, so filter looks for the fixed part,
    // where contains would need the whole message.
    const auto last = log.lines.filter("Error initializing GameLauncher: no sockets\nStackTrace: ");
    EXPECT_EQ(last.size(), 1);
    // The hook comes after the network step, so it must not have been reached.
    EXPECT_FALSE(touched);
    EXPECT_FALSE(log.lines.contains("Game initialization completed"));
    GameLauncher::hooks() = {};
    Templates::Unregister("BadNet");
}

TEST(LogUtils, WritesOnlyInDebugMode)
{
    for (bool debug : {false, true}) {
        Engine engine;
        LogCapture log;
        // LogUtils is not told the mode directly; it follows the config of the launcher made here.
        MakeLauncher(DebugConfig(debug));
        // Drops the start-up lines, so that the comparison below can be exact.
        log.lines.clear();
        LogUtils::Log("info line");
        LogUtils::LogWarning("warning line");
        LogUtils::LogError("error line");
        LogUtils::LogFormat("format {0} {1}", 42, QStringLiteral("x"));
        const QStringList expected = debug ? QStringList{"info line", "warning line", "error line",
                                                         "format 42 x"}
                                           : QStringList{};
        EXPECT_EQ(log.lines, expected) << "debug " << debug;
    }
}

// A number picks the argument by its index: with "a" and "b", {1} gives "b". A name such as {x},
// an index past the arguments such as {5}, and a lone brace stay as they are.
TEST(LogUtils, FormatReplacesNumberedPlaceholdersOnly)
{
    EXPECT_EQ(LogUtils::Format("{1}-{0}", {"a", "b"}), "b-a");
    EXPECT_EQ(LogUtils::Format("{x} {5} {", {"a"}), "{x} {5} {");
}
