/*
 * Tests the local platform kit, which answers log-in, community, update and review requests
 * without a real service. A log-in gives back a shared handle at once and completes it on a later
 * turn, so the tests pump events or step the engine until the handle is done and only then read
 * outcome, error text and account. The other actions answer directly through their return value
 * and an error string. Initialize has to come before a log-in can succeed.
 */
#include "platform/device/LocalPlatformKit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using Outcome = PlatformKit::LoginOutcome;

namespace {

// The second value is a recognisable marker: the logging test searches the captured lines for it.
PlatformKit::Options Options()
{
    return {"client-id", "token-must-stay-secret", "CN", "zh_Hans", true};
}

// The handle is taken by value, so the suspended task holds its own share of it and the caller
// need not keep one. The string is only pointed to and must outlive the task.
FrameTask AwaitLogin(std::shared_ptr<PlatformKit::Login> login, QString *unionId)
{
    co_await login;
    *unionId = login->account.unionId;
}

} // namespace

TEST(LocalPlatformKit, LogInEndsAsChosenAndOnlyLater)
{
    LocalPlatformKit kit("fake-42");
    // Before Initialize the error can be read from the returned handle straight away, with no
    // pumping.
    EXPECT_EQ(kit.LogIn({"public_profile"})->outcome, Outcome::Error) << "not initialised";
    kit.Initialize(Options());
    struct Case
    {
        Outcome outcome;
        bool accountAfter;
    };
    for (const Case c : {Case{Outcome::Cancelled, false},
                         Case{Outcome::Error, false},
                         Case{Outcome::Success, true}}) {
        // Clears the account of an earlier round, so that the account found after this log-in can
        // only come from this log-in.
        kit.LogOut();
        kit.SetNextLoginOutcome(c.outcome);
        const auto login = kit.LogIn({"public_profile"});
        EXPECT_FALSE(login->IsDone()) << "the continuation runs on a later turn";
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return login->IsDone(); }));
        EXPECT_EQ(login->outcome, c.outcome);
        EXPECT_EQ(kit.CurrentAccount().has_value(), c.accountAfter);
        // Error text goes with the Error outcome alone; a cancelled log-in leaves it empty.
        EXPECT_EQ(login->errorText.isEmpty(), c.outcome != Outcome::Error);
    }
    // Success is the last row of the table, so its account is still there after the loop.
    EXPECT_EQ(kit.CurrentAccount()->unionId, "fake-42");
    EXPECT_EQ(kit.CurrentAccount()->ToJson().value("unionId").toString(), "fake-42");
    kit.LogOut();
    EXPECT_FALSE(kit.CurrentAccount());
}

TEST(LocalPlatformKit, FrameTaskAwaitsTheLogIn)
{
    Engine engine;
    LocalPlatformKit kit;
    kit.Initialize(Options());
    QString unionId;
    // The log-in starts while the argument is being built, before the task runs. The task then
    // suspends on the handle and resumes once it is done, which takes engine steps. The id is the
    // one a kit built without arguments uses.
    const TaskHandle task
        = ScreenObject::Create("Login")->StartTask(AwaitLogin(kit.LogIn({"basic_info"}), &unionId));
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return task.IsDone(); },
        60,
        0));
    EXPECT_EQ(unionId, "local-player");
}

// The inner scope destroys the kit while the log-in is still pending. The handle survives through
// its shared pointer and must be completed with an error, or whoever awaits it would wait for
// ever.
TEST(LocalPlatformKit, PendingLogInEndsWhenTheKitGoes)
{
    std::shared_ptr<PlatformKit::Login> login;
    {
        LocalPlatformKit kit;
        kit.Initialize(Options());
        login = kit.LogIn({"public_profile"});
    }
    EXPECT_TRUE(login->IsDone());
    EXPECT_EQ(login->outcome, Outcome::Error);
}

