/*
 * Drives the log-in test screen through simulated taps and judges it by the log lines it writes
 * and the calls a local platform kit records. Make has to run first in a test: it installs the
 * kit, starts collecting messages in lines, and builds a launcher with its config before the
 * screen itself. Tap and WaitFor then step the one engine the fixture owns, so the effect of a tap
 * shows up in lines or in the kit's counters. The parameterised suite uses the same helpers for
 * log-ins that end without an account.
 */
#include "account/SingleLogin.h"

#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/device/LocalPlatformKit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/overlay/Overlay.h"
#include "platform/ui/Screen.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

using Availability = Platform::LocalPlatformKit::Availability;
using Outcome = Platform::PlatformKit::LoginOutcome;

// The test screen on its own, as `mudclient --scene SingleLogin` shows it, with debug logging
// off: its lines are written all the same.
class SingleLoginScreen : public ::testing::Test
{
protected:
    void Make(Availability availability)
    {
        auto owned
            = std::make_unique<Platform::LocalPlatformKit>(QStringLiteral("tap-9"), availability);
        // Install takes over ownership, so only this plain pointer stays behind for the tests; it
        // is meant for use until TearDown installs a null kit.
        kit = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
        Platform::Log::SetStderrEnabled(false);
        // The listener captures this fixture, so TearDown has to remove it by this handle before
        // the fixture is destroyed.
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
        Platform::Engine::ConstructionScope scope;
        auto *launcher
            = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = false;
        config->tapClientId = QStringLiteral("client-9");
        config->tapClientToken = QStringLiteral("token-9-secret");
        // The launcher has its config before the screen is created, and no frame runs inside Make,
        // so a test can still set up the kit before the first one.
        launcher->_gameConfig = config;
        screen
            = Platform::ScreenObject::Create(SingleLogin::SCENE_NAME)->AddComponent<SingleLogin>();
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
        Platform::PlatformKit::Install(nullptr);
    }

    // A press and release on a control, seen by the overlay in the next frame.
    void Tap(QRectF control)
    {
        TestSupport::StepFrames(engine, 1); // the control is on screen
        overlay.PointerPressed(control.center());
        overlay.PointerReleased(control.center());
        TestSupport::StepFrames(engine, 1);
    }
    [[nodiscard]] SingleLogin::Layout Layout() const
    {
        // The rectangles come from the screen class's own layout function at the current screen
        // size, so the tests keep no coordinates of their own.
        return SingleLogin::LayoutFor(Platform::Screen::size());
    }
    bool WaitFor(const QString &line)
    {
        // A message has to equal the line in full, and one logged before the call counts as well.
        // The result is false when the limit of 120 is used up.
        return TestSupport::StepUntil(
            engine,
            [&] { return lines.contains(line); },
            120,
            1);
    }

    // Declared before the overlay, which is built from it: members are constructed in this order
    // and destroyed in reverse, so the engine outlives the overlay.
    Platform::Engine engine;
    Platform::Overlay overlay{engine};
    Platform::LocalPlatformKit *kit = nullptr;
    SingleLogin *screen = nullptr;
    QStringList lines;

private:
    int _handle = 0;
};

