/*
 * Tests the guide pages shown at a first start of the play scene, and the spotlight overlay that
 * the last page leads on to. The guide half turns on one stored key: while it is absent a start
 * opens page 1, and once it is written the guide stays away. Its tests start the scene with
 * StartPlay, find the current page with OpenPage and move on with Press, asking for the page again
 * after each press. The spotlight half puts a target at a known canvas point, calls ShowGuide and
 * compares the ring, the text and the taps that get through. The overlay is reached through a
 * static reference, so tests look it up afresh after steps that may replace or destroy it.
 */
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "popups/Popup.h"
#include "popups/TutorialHelper.h"
#include "popups/TutorialManager.h"
#include "popups/TutorialTemplates.h"
#include "widgets/FirstTimeChecker.h"
#include "widgets/Guide1Popup.h"
#include "widgets/GuideTemplates.h"
#include "widgets/MainScreenFixture.h"

#include <QDir>
#include <QFile>

namespace {

using Platform::PreferenceStore;
using Platform::ScreenObject;

// Taken from the popup's own constant, so that clearing and checking use the key that the class
// names.
const QString kSeen = QString::fromLatin1(Guide1Popup::PREF_HAS_OPENED_BEFORE);

// An unset and an empty variable both fall back to the test data directory. The path is only
// joined: the directory is neither created nor checked here.
QString ShotPath(const QString &file)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath(file);
}

// The play scene with the guide's pages in the catalogue; each load of "HomeScene" is a start
// of the play scene, with a FirstTimeChecker as the real scene has.
class Guide : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        // A mark left in the store would keep page 1 from opening, so it is removed and the
        // removal saved before the fixture starts.
        PreferenceStore::DeleteKey(kSeen);
        (void)PreferenceStore::Save();
        MainScreenFixture::SetUp();
        GuideTemplates::RegisterAll();
        PopupManger::Instance()->AddToCatalogue(GuideTemplates::PopupNames());
    }
    void TearDown() override
    {
        MainScreenFixture::TearDown();
        // Cleared after the scene is torn down, and saved, so that the mark does not outlive the
        // test on disk.
        PreferenceStore::DeleteKey(kSeen);
        (void)PreferenceStore::Save();
    }

    // One start of the play scene.
    void StartPlay()
    {
        // Calling this again plays the next start of the client's scene. Page pointers obtained
        // before the call belong to the earlier scene and must be fetched again with OpenPage.
        LoadHome();
        playRoot->AddComponent<FirstTimeChecker>();
        Step(3);
    }

    // The guide's page open under the play-scene root, if any.
    [[nodiscard]] ScreenObject *OpenPage() const
    {
        // The pages share the Guide1Popup component, so this finds whichever one is up. While one
        // page gives way to the next both can be children of the root, hence the closing one is
        // skipped. Only direct children are searched.
        for (const auto &child : playRoot->Children()) {
            if (!child->IsPendingDestroy() && child->GetComponent<Guide1Popup>()
                && !child->GetComponent<Popup>()->IsClosing()) {
                return child.get();
            }
        }
        return nullptr;
    }
    void Press(ScreenObject *page, const char *button)
    {
        // A fatal assertion leaves only this helper and the test runs on, so tests that go on to
        // use a page check it themselves.
        ASSERT_NE(page, nullptr);
        Step(40); // past the opening animation
        Tap(page->Find(QStringLiteral("Content/") + QLatin1String(button)));
        // Gives the page time to close and the next one to open before OpenPage is asked again.
        Step(40);
    }
    [[nodiscard]] static bool SeenOnDisk()
    {
        // Looks for the key's bytes in the raw file, past the store's copy in memory. It tells
        // that the key was written, not which value it has, and a file that can't be opened counts
        // as not seen.
        QFile file(PreferenceStore::FilePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(kSeen.toUtf8());
    }
};