TEST(LocalPlatformKit, FeedReviewAndUpdateAreCountedAndTheTokenNeverLogged)
{
    QStringList lines;
    const int listener = Log::AddListener([&](const LogEntry &e) { lines.append(e.message); });
    LocalPlatformKit kit;
    kit.Initialize(Options());
    std::vector<std::pair<int, QString>> feed;
    kit.SetCommunityCallback([&](int code, const QString &msg) { feed.emplace_back(code, msg); });
    QString error;
    EXPECT_TRUE(kit.OpenCommunity(QString(), &error));
    EXPECT_TRUE(kit.OpenCommunity("game-page", &error));
    // Without a callback the next opening still succeeds and is counted, but nothing is fed: three
    // openings, two feed entries. It also names no scene, so the earlier page name must not linger
    // as the last scene.
    kit.SetCommunityCallback(nullptr);
    EXPECT_TRUE(kit.OpenCommunity(QString(), &error));
    EXPECT_EQ(kit.CommunityOpenings(), 3);
    EXPECT_EQ(feed.size(), 2u);
    EXPECT_EQ(kit.LastCommunityScene(), "");
    bool cancelled = false;
    EXPECT_TRUE(kit.CheckForUpdate([&] { cancelled = true; }, &error));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(kit.OpenReviewPage(&error));
    EXPECT_EQ(kit.ReviewOpenings(), 1);
    // A page that fails to open returns false, gives a reason and is not counted, so the count
    // stays at 1.
    kit.SetReviewPageOpens(false);
    EXPECT_FALSE(kit.OpenReviewPage(&error));
    EXPECT_EQ(error, "store unreachable");
    EXPECT_EQ(kit.ReviewOpenings(), 1);
    // The listener writes to a local list, so it is taken off before that list goes away.
    Log::RemoveListener(listener);
    // Without any captured lines the search for the token would pass without proving a thing.
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.join('\n').contains("token-must-stay-secret"));
    EXPECT_EQ(kit.LastOptions().clientToken, "token-must-stay-secret");
}

TEST(PlatformKit, LocalStandInIsInstalledByDefault)
{
    PlatformKit &kit = PlatformKit::Current();
    EXPECT_FALSE(kit.IsInitialized());
    EXPECT_FALSE(kit.Version().isEmpty());
    EXPECT_NE(dynamic_cast<LocalPlatformKit *>(&kit), nullptr);
    // A build without the platform's kit: nothing pretends to work.
    EXPECT_FALSE(kit.IsAvailable());
}

TEST(PlatformKit, WithoutTheKitEveryActionFailsAndSaysWhy)
{
    LocalPlatformKit kit("nobody", LocalPlatformKit::Availability::Absent);
    // Initialising works even when the kit is absent; only the actions after it fail.
    kit.Initialize(Options());
    EXPECT_TRUE(kit.IsInitialized());
    const QString reason = QString::fromUtf8(LocalPlatformKit::ABSENT_REASON);
    const auto login = kit.LogIn({"public_profile"});
    EXPECT_FALSE(login->IsDone()) << "it fails the way a real log-in would: later";
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return login->IsDone(); }));
    EXPECT_EQ(login->outcome, Outcome::Error);
    EXPECT_EQ(login->errorText, reason);
    EXPECT_FALSE(kit.CurrentAccount());

    bool fed = false;
    kit.SetCommunityCallback([&](int, const QString &) { fed = true; });
    bool cancelled = false;
    // Wrapping the calls in one signature puts them all through the same checks: false, the fixed
    // reason, and neither the feed nor the cancel callback run.
    struct Action
    {
        const char *name;
        std::function<bool(QString *)> run;
    };
    const Action actions[] = {
        {"community", [&](QString *e) { return kit.OpenCommunity(QString(), e); }},
        {"community page", [&](QString *e) { return kit.OpenCommunity("game-page", e); }},
        {"update", [&](QString *e) { return kit.CheckForUpdate([&] { cancelled = true; }, e); }},
        {"review", [&](QString *e) { return kit.OpenReviewPage(e); }},
    };
    for (const Action &a : actions) {
        // A new string for each action, so a reason left by the one before cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(a.run(&error)) << a.name;
        EXPECT_EQ(error, reason) << a.name;
    }
    EXPECT_FALSE(fed);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(kit.CommunityOpenings() + kit.ReviewOpenings(), 0);
}
