/*
 * Runs the feed and update managers, the launcher's kit start and the log-in screen against
 * interchangeable platform kits, and checks that platform features appear on the TapTap build and
 * stay away on the standard one. A test puts its kit into the shared PlatformKit slot before the
 * code under test needs it and keeps a raw pointer to read back what was recorded; the slot is
 * emptied at the end so that no kit leaks into the next test. The manager tests fire the recorded
 * callbacks by hand, while the log-in tests pair the local kit with a scripted HTTP server or a
 * real world process. Outcomes are read from the captured log, the toasts, the kit's counters and
 * the requests the server received.
 */
#include "EntryScene.h"
#include "ScriptedHttpServer.h"
#include "WorldProcess.h"
#include "account/AccountTemplates.h"
#include "account/Login.h"
#include "account/MomentManager.h"
#include "account/UpdateManager.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/device/LocalPlatformKit.h"
#include "platform/device/PlatformKit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using Manager::MomentManager;
using Manager::UpdateManager;
using Platform::Engine;
using Platform::ScreenObject;

namespace {

// The platform's kit cannot run here: one that records what it is handed and lets the test
// play the feed's callback and the player's cancel.
class RecordingKit final : public Platform::PlatformKit
{
public:
    // Keeps a copy of the options, so a test can compare them after the caller's own object has
    // gone.
    void Initialize(const Options &options) override
    {
        initialized = true;
        options_ = options;
    }
    [[nodiscard]] bool IsInitialized() const override { return initialized; }
    [[nodiscard]] bool IsAvailable() const override { return true; }
    [[nodiscard]] QString Version() const override { return QStringLiteral("recording"); }
    // The tests on this kit start no platform log-in, so a default Login is enough to satisfy the
    // interface.
    [[nodiscard]] std::shared_ptr<Login> LogIn(const QStringList &) override
    {
        return std::make_shared<Login>();
    }
    [[nodiscard]] std::optional<Account> CurrentAccount() const override { return {}; }
    void LogOut() override {}
    // Appends instead of overwriting, so a test can tell a missing opening (empty list) from one
    // made with an empty scene id (a list holding one empty string).
    bool OpenCommunity(const QString &sceneId, QString *) override
    {
        openedScenes << sceneId;
        return true;
    }
    // An empty callback replaces a set one, so testing `feed` as a bool tells whether somebody is
    // listening at that moment.
    void SetCommunityCallback(FeedCallback callback) override { feed = std::move(callback); }
    // Returning true reports the check as started; the cancel callback is kept, not called, until
    // the test plays the player's part.
    bool CheckForUpdate(std::function<void()> onCancel, QString *) override
    {
        ++updateChecks;
        cancel = std::move(onCancel);
        return true;
    }
    bool OpenReviewPage(QString *) override { return true; }