TEST_F(Guide, AFreshInstallationReadsTheGuideOnceAndNeverAgain)
{
    StartPlay();
    ScreenObject *page = OpenPage();
    ASSERT_NE(page, nullptr) << log.join('\n').toStdString();
    EXPECT_EQ(page->Name(), QString::fromUtf8(GuideTemplates::kPage1));
    EXPECT_EQ(Count(QStringLiteral("第一次打开客户端，显示引导1")), 1);
    Step(40);
    ASSERT_TRUE(
        Platform::CanvasRenderer::SaveScreenshot(ShotPath("guide-page1.png"), QSize(540, 960)));

    Press(page, "NextButton");
    page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Name(), QString::fromUtf8(GuideTemplates::kPage2));
    // Leaving the first page is not enough for the mark; it comes with the end of the guide.
    EXPECT_FALSE(PreferenceStore::HasKey(kSeen));
    Press(page, "NextButton");
    page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Name(), QString::fromUtf8(GuideTemplates::kPage3));
    Press(page, "NextButton");
    EXPECT_EQ(OpenPage(), nullptr);
    // Finished is as good as skipped: the mark is written to the file at once.
    EXPECT_TRUE(PreferenceStore::HasKey(kSeen));
    EXPECT_TRUE(SeenOnDisk());
    // And the spotlight points at the avatar.
    ASSERT_NE(TutorialHelper::currentTutorialInstance.Get(), nullptr);
    auto *spot = TutorialHelper::currentTutorialInstance->GetComponent<TutorialManager>();
    EXPECT_EQ(spot->currentTarget.Get(), MainStatusBar::Instance()->avatarButton->gameObject());

    // Makes the second start depend on what was saved, not on what the first start left in memory.
    PreferenceStore::Reopen();
    StartPlay();
    Step(10);
    EXPECT_EQ(OpenPage(), nullptr);
    // The count is still the 1 from the first start, so the second start did not announce the
    // guide again.
    EXPECT_EQ(Count(QStringLiteral("第一次打开客户端，显示引导1")), 1);
}

struct EndCase
{
    const char *name;
    int pagesRead;      // "next" pressed this many times first
    const char *button; // then this, in Content/, or "close" for the frame's close button
    bool seen;          // the guide counts as read
};

const EndCase kEnds[] = {
    {"SkipOnTheFirstPage", 0, "SkipButton", true},
    {"SkipOnTheSecondPage", 1, "SkipButton", true},
    {"ClosedOnTheSecondPage", 1, "close", false},
};

// Runs the one test below for each row of kEnds, on top of the guide's own fixture.
class GuideEnds : public Guide, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(GuideEnds, SkippingEndsItForGoodClosingDoesNot)
{
    const EndCase &c = GetParam();
    StartPlay();
    for (int i = 0; i < c.pagesRead; ++i) {
        Press(OpenPage(), "NextButton");
    }
    ScreenObject *page = OpenPage();
    ASSERT_NE(page, nullptr);
    // The QByteArray makes this a comparison of text; two plain char pointers would be compared by
    // address. The close button sits in the title bar, outside the Content/ path that Press
    // searches.
    if (QByteArray(c.button) == "close") {
        Step(40);
        Tap(page->Find(QStringLiteral("TitleBar/CloseButton")));
        Step(40);
    } else {
        Press(page, c.button);
    }
    EXPECT_EQ(OpenPage(), nullptr);
    // Checked in the store and then in the file, since the mark has to survive the Reopen below.
    EXPECT_EQ(PreferenceStore::HasKey(kSeen), c.seen);
    EXPECT_EQ(SeenOnDisk(), c.seen);
    EXPECT_EQ(TutorialHelper::currentTutorialInstance.Get(), nullptr)
        << "only the last page leads on";
    if (c.seen) {
        EXPECT_EQ(Count(QStringLiteral("点击了“跳过引导”按钮，标记已打开客户端")), 1);
    }

