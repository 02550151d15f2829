#include "EntryScene.h"
#include "ScriptedHttpServer.h"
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
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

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
    void Initialize(const Options &options) override
    {
        initialized = true;
        options_ = options;
    }
    [[nodiscard]] bool IsInitialized() const override { return initialized; }
    [[nodiscard]] QString Version() const override { return QStringLiteral("recording"); }
    [[nodiscard]] std::shared_ptr<Login> LogIn(const QStringList &) override
    {
        return std::make_shared<Login>();
    }
    [[nodiscard]] std::optional<Account> CurrentAccount() const override { return {}; }
    void LogOut() override {}
    void OpenCommunity(const QString &sceneId) override { openedScenes << sceneId; }
    void SetCommunityCallback(FeedCallback callback) override { feed = std::move(callback); }
    void CheckForUpdate(std::function<void()> onCancel) override
    {
        ++updateChecks;
        cancel = std::move(onCancel);
    }
    bool OpenReviewPage(QString *) override { return true; }

    bool initialized = false;
    Options options_;
    QStringList openedScenes;
    FeedCallback feed;
    int updateChecks = 0;
    std::function<void()> cancel;
};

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
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
        auto owned = std::make_unique<RecordingKit>();
        kit = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
        Engine::ConstructionScope scope;
        auto *launcher = ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        config = std::make_shared<GameConfig>();
        config->_isDebugMode = GetParam().debug;
        config->platform = GetParam().platform;
        config->tapClientId = QStringLiteral("client-id-1");
        config->tapClientToken = QStringLiteral("very-secret-token");
        launcher->_gameConfig = config;
    }
    void TearDown() override
    {
        Platform::PlatformKit::Install(nullptr);
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    [[nodiscard]] bool Platform() const { return GetParam().platform == GamePlatform::TapTap; }
    // Written only when debug logging is on.
    [[nodiscard]] bool DebugLine(const QString &line) const
    {
        return lines.contains(line) == (GetParam().debug);
    }

    Engine engine;
    RecordingKit *kit = nullptr;
    std::shared_ptr<GameConfig> config;
    QStringList lines;

private:
    int _handle = 0;
};

TEST_P(PlatformServices, MomentManagerListensToTheFeedWhileItLivesOnThePlatformBuild)
{
    auto *moments = ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    moments->communitySceneId = QStringLiteral("mud-page");
    TestSupport::StepFrames(engine, 1);
    ASSERT_EQ(static_cast<bool>(kit->feed), Platform());
    if (kit->feed) {
        kit->feed(7, QStringLiteral("closed"));
        EXPECT_TRUE(DebugLine(QStringLiteral("TapMoment callback: code=7, msg=closed")));
    }

    moments->OpenUpdateAnnouncement();
    EXPECT_EQ(kit->openedScenes,
              Platform() ? QStringList{QStringLiteral("mud-page")} : QStringList());
    if (Platform()) {
        EXPECT_TRUE(DebugLine(QStringLiteral("Opening update announcement on Android device...")));
    }

    kit->feed = [](int, const QString &) {}; // set again so that clearing shows
    engine.Destroy(moments->gameObject());
    TestSupport::StepFrames(engine, 1);
    EXPECT_EQ(MomentManager::Instance(), nullptr);
    EXPECT_EQ(static_cast<bool>(kit->feed), !Platform());
}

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
        EXPECT_EQ(kit->options_.logging, GetParam().debug);
        EXPECT_TRUE(DebugLine(QStringLiteral("TapTap Update SDK initialized")));
    }
    updates->CheckForUpdate();
    EXPECT_EQ(kit->updateChecks, Platform() ? 1 : 0);
    if (kit->cancel) {
        kit->cancel();
        EXPECT_TRUE(DebugLine(QStringLiteral("User cancelled the update")));
    }
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("very-secret-token"))) << line.toStdString();
    }
}