    bool initialized = false;
    Options options_;
    QStringList openedScenes;
    FeedCallback feed;
    int updateChecks = 0;
    std::function<void()> cancel;
};

// One build flavour to run every PlatformServices test on. `name` becomes part of the generated
// test name, so it may hold only letters, digits and underscores and must be unique in the suite.
struct BuildCase
{
    const char *name;
    GamePlatform platform;
    bool debug;
};

class PlatformServices : public ::testing::TestWithParam<BuildCase>
{
protected:
    void SetUp() override
    {
        Platform::Log::SetStderrEnabled(false);
        // The listener captures `this`, so TearDown has to remove it before the fixture is
        // destroyed.
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
        auto owned = std::make_unique<RecordingKit>();
        // The raw pointer is taken before the move because `owned` is empty afterwards. The slot
        // owns the kit from then on, so `kit` is good only until TearDown empties the slot.
        kit = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
        // The scope stays open to the end of SetUp, so the launcher already has its config when
        // the scope closes.
        Engine::ConstructionScope scope;
        auto *launcher = ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        config = std::make_shared<GameConfig>();
        config->_isDebugMode = GetParam().debug;
        config->platform = GetParam().platform;
        config->tapClientId = QStringLiteral("client-id-1");
        // A value that no ordinary message would contain, so the log can be searched for it at the
        // end of the update test.
        config->tapClientToken = QStringLiteral("very-secret-token");
        launcher->_gameConfig = config;
    }
    void TearDown() override
    {
        Platform::PlatformKit::Install(nullptr);
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    // Shares its name with the namespace. `Platform::` still works inside the fixture because a
    // name before `::` is looked up only among namespaces and types, but a bare `Platform()` is
    // this call.
    [[nodiscard]] bool Platform() const { return GetParam().platform == GamePlatform::TapTap; }
    // Written only when debug logging is on.
    [[nodiscard]] bool DebugLine(const QString &line) const
    {
        // Comparing with the flag checks both directions: with debug on the line must be there,
        // and in TapTapRelease, where the flag is false, the check passes only if the line is
        // missing.
        return lines.contains(line) == (GetParam().debug);
    }

    Engine engine;
    RecordingKit *kit = nullptr;
    std::shared_ptr<GameConfig> config;
    QStringList lines;

private:
    int _handle = 0;
};

// Follows the feed callback through the manager's life: registered after the first frame, used
// while it lives, cleared when it is destroyed. The standard build goes through the same calls and
// must leave the kit untouched.
TEST_P(PlatformServices, MomentManagerListensToTheFeedWhileItLivesOnThePlatformBuild)
{
    auto *moments = ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    moments->communitySceneId = QStringLiteral("mud-page");
    TestSupport::StepFrames(engine, 1);
    // Fatal on a mismatch, since the rest of the test depends on who registered. On the standard
    // build the callback is empty and the block below is skipped.
    ASSERT_EQ(static_cast<bool>(kit->feed), Platform());
    if (kit->feed) {
        kit->feed(7, QStringLiteral("closed"));
        EXPECT_TRUE(DebugLine(QStringLiteral("TapMoment callback: code=7, msg=closed")));
    }

    // Called on both builds; on the standard one it must return without opening any scene.
    moments->OpenUpdateAnnouncement();
    EXPECT_EQ(kit->openedScenes,
              Platform() ? QStringList{QStringLiteral("mud-page")} : QStringList());
    if (Platform()) {
        EXPECT_TRUE(DebugLine(QStringLiteral("Opening update announcement on Android device...")));
    }

    kit->feed = [](int, const QString &) {}; // set again so that clearing shows
    // A frame is stepped after Destroy so that the removal has taken effect before the singleton
    // and the callback are read.
    engine.Destroy(moments->gameObject());
    TestSupport::StepFrames(engine, 1);
    EXPECT_EQ(MomentManager::Instance(), nullptr);
    // False on TapTap, where the manager clears the callback as it goes. True on the standard
    // build: the manager never registered there, so it must not wipe a callback that somebody else
    // set.
    EXPECT_EQ(static_cast<bool>(kit->feed), !Platform());
}

// Checks that start-up hands the configured id, token and region to the kit on the platform build
// only, and that the update check waits for an explicit call.
TEST_P(PlatformServices, UpdateManagerInitialisesTheKitAndChecksOnThePlatformBuild)
{
    auto *updates = ScreenObject::Create("UpdateManager")->AddComponent<UpdateManager>();
    TestSupport::StepFrames(engine, 1);
    EXPECT_EQ(kit->initialized, Platform());
    if (Platform()) {
        EXPECT_EQ(kit->options_.clientId, QStringLiteral("client-id-1"));
        EXPECT_EQ(kit->options_.clientToken, QStringLiteral("very-secret-token"));
        EXPECT_EQ(kit->options_.region, QStringLiteral("CN"));
        EXPECT_EQ(kit->options_.language, QStringLiteral("zh_Hans"));
        // Here kit logging follows the debug flag, unlike the launcher's own kit start, which the
        // last test of this fixture expects to log in every build.
        EXPECT_EQ(kit->options_.logging, GetParam().debug);
        EXPECT_TRUE(DebugLine(QStringLiteral("TapTap Update SDK initialized")));
    }
    updates->CheckForUpdate();
    // One call gives a count of 1, so start-up adds no check of its own; the standard build stays
    // at 0.
    EXPECT_EQ(kit->updateChecks, Platform() ? 1 : 0);
    // Set only where a check reached the kit. Calling an empty std::function would throw, hence
    // the guard for the standard build.
    if (kit->cancel) {
        kit->cancel();
        EXPECT_TRUE(DebugLine(QStringLiteral("User cancelled the update")));
    }
    // Placed last so that the lines written by initialisation, the check and the cancel are all
    // searched. The loop runs on every build, whatever the debug flag.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("very-secret-token"))) << line.toStdString();
    }
}

// Makes two managers of each kind, then changes scene: the first of each must remain the instance
// and live on, and the later copies must go.
TEST_P(PlatformServices, ASecondManagerDestroysItselfAndTheFirstSurvivesSceneLoads)
{
    // The next scene builds nothing, so any manager found after the load came through it from
    // before.
    engine.RegisterScene(QStringLiteral("Next"), [] {});
    auto *moments = ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    auto *updates = ScreenObject::Create("UpdateManager")->AddComponent<UpdateManager>();
    ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    ScreenObject::Create("UpdateManager")->AddComponent<UpdateManager>();
    ASSERT_TRUE(engine.LoadScene(QStringLiteral("Next")));
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(MomentManager::Instance(), moments);
    EXPECT_EQ(UpdateManager::Instance(), updates);
    // Each root adds one for each kind of manager it carries. The right total is 2, one of each
    // kind; a copy that outlived the load would make it 3 or 4.
    int live = 0;
    for (ScreenObject *root : engine.Roots()) {
        live += (root->GetComponent<MomentManager>() != nullptr)
                + (root->GetComponent<UpdateManager>() != nullptr);
    }
    EXPECT_EQ(live, 2);
    // The survivor's feed callback stays set: the copy's end must not clear it.
    EXPECT_EQ(static_cast<bool>(kit->feed), Platform());
}

// Goes through the launcher's hook instead of a manager's start-up. The expectations are the same
// for all three builds, so this path depends on neither the platform nor the debug flag.
TEST_P(PlatformServices, TheLaunchersKitStartInitialisesWithLoggingAndOpensTheFeed)
{
    // The hook is static and outlives the test, so it is set back to null at the end. The checks
    // in between are non-fatal, which lets that last line run even when one of them fails.
    GameLauncher::hooks().initTapSdk = &MomentManager::InitKitAndOpenFeed;
    GameLauncher::Instance()->InitTapSDK();
    EXPECT_TRUE(kit->initialized);
    EXPECT_TRUE(kit->options_.logging);
    EXPECT_EQ(kit->options_.clientId, QStringLiteral("client-id-1"));
    // With no MomentManager alive there is no scene id to take, so the feed opens once with an
    // empty one.
    EXPECT_EQ(kit->openedScenes, QStringList{QString()});

    auto *moments = ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    moments->communitySceneId = QStringLiteral("mud-page");
    GameLauncher::Instance()->InitTapSDK();
    // The manager's scene id is picked up without a frame being stepped. `last()` is used because
    // the empty entry from the first call is still in the list.
    EXPECT_EQ(kit->openedScenes.last(), QStringLiteral("mud-page"));
    GameLauncher::hooks().initTapSdk = nullptr;
}

// TapTapRelease is the row that exercises the "must not be logged" side of DebugLine; Standard
// runs with debug on, so its silence comes from the platform alone.
INSTANTIATE_TEST_SUITE_P(Builds,
                         PlatformServices,
                         ::testing::Values(BuildCase{"TapTapDebug", GamePlatform::TapTap, true},
                                           BuildCase{"TapTapRelease", GamePlatform::TapTap, false},
                                           BuildCase{"Standard", GamePlatform::Standard, true}),
                         [](const ::testing::TestParamInfo<BuildCase> &info) {
                             return info.param.name;
                         });

} // namespace