    // The next start of the play scene: page 1 again unless the guide was ended.
    PreferenceStore::Reopen();
    StartPlay();
    ScreenObject *again = OpenPage();
    // Exactly one of the two holds: either the guide was ended, or page 1 comes back.
    EXPECT_EQ(again != nullptr, !c.seen);
    if (again) {
        EXPECT_EQ(again->Name(), QString::fromUtf8(GuideTemplates::kPage1));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, GuideEnds, ::testing::ValuesIn(kEnds), [](const auto &info) {
    // GoogleTest builds the test's name from this, so the names in the table must be unique and
    // made of letters and digits.
    return std::string(info.param.name);
});

TEST_F(Guide, APageWhoseNextPageIsMissingLeavesTheGuideUnread)
{
    // Builds a page whose next page was never registered. The frame alone has no next button, so
    // its close button fills that field, and the test calls the handler directly.
    Platform::Templates::Register(QStringLiteral("引导X"), [](ScreenObject &root) {
        (void)PopupTemplates::BuildPopupFrame(root, QStringLiteral("引导X"));
        auto *page = root.AddComponent<Guide1Popup>();
        page->nextPage = QStringLiteral("不存在的引导");
        page->nextButton = root.Find(QStringLiteral("TitleBar/CloseButton"))
                               ->GetComponent<Platform::Button>()
                               ->RefAs<Platform::Button>();
    });
    PopupManger::Instance()->RegisterPopup(QStringLiteral("引导X"), QStringLiteral("引导X"));
    LoadHome();
    // Opened by hand: LoadHome alone adds no FirstTimeChecker, so no guide page gets in the way.
    ScreenObject *page = MainPlay::Instance()->OpenPopup(QStringLiteral("引导X"));
    ASSERT_NE(page, nullptr);
    Step(40);
    page->GetComponent<Guide1Popup>()->OnNextButtonClicked();
    Step(40);
    // The page closes although its successor could not be opened, but the guide must not count as
    // read, so the next start can offer it again.
    EXPECT_EQ(OpenPage(), nullptr);
    EXPECT_FALSE(PreferenceStore::HasKey(kSeen));
    EXPECT_TRUE(Logged(QStringLiteral("Popup prefab with name 不存在的引导 not found!")));
    Platform::Templates::Unregister(QStringLiteral("引导X"));
}

// ---- The spotlight ----

class Spotlight : public Guide
{
protected:
    void SetUp() override
    {
        Guide::SetUp();
        // LoadHome is used in place of StartPlay, so no guide page opens over the targets.
        LoadHome();
    }
    void TearDown() override
    {
        // The safe area belongs to the screen, not to the scene, so it is set back to empty (the
        // whole screen) for the tests that follow.
        Platform::Screen::SetSafeArea(QRectF());
        Guide::TearDown();
    }