TEST_F(SingleLoginScreen, StartsTheKitAndEachButtonDoesItsOneThing)
{
    Make(Availability::Simulated);
    TestSupport::StepFrames(engine, 1);
    ASSERT_TRUE(kit->IsInitialized());
    EXPECT_EQ(kit->LastOptions().clientId, QStringLiteral("client-9"));
    EXPECT_EQ(kit->LastOptions().clientToken, QStringLiteral("token-9-secret"));
    EXPECT_EQ(kit->LastOptions().region, QStringLiteral("CN"));
    EXPECT_EQ(kit->LastOptions().language, QStringLiteral("zh_Hans"));
    EXPECT_TRUE(kit->LastOptions().logging);

    Tap(Layout().login);
    ASSERT_TRUE(WaitFor(QStringLiteral("登录成功，当前用户 ID：tap-9")));
    EXPECT_TRUE(lines.contains(QStringLiteral("当前未登录，接下来开始登录。。。")));
    EXPECT_EQ(kit->LogIns(), 1);
    // The second tap finds an account already there, so it only writes a line; the count of
    // log-ins has to stay at 1.
    Tap(Layout().login);
    EXPECT_EQ(lines.last(), QStringLiteral("当前已登录，可以进入游戏！"));
    EXPECT_EQ(kit->LogIns(), 1);

    Tap(Layout().userInfo);
    // The kit was made with the id "tap-9", which appears here unchanged as unionId and with
    // "-open" added as openId.
    EXPECT_EQ(
        lines.last(),
        QStringLiteral(
            R"(当前账户的信息：{"name":"本地玩家","openId":"tap-9-open","unionId":"tap-9"})"));
    Tap(Layout().feed);
    EXPECT_EQ(kit->CommunityOpenings(), 1);
    Tap(Layout().logout);
    EXPECT_EQ(lines.last(), QStringLiteral("退出登录"));
    Tap(Layout().userInfo);
    EXPECT_EQ(lines.last(), QStringLiteral("当前账户的信息：null"));
    EXPECT_EQ(screen->LastLine(), lines.last());

    // What a person sees: the version on top, four buttons, the last line under them.
    TestSupport::StepFrames(engine, 1);
    QImage picture(Platform::Screen::size().toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(20, 20, 24));
    QPainter painter(&picture);
    overlay.Paint(painter);
    painter.end();
    // Six is the version, the four buttons and the last line: 1 + 4 + 1.
    EXPECT_GE(overlay.ItemCount(), 6);
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    // Without MUD_SCREENSHOT_DIR, or with it empty, the picture goes to the tests' data folder, so
    // saving is checked on every run.
    EXPECT_TRUE(picture.save(
        QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("single-login.png")));
    // This loop comes last so that it covers what every step above has logged: the client token
    // must appear in none of it.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("token-9-secret"))) << line.toStdString();
    }
}

struct FailureCase
{
    const char *name;
    Availability availability;
    Outcome outcome;
    const char *loginLine;
    const char *feedLine;
};

// In the last row the outcome is Success and the log-in still fails, because an absent kit decides
// the result before the outcome matters.
const FailureCase kFailures[] = {
    {"Cancelled", Availability::Simulated, Outcome::Cancelled, "用户取消登录", "已开启动态页面"},
    {"KitError",
     Availability::Simulated,
     Outcome::Error,
     "登录失败，出现异常：Local log-in failed (scopes basic_info)",
     "已开启动态页面"},
    {"WithoutTheKit",
     Availability::Absent,
     Outcome::Success,
     "登录失败，出现异常：此版本未接入 TapTap 平台组件",
     "无法开启动态页面：此版本未接入 TapTap 平台组件"},
};

class SingleLoginFailures : public SingleLoginScreen,
                            public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(SingleLoginFailures, EndsAreWrittenAsTheyHappened)
{
    const FailureCase &c = GetParam();
    Make(c.availability);
    // The outcome has to be set before the tap that starts the log-in. The kit object exists even
    // when its availability is Absent, so the pointer can be used in each case.
    kit->SetNextLoginOutcome(c.outcome);
    Tap(Layout().login);
    ASSERT_TRUE(WaitFor(QString::fromUtf8(c.loginLine))) << lines.join('\n').toStdString();
    EXPECT_FALSE(kit->CurrentAccount());
    Tap(Layout().feed);
    // No waiting here: the feed button's line has to be written within the frames that Tap itself
    // runs.
    EXPECT_EQ(lines.last(), QString::fromUtf8(c.feedLine));
}

INSTANTIATE_TEST_SUITE_P(Ends,
                         SingleLoginFailures,
                         ::testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