namespace {

// The log-in screen of the platform build with the feed and update managers named by the
// launcher and the local stand-in of the kit.
class PlatformLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // EntryScene sets the bundle version code to 13, so a reply of 14 makes every log-in
        // screen opened by this fixture see a newer version.
        server.Set(QStringLiteral("/api/users/latest-version"),
                   200,
                   R"({"code":200,"message":"ok","data":{"versionCode":"14"}})");
        auto owned = std::make_unique<Platform::LocalPlatformKit>();
        kit = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
        // Registered under the names the tests write into the launcher's prefab fields. The scene
        // id is set as the template is built, so the manager has it from the start.
        Platform::Templates::Register(QStringLiteral("MomentManager"), [](ScreenObject &root) {
            root.AddComponent<MomentManager>()->communitySceneId = QStringLiteral("mud-page");
        });
        Platform::Templates::Register(QStringLiteral("UpdateManager"), [](ScreenObject &root) {
            root.AddComponent<UpdateManager>();
        });
    }
    void TearDown() override
    {
        // The template registry is shared by the whole process, so the names are taken out again
        // for the tests that follow.
        Platform::Templates::Unregister(QStringLiteral("MomentManager"));
        Platform::Templates::Unregister(QStringLiteral("UpdateManager"));
        Platform::PlatformKit::Install(nullptr);
    }

    Engine engine;
    ScriptedHttpServer server;
    Platform::LocalPlatformKit *kit = nullptr;
};