TEST_P(PlatformServices, ASecondManagerDestroysItselfAndTheFirstSurvivesSceneLoads)
{
    engine.RegisterScene(QStringLiteral("Next"), [] {});
    auto *moments = ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    auto *updates = ScreenObject::Create("UpdateManager")->AddComponent<UpdateManager>();
    ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    ScreenObject::Create("UpdateManager")->AddComponent<UpdateManager>();
    ASSERT_TRUE(engine.LoadScene(QStringLiteral("Next")));
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(MomentManager::Instance(), moments);
    EXPECT_EQ(UpdateManager::Instance(), updates);
    int live = 0;
    for (ScreenObject *root : engine.Roots()) {
        live += (root->GetComponent<MomentManager>() != nullptr)
                + (root->GetComponent<UpdateManager>() != nullptr);
    }
    EXPECT_EQ(live, 2);
    // The survivor's feed callback stays set: the copy's end must not clear it.
    EXPECT_EQ(static_cast<bool>(kit->feed), Platform());
}

TEST_P(PlatformServices, TheLaunchersKitStartInitialisesWithLoggingAndOpensTheFeed)
{
    GameLauncher::hooks().initTapSdk = &MomentManager::InitKitAndOpenFeed;
    GameLauncher::Instance()->InitTapSDK();
    EXPECT_TRUE(kit->initialized);
    EXPECT_TRUE(kit->options_.logging);
    EXPECT_EQ(kit->options_.clientId, QStringLiteral("client-id-1"));
    EXPECT_EQ(kit->openedScenes, QStringList{QString()});

    auto *moments = ScreenObject::Create("MomentManager")->AddComponent<MomentManager>();
    moments->communitySceneId = QStringLiteral("mud-page");
    GameLauncher::Instance()->InitTapSDK();
    EXPECT_EQ(kit->openedScenes.last(), QStringLiteral("mud-page"));
    GameLauncher::hooks().initTapSdk = nullptr;
}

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
        server.Set(QStringLiteral("/api/users/latest-version"),
                   200,
                   R"({"code":200,"message":"ok","data":{"versionCode":"14"}})");
        auto owned = std::make_unique<Platform::LocalPlatformKit>();
        kit = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
        Platform::Templates::Register(QStringLiteral("MomentManager"), [](ScreenObject &root) {
            root.AddComponent<MomentManager>()->communitySceneId = QStringLiteral("mud-page");
        });
        Platform::Templates::Register(QStringLiteral("UpdateManager"), [](ScreenObject &root) {
            root.AddComponent<UpdateManager>();
        });
    }
    void TearDown() override
    {
        Platform::Templates::Unregister(QStringLiteral("MomentManager"));
        Platform::Templates::Unregister(QStringLiteral("UpdateManager"));
        Platform::PlatformKit::Install(nullptr);
    }

    Engine engine;
    ScriptedHttpServer server;
    Platform::LocalPlatformKit *kit = nullptr;
};

TEST_F(PlatformLogin, TheLogInScreenBringsTheManagersAndItsButtonsOpenTheGamesPage)
{
    EntryScene scene(server.Port());
    scene.config->platform = GamePlatform::TapTap;
    scene.launcher->momentManagerPrefab = QStringLiteral("MomentManager");
    scene.launcher->updateManagerPrefab = QStringLiteral("UpdateManager");
    auto *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<UI::Example::Login>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitForTask(engine, login->versionCheckTask()));
    ASSERT_NE(MomentManager::Instance(), nullptr);
    ASSERT_NE(UpdateManager::Instance(), nullptr);
    TestSupport::StepFrames(engine, 1);
    EXPECT_TRUE(scene.Logged(QStringLiteral("TapTap Update SDK initialized")));
    // A newer version goes to the kit's own dialog, not to a toast.
    EXPECT_TRUE(scene.Toasts().isEmpty());

    login->OnUpdateAnnouncementClick();
    EXPECT_TRUE(scene.Logged(QStringLiteral("Opening update announcement...")));
    EXPECT_TRUE(scene.Logged(QStringLiteral("Opening update announcement on Android device...")));
    EXPECT_EQ(kit->CommunityOpenings(), 1);
    EXPECT_EQ(kit->LastCommunityScene(), QStringLiteral("mud-page"));
    login->OnTapDynamicLoginClick();
    EXPECT_EQ(kit->CommunityOpenings(), 2);
    EXPECT_EQ(kit->LastCommunityScene(), QStringLiteral("mud-page"));
}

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
    EXPECT_EQ(scene.Toasts(), QStringList{QStringLiteral("发现新版本，请更新游戏")});
    login->OnUpdateAnnouncementClick();
    EXPECT_EQ(kit->CommunityOpenings(), 0);
}

} // namespace
