/*
 * Lets frame time run past the rating reminder's five minutes, answers the dialog it opens and
 * checks what the player sees, what is logged and what is remembered. StartRun plays a new process
 * by replacing the manager, and PassSeconds then moves its clock. The runs are tied together by
 * one key in the preference store: once it exists the next run stays silent, so the fixture
 * deletes it before and after each test. Which platform kit is installed decides whether "rate
 * now" opens a page or ends in a toast.
 */
#include "account/RatingManager.h"

#include "platform/device/LocalPlatformKit.h"
#include "platform/device/PlatformKit.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/InputField.h"
#include "popups/DialogPrefabController.h"
#include "popups/Dialogs/DialogFixture.h"
#include "popups/Toast.h"

#include <gtest/gtest.h>
#include <memory>

#include <QDir>

using Manager::RatingManager;

namespace {

// An unset variable and an empty one are treated alike: both fall back to the test data folder.
// With MUD_SCREENSHOT_DIR=/tmp/shots, "rating-dialog.png" becomes /tmp/shots/rating-dialog.png.
QString ShotPath(const QString &file)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath(file);
}

// Taken from the manager's own constant, so the tests look at the very key it writes.
const QString kReminded = QString::fromLatin1(RatingManager::PREF_HAS_RATING_REMINDED);

// A kit whose review page cannot open (the real kit's failure cannot be caused here).
class ClosedReviewKit final : public Platform::PlatformKit
{
public:
    void Initialize(const Options &) override {}
    [[nodiscard]] bool IsInitialized() const override { return true; }
    [[nodiscard]] bool IsAvailable() const override { return true; }
    [[nodiscard]] QString Version() const override { return QStringLiteral("closed"); }
    // Marked done at once, so code waiting on the log-in would not hang.
    [[nodiscard]] std::shared_ptr<Login> LogIn(const QStringList &) override
    {
        auto login = std::make_shared<Login>();
        login->done = true;
        return login;
    }
    [[nodiscard]] std::optional<Account> CurrentAccount() const override { return {}; }
    void LogOut() override {}
    bool OpenCommunity(const QString &, QString *) override { return false; }
    void SetCommunityCallback(FeedCallback) override {}
    bool CheckForUpdate(std::function<void()>, QString *) override { return false; }
    // The text written here turns up in the expected debug line, after "Failed to open TapTap
    // rating: ".
    bool OpenReviewPage(QString *error) override
    {
        *error = QStringLiteral("store unreachable");
        return false;
    }
};

// The play scene with the real quick dialog, a rating manager made as the launcher makes it
// (a survivor of scene loads) and the real preference file.
class RatingReminder : public DialogFixture
{
protected:
    // The key goes before the base fixture builds the scene, so nothing made there can find an
    // answer left by an earlier test; Save carries the removal into the file.
    void SetUp() override
    {
        Platform::PreferenceStore::DeleteKey(kReminded);
        Platform::PreferenceStore::Save();
        DialogFixture::SetUp();
    }
    // The kit and the key are shared beyond this fixture, so both are put back even after a failed
    // test.
    void TearDown() override
    {
        Platform::PlatformKit::Install(nullptr);
        Platform::PreferenceStore::DeleteKey(kReminded);
        Platform::PreferenceStore::Save();
        DialogFixture::TearDown();
    }

    // One run of the process: a fresh manager counting its 300 s from now.
    RatingManager *StartRun()
    {
        // Removed immediately and not at the end of a frame, so that the old manager is gone
        // before the new one is created and two never count side by side.
        if (RatingManager *old = RatingManager::Instance()) {
            engine->DestroyImmediate(old->gameObject());
        }
        auto *rating
            = Platform::ScreenObject::Create("RatingManager")->AddComponent<RatingManager>();
        Step();
        return rating;
    }

    // Frame time passes in large frames: the reminder counts seconds of frame time.
    void PassSeconds(double seconds)
    {
        // The last step is cut to what remains, so the sum is exact: 301 s become thirty steps of
        // 10 s and one of 1 s.
        for (double passed = 0; passed < seconds; passed += 10) {
            engine->Step(std::min(10.0, seconds - passed));
        }
        Step(3); // the dialog's layout settles
    }