// Opens the log-in screen on the platform build and expects it to bring both managers to life,
// after which the announcement and community buttons lead to the same page.
TEST_F(PlatformLogin, TheLogInScreenBringsTheManagersAndItsButtonsOpenTheGamesPage)
{
    EntryScene scene(server.Port());
    // The platform and the prefab names must be set before Open, because the screen acts on them
    // while it starts.
    scene.config->platform = GamePlatform::TapTap;
    scene.launcher->momentManagerPrefab = QStringLiteral("MomentManager");
    scene.launcher->updateManagerPrefab = QStringLiteral("UpdateManager");
    auto *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<UI::Example::Login>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitForTask(engine, login->versionCheckTask()));
    ASSERT_NE(MomentManager::Instance(), nullptr);
    ASSERT_NE(UpdateManager::Instance(), nullptr);
    // The managers may have come into being during the wait, so they get one more frame to run
    // their own start before the log is read.
    TestSupport::StepFrames(engine, 1);
    EXPECT_TRUE(scene.Logged(QStringLiteral("TapTap Update SDK initialized")));
    // A newer version goes to the kit's own dialog, not to a toast.
    EXPECT_TRUE(scene.Toasts().isEmpty());

    login->OnUpdateAnnouncementClick();
    EXPECT_TRUE(scene.Logged(QStringLiteral("Opening update announcement...")));
    EXPECT_TRUE(scene.Logged(QStringLiteral("Opening update announcement on Android device...")));
    EXPECT_EQ(kit->CommunityOpenings(), 1);
    EXPECT_EQ(kit->LastCommunityScene(), QStringLiteral("mud-page"));
    // The second button goes to the same scene, so the running count rises from 1 to 2 while the
    // last scene id stays the same.
    login->OnTapDynamicLoginClick();
    EXPECT_EQ(kit->CommunityOpenings(), 2);
    EXPECT_EQ(kit->LastCommunityScene(), QStringLiteral("mud-page"));
}

// The platform is left at its default while both prefab names are set as before, so the managers'
// absence comes from the build and not from missing templates.
TEST_F(PlatformLogin, TheStandardBuildMakesNoPlatformManagers)
{
    EntryScene scene(server.Port());
    scene.launcher->momentManagerPrefab = QStringLiteral("MomentManager");
    scene.launcher->updateManagerPrefab = QStringLiteral("UpdateManager");
    auto *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<UI::Example::Login>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitForTask(engine, login->versionCheckTask()));
    EXPECT_EQ(MomentManager::Instance(), nullptr);
    EXPECT_EQ(UpdateManager::Instance(), nullptr);
    // Without a kit dialog to turn to, version 14 against the installed 13 is told in a toast, and
    // that is the only toast.
    EXPECT_EQ(scene.Toasts(), QStringList{QStringLiteral("发现新版本，请更新游戏")});
    // The click finds no manager here and must open nothing.
    login->OnUpdateAnnouncementClick();
    EXPECT_EQ(kit->CommunityOpenings(), 0);
}

} // namespace