    // A button of `size` centred at `at` (canvas units, y up) on the play screen.
    ScreenObject *Target(QPointF at, QSizeF size, bool button = true)
    {
        ScreenObject *object = Platform::ScreenObject::Create(QStringLiteral("Target"), playRoot);
        object->rect.anchorMin = object->rect.anchorMax = QPointF(0, 0);
        object->rect.pivot = QPointF(0.5, 0.5);
        // The anchor is the parent's lower left corner and the pivot the object's middle. With y
        // up, topLeft() of a QRectF holds the smallest x and y, which is that same corner, so
        // subtracting it turns a canvas point into an offset from the anchor.
        object->rect.anchoredPosition = at - Platform::RectUtility::CanvasRect(playRoot).topLeft();
        object->rect.sizeDelta = size;
        Platform::Build::AddImage(object, QColor(200, 60, 60), Platform::Build::Hits::Catch);
        if (button) {
            object->AddComponent<Platform::Button>();
        }
        // Lays the new object out at once, so that a ShowGuide right after this reads its final
        // place.
        Platform::Canvas::ForceUpdateCanvases();
        return object;
    }
    [[nodiscard]] static TutorialManager *Shown()
    {
        // An overlay that exists but is inactive counts as not shown.
        ScreenObject *overlay = TutorialHelper::currentTutorialInstance.Get();
        return overlay && overlay->ActiveInHierarchy() ? overlay->GetComponent<TutorialManager>()
                                                       : nullptr;
    }
    [[nodiscard]] int LiveOverlays() const
    {
        // Searches inactive objects too, so a replaced overlay that was merely hidden would be
        // counted here although Shown() can't see it.
        int n = 0;
        for (ScreenObject *root : engine->Roots()) {
            std::vector<TutorialManager *> found;
            root->GetComponentsInChildren<TutorialManager>(found, Platform::IncludeInactive::Yes);
            for (TutorialManager *m : found) {
                n += m->gameObject()->IsPendingDestroy() ? 0 : 1;
            }
        }
        return n;
    }
};

TEST_F(Spotlight, TheRingIsATargetAndAFifthWideAndSitsOnIt)
{
    ScreenObject *target = Target(QPointF(540, 960), QSizeF(200, 80));
    TutorialHelper::ShowGuide(target, QStringLiteral("这是一个按钮"), QPointF(0, 0));
    Step();
    TutorialManager *spot = Shown();
    ASSERT_NE(spot, nullptr);
    // The longer side decides: 200 * 1.2 = 240, both ways. The height of 80 plays no part.
    EXPECT_EQ(spot->RingRect().size(), QSizeF(240, 240));
    EXPECT_EQ(spot->RingRect().center(), QPointF(540, 960));
    EXPECT_EQ(spot->gameObject()->GetComponent<Platform::Canvas>()->sortingOrder, 9999);
    // The text was asked for right on the target: it moved off the ring.
    EXPECT_FALSE(spot->TextRect().intersects(spot->RingRect()));
}

struct PlaceCase
{
    const char *name;
    QPointF at;     // the target's centre
    QPointF offset; // where the caller wanted the text
    QRectF safe;    // the safe area in pixels (empty: the whole screen)
};

// Several rows ask for a place the text can't have. With y up, UnderANotch wants 1700 + 250 = 1950
// while the safe area ends at 60 + 1740 = 1800; AboveHomeBar wants 200 - 250 = -50 below a safe
// edge of 120; RightEdgeTextFarRight wants x = 1640 on a screen 1080 wide.
const PlaceCase kPlaces[] = {
    {"TopCornerTextBelow", {90, 1840}, {0, -260}, {}},
    {"TopCornerTextAskedAbove", {90, 1840}, {0, 300}, {}},
    {"BottomTextAskedBelow", {540, 80}, {0, -300}, {}},
    {"MiddleTextOnIt", {540, 960}, {0, 0}, {}},
    {"RightEdgeTextFarRight", {1040, 900}, {600, 0}, {}},
    {"UnderANotch", {540, 1700}, {0, 250}, {0, 60, 1080, 1740}},
    {"AboveHomeBar", {300, 200}, {0, -250}, {0, 120, 1080, 1800}},
};

class SpotlightPlaces : public Spotlight, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(SpotlightPlaces, TheTextNeverCoversTheControlAndStaysInTheSafeArea)
{
    const PlaceCase &c = GetParam();
    // Set before ShowGuide, so that the text is placed with this area in force.
    Platform::Screen::SetSafeArea(c.safe);
    ScreenObject *target = Target(c.at, QSizeF(160, 120));
    TutorialHelper::ShowGuide(
        target,
        QStringLiteral("点这里可以打开它：一段两行左右的说明文字，看看它放在哪里。"),
        c.offset);
    Step();
    TutorialManager *spot = Shown();
    ASSERT_NE(spot, nullptr);
    const QRectF text = spot->TextRect();
    EXPECT_FALSE(text.intersects(spot->RingRect()))
        << text.x() << "," << text.y() << " " << text.width() << "x" << text.height();
    // Pixels and canvas units agree on this 1080 by 1920 screen, so the safe area can be compared
    // with TextRect directly.
    const QRectF safe = c.safe.isEmpty() ? QRectF(0, 0, 1080, 1920) : c.safe;
    EXPECT_TRUE(safe.contains(text))
        << text.x() << "," << text.y() << " " << text.width() << "x" << text.height();
    // Only the row with its target in the middle writes a picture, so the rows don't overwrite
    // each other's file.
    if (c.at == QPointF(540, 960)) {
        ASSERT_TRUE(
            Platform::CanvasRenderer::SaveScreenshot(ShotPath("spotlight.png"), QSize(540, 960)));
    }
}

INSTANTIATE_TEST_SUITE_P(Places,
                         SpotlightPlaces,
                         ::testing::ValuesIn(kPlaces),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Spotlight, ATapOnTheTargetCompletesItAndOnlyTheTargetTakesTaps)
{
    // The map navigator's compass under the mask: its cells would send commands.
    ScreenObject *target = Target(QPointF(540, 1500), QSizeF(200, 80));
    int targetClicks = 0;
    target->GetComponent<Platform::Button>()->onClick.AddListener([&] { ++targetClicks; });
    int completions = 0;
    TutorialHelper::ShowGuide(target, QStringLiteral("点这里"), QPointF(0, 200), [&] {
        ++completions;
    });
    Step();
    // A weak reference turns null when the overlay is destroyed, which is what the check further
    // down reads; a plain pointer would be left dangling.
    Platform::WeakRef<ScreenObject> overlay = TutorialHelper::currentTutorialInstance;
    ASSERT_TRUE(overlay);
    // Taps elsewhere, the ring's corners included, go nowhere.
    const QRectF ring = Shown()->RingRect();
    Platform::EventSystem::current()->Tap(QPointF(100, 300));
    // The ring is 240 wide, so this point lies 116 left of and 116 below its centre, about 164
    // away. That is inside the square but outside the circle of radius 120.
    Platform::EventSystem::current()->Tap(ring.topLeft() + QPointF(4, 4));
    Step();
    EXPECT_EQ(targetClicks, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(Received().isEmpty());
    Tap(target);
    EXPECT_EQ(targetClicks, 1) << "the control still does its own job";
    EXPECT_EQ(completions, 1);
    Step(2);
    EXPECT_FALSE(overlay) << "the overlay is gone once its target was tapped";
    Tap(target);
    // The button may be tapped again, but the callback went with the overlay and runs once.
    EXPECT_EQ(completions, 1);
}

// The first call passes no callback, so completions counts only what the second overlay reports.
// Skipping counts as completing.
TEST_F(Spotlight, ASecondCallReplacesTheFirstAndANonButtonOnlySkips)
{
    ScreenObject *first = Target(QPointF(300, 700), QSizeF(200, 80));
    ScreenObject *plain = Target(QPointF(700, 1200), QSizeF(120, 120), false);
    TutorialHelper::ShowGuide(first, QStringLiteral("第一个"), QPointF(0, 200));
    int completions = 0;
    TutorialHelper::ShowGuide(plain, QStringLiteral("第二个"), QPointF(0, 200), [&] {
        ++completions;
    });
    Step(2);
    EXPECT_EQ(LiveOverlays(), 1);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->currentTarget.Get(), plain);
    // The tap leaves the overlay up, so the skip button is the way out for a target without a
    // Button.
    Tap(plain);
    EXPECT_EQ(completions, 0) << "nothing completes on a control that is no button";
    ASSERT_NE(Shown(), nullptr);
    Tap(Shown()->skipButton->gameObject());
    EXPECT_EQ(completions, 1);
    Step(2);
    EXPECT_EQ(LiveOverlays(), 0);
}

TEST_F(Spotlight, NoTargetShowsNothing)
{
    // A null target is accepted and simply leaves no overlay behind.
    TutorialHelper::ShowGuide(nullptr, QStringLiteral("无处"), QPointF());
    Step();
    EXPECT_EQ(Shown(), nullptr);
}

} // namespace