    // Null while no dialog is open under the reminder's key, which the tests use as the sign that
    // it did not ask or has closed.
    [[nodiscard]] Platform::ScreenObject *Dialog() const
    {
        return PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(RatingManager::DIALOG_KEY));
    }

    // Null both when no dialog is open and when no button carries the label.
    [[nodiscard]] Platform::ScreenObject *ButtonLabelled(const QString &label) const
    {
        Platform::ScreenObject *dialog = Dialog();
        if (!dialog) {
            return nullptr;
        }
        auto *controller = dialog->GetComponentInChildren<DialogPrefabController>();
        for (Platform::ScreenObject *button : Live(controller->buttonContainer.Get())) {
            if (LabelOf(button) == label) {
                return button;
            }
        }
        return nullptr;
    }
};

// Brackets the 300 s delay: nothing after 290 s, the dialog after 310 s. The margin of 10 s on
// each side leaves room for the extra frames that StartRun and PassSeconds step.
TEST_F(RatingReminder, AsksAfterFiveMinutesOnTheStandardBuildWithTheTextAndTwoButtons)
{
    ASSERT_FALSE(config->IsPlatform(GamePlatform::TapTap));
    StartRun();
    PassSeconds(290);
    EXPECT_EQ(Dialog(), nullptr);
    PassSeconds(20);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Logged(QStringLiteral("Showing rating dialog...")));
    // The reminder looks for an open dialog first; this line shows that it found none and had to
    // open one itself.
    EXPECT_TRUE(Logged(QStringLiteral("Cannot find dialog with key: 快捷提示")));
    auto *controller = Dialog()->GetComponentInChildren<DialogPrefabController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->contentText->text(), RatingManager::RatingText());
    EXPECT_TRUE(RatingManager::RatingText().startsWith(QStringLiteral("亲爱的玩家：\r\n\r\n感谢")));
    EXPECT_NE(ButtonLabelled(QStringLiteral("现在评价")), nullptr);
    EXPECT_NE(ButtonLabelled(QStringLiteral("以后再说")), nullptr);
    // The quick dialog is shared with uses that ask for text, so its input field has to be hidden
    // here.
    EXPECT_FALSE(controller->inputField->gameObject()->ActiveSelf());
    ASSERT_TRUE(
        Platform::CanvasRenderer::SaveScreenshot(ShotPath(QStringLiteral("rating-dialog.png")),
                                                 QSize(540, 960)));
    // Opened in the cover container of the play scene.
    EXPECT_EQ(Dialog()->Parent(), cover);
    // It runs once per process.
    PassSeconds(400);
    // 710 s have passed by now, more than twice the delay, so a timer that started over would have
    // shown a second line.
    EXPECT_EQ(Count(QStringLiteral("Showing rating dialog...")), 1);
}

// Which kit answers "现在评价".
enum class Kit
{
    Simulated,   // the local simulation: the review page opens
    StoreClosed, // a kit whose review page cannot open now
    Absent       // a build without the platform's kit (what is installed by default)
};

// One tap on one button with one kit, and all that must follow from it. A null `toast` or `logged`
// means that none may appear.
struct AnswerCase
{
    const char *name;
    const char *button;
    Kit kit;
    bool answered;      // "HasRatingReminded" exists afterwards
    int reviewOpenings; // on the simulated kit
    const char *toast;  // what the player reads, if anything
    const char *logged; // the debug error, if any
};

// RatingReminder is already a gtest fixture, so only the parameter part is added; TestWithParam
// would bring in a second Test base.
class RatingAnswers : public RatingReminder, public ::testing::WithParamInterface<AnswerCase>
{
};