namespace {

// How the platform log-in ends, and what the account service answers to the platform account.
enum class KitKind
{
    // Both kinds are a LocalPlatformKit, differing in the availability it is given, so its log-in
    // counter can be read even in the Absent case.
    Simulated,
    Absent
};

// One ending of the platform log-in: what the kit and the service do, and what must be seen
// afterwards.
struct TapLoginCase
{
    const char *name;
    KitKind kit;
    Platform::PlatformKit::LoginOutcome outcome;
    int tapStatus;       // the service's HTTP status for /api/users/tap-login, 0: not listening
    const char *tapBody; // its reply
    bool tapAsked;       // the platform account reached the service
    bool loggedIn;       // the game account it returned logged in
    const char *toast;   // the last toast the player reads
};

// The rows stop at different points of the path. Cancelled, KitError and WithoutTheKit end at the
// kit, so their "{}" reply is never asked for. ServiceRefuses answers HTTP 200 with code 400 in
// the body, so the refusal has to be read from the body. ServiceDown counts as not asked because
// the scripted server never sees the request.
const TapLoginCase kTapLogins[] = {
    {"Success",
     KitKind::Simulated,
     Platform::PlatformKit::LoginOutcome::Success,
     200,
     R"({"code":200,"message":"登录成功","data":{"username":"tapgamer","password":"Fresh12345"}})",
     true,
     true,
     "登录成功！"},
    {"Cancelled",
     KitKind::Simulated,
     Platform::PlatformKit::LoginOutcome::Cancelled,
     200,
     "{}",
     false,
     false,
     "已取消 TapTap 登录"},
    {"KitError",
     KitKind::Simulated,
     Platform::PlatformKit::LoginOutcome::Error,
     200,
     "{}",
     false,
     false,
     "TapTap 登录失败"},
    {"WithoutTheKit",
     KitKind::Absent,
     Platform::PlatformKit::LoginOutcome::Success,
     200,
     "{}",
     false,
     false,
     "TapTap 登录失败：此版本未接入 TapTap 平台组件"},
    {"ServiceRefuses",
     KitKind::Simulated,
     Platform::PlatformKit::LoginOutcome::Success,
     200,
     R"({"code":400,"message":"TapTap账号无效","data":null})",
     true,
     false,
     "TapTap账号登录失败：TapTap账号无效"},
    {"ServiceDown",
     KitKind::Simulated,
     Platform::PlatformKit::LoginOutcome::Success,
     0,
     "",
     false,
     false,
     "网络连接失败，请检查网络设置"},
};

class TapLogins : public ::testing::TestWithParam<TapLoginCase>
{
protected:
    // Kept in TearDown because it also runs when a fatal check leaves the test body early.
    void TearDown() override { Platform::PlatformKit::Install(nullptr); }

    Engine engine;
    ScriptedHttpServer server;
};

// Follows one click through the whole chain: the kit yields a platform account, the service
// exchanges it for a game account, and that account's name and password go through the ordinary
// log-in. Each case breaks the chain at another link, and the request counts show how far it got.
TEST_P(TapLogins, ThePlatformAccountBecomesAGameLogInOrThePlayerIsToldWhy)
{
    const TapLoginCase &c = GetParam();
    // Equal to the bundle version 13, so the version check raises no toast. The wait after the
    // click depends on this, as it takes the first toast for a sign of the log-in's result.
    server.Set(QStringLiteral("/api/users/latest-version"),
               200,
               R"({"code":200,"message":"ok","data":{"versionCode":"13"}})");
    server.Set(
        QStringLiteral("/api/users/login"),
        200,
        R"({"code":200,"message":"ok","data":{"id":5,"username":"tapgamer","isVerified":false}})");
    if (c.tapStatus != 0) {
        server.Set(QStringLiteral("/api/users/tap-login"), c.tapStatus, c.tapBody);
    }
    TestSupport::RefusedPort refused;
    // A service that is down: the log-in screen's own calls are answered, the platform one not.
    EntryScene scene(server.Port());
    if (c.tapStatus == 0) {
        scene.config->developmentServer.apiServerPort = refused.port();
    }
    scene.config->platform = GamePlatform::TapTap;
    auto owned = std::make_unique<Platform::LocalPlatformKit>(
        QStringLiteral("tap-union-7"),
        c.kit == KitKind::Simulated ? Platform::LocalPlatformKit::Availability::Simulated
                                    : Platform::LocalPlatformKit::Availability::Absent);
    Platform::LocalPlatformKit *kit = owned.get();
    // The outcome is loaded before the click because the kit uses it for the next log-in it is
    // asked for.
    kit->SetNextLoginOutcome(c.outcome);
    // Has to happen before Open, since opening the screen is what initialises the kit.
    Platform::PlatformKit::Install(std::move(owned));

    auto *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<UI::Example::Login>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitForTask(engine, login->versionCheckTask()));
    EXPECT_TRUE(kit->IsInitialized()) << "the platform build's log-in screen starts the kit";
    ASSERT_NE(login->tapLoginButton, nullptr);
    ASSERT_TRUE(login->tapLoginButton->gameObject()->ActiveInHierarchy());
    // Goes through the button's own event, so the wiring between button and handler is tested too.
    login->tapLoginButton->onClick.Invoke();
    // Both conditions are needed: a toast alone could be seen while a request is still running,
    // and the counts and fields below would then be read too early.
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return !scene.Toasts().isEmpty() && login->lastRequestTask().IsDone(); },
        1200,
        2))
        << scene.lines.join('\n').toStdString();
    // A single attempt in every case, including the failing ones: nothing is retried behind the
    // player's back.
    EXPECT_EQ(kit->LogIns(), 1);
    // Toasts come oldest first and earlier ones may still be alive, so the last one is the
    // verdict.
    EXPECT_EQ(scene.Toasts().last(), QString::fromUtf8(c.toast))
        << scene.Toasts().join('|').toStdString();

    EXPECT_EQ(server.CountFor(QStringLiteral("/api/users/tap-login")), c.tapAsked ? 1 : 0);
    if (c.tapAsked) {
        const auto &sent
            = *std::find_if(server.Requests().begin(), server.Requests().end(), [](const auto &r) {
                  return r.path == "/api/users/tap-login";
              });
        // Compared as parsed objects, so key order and spacing don't matter, while an extra field
        // beside the account id would fail.
        EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
                  (QJsonObject{{QStringLiteral("tapAccount"), QStringLiteral("tap-union-7")}}));
        EXPECT_TRUE(scene.Logged(QStringLiteral("TapTap登录成功，当前用户 ID：tap-union-7")));
    }
    // The ordinary log-in is called only with an account that the service returned; a refusal or a
    // kit failure must not reach it.
    EXPECT_EQ(server.CountFor(QStringLiteral("/api/users/login")), c.loggedIn ? 1 : 0);
    if (c.loggedIn) {
        // The returned name is shown in the form and stored, so it must match in both places.
        EXPECT_EQ(login->usernameInput->text(), QStringLiteral("tapgamer"));
        EXPECT_EQ(Platform::PreferenceStore::GetString(QStringLiteral("LoginName")),
                  QStringLiteral("tapgamer"));
    }
    // The game account's password the service hands back never reaches the log in clear.
    for (const QString &line : scene.lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("Fresh12345"))) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes,
                         TapLogins,
                         ::testing::ValuesIn(kTapLogins),
                         [](const auto &info) { return std::string(info.param.name); });

// The platform log-in against the real world: the platform account gets a game account on
// first use, which logs in and, not yet verified, is sent to the real-name form.
TEST(TapLoginWithTheWorld, AFirstPlatformLogInMakesAGameAccountAndAsksForVerification)
{
    // Declared before the engine and the scene, so it is destroyed after them and the service is
    // still there while they shut down.
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    Engine engine;
    EntryScene scene(world.AccountPort());
    scene.config->platform = GamePlatform::TapTap;
    Platform::PlatformKit::Install(
        std::make_unique<Platform::LocalPlatformKit>(QStringLiteral("tap-union-world-1")));
    auto *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<UI::Example::Login>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitForTask(engine, login->versionCheckTask()));
    login->OnTapLoginClick();
    // The verification form is the end of the chain: it can open only after the account was made
    // and logged in, so no step in between needs a wait of its own.
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return scene.IsOpen(AccountTemplates::kVerify); },
        1200,
        2))
        << scene.lines.join('\n').toStdString();
    // The service picks the new account's name, so only its prefix can be checked.
    EXPECT_TRUE(login->usernameInput->text().startsWith(QStringLiteral("tap")));
    EXPECT_EQ(scene.Toasts().last(), QStringLiteral("请完成实名认证"));
    // The masked form must be in the log, which shows that the exchange was logged and the
    // password replaced.
    EXPECT_TRUE(scene.LoggedContaining(QStringLiteral("\"password\":\"******\"")));
    // A plain TEST has no TearDown, so the slot is emptied here.
    Platform::PlatformKit::Install(nullptr);
}

} // namespace

namespace {

// The platform build with nothing to show an update dialog: version 14 against 13 must still reach
// the player, and the log must say why the kit was not asked.
TEST_F(PlatformLogin, WithoutTheKitANewerVersionIsStillToldInAToast)
{
    // Replaces the kit that SetUp installed, so the fixture's `kit` pointer must not be used from
    // here on.
    Platform::PlatformKit::Install(nullptr); // the build's own: no platform kit
    EntryScene scene(server.Port());
    scene.config->platform = GamePlatform::TapTap;
    auto *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<UI::Example::Login>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitForTask(engine, login->versionCheckTask()));
    EXPECT_EQ(scene.Toasts(), QStringList{QStringLiteral("发现新版本，请更新游戏")});
    EXPECT_TRUE(
        scene.Logged(QStringLiteral("Update check not made: 此版本未接入 TapTap 平台组件")));
}

} // namespace