// Covers two runs: the first taps a button and checks the immediate effects, the second shows
// whether the answer was remembered.
TEST_P(RatingAnswers, AnAnswerClosesTheDialogAndDecidesTheNextRun)
{
    const AnswerCase &c = GetParam();
    // Stays null unless the simulated kit is installed, so the count of review openings is checked
    // only where there is one.
    Platform::LocalPlatformKit *local = nullptr;
    switch (c.kit) {
    case Kit::Simulated: {
        auto owned = std::make_unique<Platform::LocalPlatformKit>();
        local = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
        break;
    }
    case Kit::StoreClosed:
        Platform::PlatformKit::Install(std::make_unique<ClosedReviewKit>());
        break;
    case Kit::Absent:
        Platform::PlatformKit::Install(nullptr);
        // Current() still returns a usable object when nothing is installed; it just reports
        // itself unavailable.
        ASSERT_FALSE(Platform::PlatformKit::Current().IsAvailable());
        break;
    }
    StartRun();
    PassSeconds(301);
    Tap(ButtonLabelled(QString::fromUtf8(c.button)));
    Step(2);
    // The dialog closes on every answer, even when the review page failed to open.
    EXPECT_EQ(Dialog(), nullptr);
    // A failed "rate now" leaves no key, so the player is asked again in a later run.
    EXPECT_EQ(Platform::PreferenceStore::HasKey(kReminded), c.answered);
    if (local) {
        EXPECT_EQ(local->ReviewOpenings(), c.reviewOpenings);
    }
    // No toast gives an empty string, so the comparison below also catches a toast that should not
    // be there.
    const Toast *toast = engine->FindComponent<Toast>();
    const QString shown = toast && toast->messageText ? toast->messageText->text() : QString();
    EXPECT_EQ(shown, c.toast ? QString::fromUtf8(c.toast) : QString());
    if (c.logged) {
        EXPECT_TRUE(Logged(QString::fromUtf8(c.logged)));
    } else {
        EXPECT_FALSE(Logged(QStringLiteral("Failed to open TapTap rating")));
    }

    // The answer is in the preference file: a new run reads it from there.
    Platform::PreferenceStore::Reopen();
    log.clear();
    StartRun();
    PassSeconds(301);
    // The second run asks again only if the first left no answer: RateNowStoreClosed sees the
    // dialog once more, Later does not.
    EXPECT_EQ(Dialog() != nullptr, !c.answered);
}

// "Later" counts as an answer with or without a kit. "Rate now" counts only if the page really
// opened, so the closed store and the missing kit both leave the reminder pending, each with its
// own toast.
INSTANTIATE_TEST_SUITE_P(
    Buttons,
    RatingAnswers,
    ::testing::Values(
        AnswerCase{"Later", "以后再说", Kit::Simulated, true, 0, nullptr, nullptr},
        AnswerCase{"RateNow", "现在评价", Kit::Simulated, true, 1, nullptr, nullptr},
        AnswerCase{"RateNowStoreClosed",
                   "现在评价",
                   Kit::StoreClosed,
                   false,
                   0,
                   "打开评价页面失败，请稍后重试",
                   "Failed to open TapTap rating: store unreachable"},
        // Nothing opened, so nothing is answered; "later" would not help, the toast says why.
        AnswerCase{"RateNowWithoutTheKit",
                   "现在评价",
                   Kit::Absent,
                   false,
                   0,
                   "无法打开评价页面：此版本未接入 TapTap 平台组件",
                   "Failed to open TapTap rating: 此版本未接入 TapTap 平台组件"},
        AnswerCase{"LaterWithoutTheKit", "以后再说", Kit::Absent, true, 0, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return info.param.name; });

// When the time comes outside the play scene there is nowhere to show the dialog. The attempt is
// logged, but the key must stay unset so that a later run can still ask.
TEST_F(RatingReminder, WithoutAPlaySceneTheReminderStaysPending)
{
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step(2);
    StartRun();
    PassSeconds(301);
    EXPECT_TRUE(Logged(QStringLiteral("Cannot find dialog with key: 快捷提示")));
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(Platform::PreferenceStore::HasKey(kReminded));
    EXPECT_EQ(engine->FindComponent<MainPlay>(), nullptr); // none was made for it
}

// Calls the manager directly, without waiting for the timer: first with the quick dialog already
// open, then for setting and resetting the stored answer.
TEST_F(RatingReminder, AnOpenQuickDialogIsReusedAndResetWorksInDebugOnly)
{
    Platform::ScreenObject *open
        = MainPlay::Instance()->OpenPopupInCoverPlan(QString::fromUtf8(RatingManager::DIALOG_KEY));
    Step(3);
    RatingManager *rating = StartRun();
    rating->ShowRatingDialog();
    // The same object, not merely one with the same key: the reminder fills the open dialog and
    // adds no second one.
    EXPECT_EQ(Dialog(), open);
    EXPECT_FALSE(Logged(QStringLiteral("Cannot find dialog with key: 快捷提示")));

    rating->MarkAsReminded();
    EXPECT_TRUE(Logged(QStringLiteral("Rating reminder marked as shown")));
    // The manager reads the flag at each call, so switching it on the shared config turns the same
    // reset from a refusal into a deletion.
    config->_isDebugMode = false;
    rating->ResetRatingReminder();
    EXPECT_TRUE(Platform::PreferenceStore::HasKey(kReminded));
    config->_isDebugMode = true;
    rating->ResetRatingReminder();
    EXPECT_FALSE(Platform::PreferenceStore::HasKey(kReminded));
    EXPECT_TRUE(Logged(QStringLiteral("Rating reminder status reset")));
}

} // namespace
