/*
 * Checks the status bar in the loaded play scene: layer widths and texts, the remembered name and
 * avatar, the popup behind the avatar, and what happens when a second bar appears. SetUp loads the
 * home scene and takes the live instance, which the tests then call directly. The bar values come
 * from a table that names the update method and the bar by member pointer, so one test body covers
 * four bars. The number format test needs neither engine nor connection and runs as a plain test.
 */
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/MainScreenFixture.h"

#include <functional>

namespace {

using StatusBar = MainStatusBar::StatusBar;

class MainStatusBarTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        LoadHome();
        // Must follow LoadHome, because the bar is instantiated by the scene's builder.
        bar = MainStatusBar::Instance();
        ASSERT_NE(bar, nullptr);
    }

    static double Width(const Platform::WeakRef<Platform::ScreenObject> &layer)
    {
        return Platform::RectUtility::Size(layer.Get()).width();
    }

    MainStatusBar *bar = nullptr;
};

// One call of an update method with the result expected from it. update and bar have to name the
// same bar, or the widths of an untouched bar would be checked.
struct BarCase
{
    const char *name;
    void (MainStatusBar::*update)(int, int, int);
    StatusBar MainStatusBar::*bar;
    // Passed first to the update method but printed second: the text reads
    // current/virtual/maximum.
    int virtualValue;
    int current;
    int max;
    double virtualWidth;
    double actualWidth;
    const char *text;
};

// A width is value / maximum x 330, held between 0 and 330. In the last row 12000 / 30000 gives
// 132 and 25000 / 30000 gives 275; in the first, 1500 of 1000 stops at 330. A zero or negative
// maximum gives width 0, while the text still prints the raw numbers.
const BarCase kBars[] = {
    {"health over the maximum",
     &MainStatusBar::UpdateHP,
     &MainStatusBar::hpBar,
     1500,
     900,
     1000,
     330,
     297,
     "气血.900/1.50k/1.00k"},
    {"energy all zero",
     &MainStatusBar::UpdateEnergy,
     &MainStatusBar::energyBar,
     0,
     0,
     0,
     0,
     0,
     "精力.0/0/0"},
    {"force halves",
     &MainStatusBar::UpdateForce,
     &MainStatusBar::forceBar,
     500,
     250,
     1000,
     165,
     82.5,
     "内力.250/500/1.00k"},
    {"spirit negative maximum",
     &MainStatusBar::UpdateSpirit,
     &MainStatusBar::spiritBar,
     5,
     5,
     -3,
     0,
     0,
     "精神.5/5/-3"},
    {"health below zero",
     &MainStatusBar::UpdateHP,
     &MainStatusBar::hpBar,
     -10,
     -10,
     100,
     0,
     0,
     "气血.-10/-10/100"},
    {"health in ten thousands",
     &MainStatusBar::UpdateHP,
     &MainStatusBar::hpBar,
     12000,
     25000,
     30000,
     132,
     275,
     "气血.2.50w/1.20w/3.00w"},
};

TEST_F(MainStatusBarTest, BarsAreFractionsOfTheFixedWidthWithTheirNumbers)
{
    for (const BarCase &c : kBars) {
        SCOPED_TRACE(c.name);
        // Through std::invoke: on a direct call through the member pointer here, GCC 12's
        // sanitizer checks a stale stack slot and reports a misaligned object that is not there.
        std::invoke(c.update, bar, c.virtualValue, c.current, c.max);
        const StatusBar &b = bar->*c.bar;
        EXPECT_NEAR(Width(b.virtualBar), c.virtualWidth, 1e-9);
        EXPECT_NEAR(Width(b.actualBar), c.actualWidth, 1e-9);
        EXPECT_EQ(b.statusText->text(), QString::fromUtf8(c.text));
        // An update changes the width alone; the layer keeps its height even at width 0.
        EXPECT_DOUBLE_EQ(Platform::RectUtility::Size(b.actualBar.Get()).height(), 45);
    }
}

TEST_F(MainStatusBarTest, LayersStartEmptyAnchoredAtTheirLeftMiddle)
{
    for (const StatusBar *b : {&bar->hpBar, &bar->forceBar, &bar->spiritBar, &bar->energyBar}) {
        for (const auto &layer : {b->actualBar, b->virtualBar}) {
            // Anchor and pivot both lie on the left middle, so a growing width extends to the
            // right and the left edge stays put.
            EXPECT_EQ(layer->rect.anchorMin, QPointF(0, 0.5));
            EXPECT_EQ(layer->rect.anchorMax, QPointF(0, 0.5));
            EXPECT_EQ(layer->rect.pivot, QPointF(0, 0.5));
            EXPECT_EQ(layer->rect.sizeDelta, QSizeF(0, 45));
            EXPECT_EQ(layer->rect.anchoredPosition, QPointF(0, 0));
        }
    }
    EXPECT_EQ(StatusBar::FIXED_WIDTH, 330);
    // One message for each of the four bars, logged while the scene was starting.
    EXPECT_EQ(Count(QStringLiteral("StatusBar initialized with fixed width: 330")), 4);
}

// From 1000 up a value is shown in k, from 10000 in w, with two decimals. The unit is chosen
// before rounding, so 9999 becomes 10.00k and not 1.00w. Negative values are printed in full,
// whatever their size.
TEST(MainStatusBarFormat, ThousandsAndTenThousands)
{
    const struct
    {
        int value;
        const char *text;
    } cases[] = {{25000, "2.50w"},
                 {1200, "1.20k"},
                 {999, "999"},
                 {1000, "1.00k"},
                 {9999, "10.00k"},
                 {10000, "1.00w"},
                 {0, "0"},
                 {-5, "-5"},
                 {-20000, "-20000"},
                 {2147483647, "214748.36w"}};
    for (const auto &c : cases) {
        EXPECT_EQ(MainStatusBar::FormatNumber(c.value), QString::fromUtf8(c.text)) << c.value;
    }
}

TEST_F(MainStatusBarTest, PotentialShowsTheAvailablePointsAndTheNameIsRemembered)
{
    // The first argument is the one displayed; 5000 must not appear in the text.
    bar->UpdatePotential(1200, 5000);
    EXPECT_EQ(bar->potentialText->text(), QStringLiteral("潜能.1.20k"));
    bar->SetPlayerName(QStringLiteral("令狐冲"));
    EXPECT_EQ(bar->GetPlayerName(), QStringLiteral("令狐冲"));
    EXPECT_EQ(bar->playerNameText->text(), QStringLiteral("令狐冲"));
    QImage face(8, 8, QImage::Format_ARGB32);
    face.fill(Qt::red);
    bar->UpdateAvatar(face);
    EXPECT_EQ(bar->GetCurrentAvatar().pixelColor(2, 2), QColor(Qt::red));
}

TEST_F(MainStatusBarTest, TheAvatarOpensTheSettingsPopupInTheCoverContainer)
{
    EXPECT_EQ(bar->avatarPopupName, QStringLiteral("设置"));
    // No settings panel yet: the registry says so.
    Tap(bar->avatarButton->gameObject());
    EXPECT_EQ(Count(QStringLiteral("Popup prefab with name 设置 not found!")), 1);

    // Gives the popup a frame of its own for this test, so that the same tap that just logged a
    // failure can now succeed.
    Platform::Templates::Register(QStringLiteral("SettingsForTest"),
                                  [](Platform::ScreenObject &root) {
                                      (void)PopupTemplates::BuildPopupFrame(root,
                                                                            QStringLiteral("设置"));
                                  });
    PopupManger::Instance()->RegisterPopup(QStringLiteral("设置"),
                                           QStringLiteral("SettingsForTest"));
    Tap(bar->avatarButton->gameObject());
    // Tap has already advanced one frame; two more pass before the popup is looked up.
    Step(2);
    Platform::ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(QStringLiteral("设置"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Parent(), cover);
    // Opening the popup is local: no command goes to the server.
    EXPECT_TRUE(Received().isEmpty());
    // Templates are registered through static calls, so this one is taken out again before other
    // tests run.
    Platform::Templates::Unregister(QStringLiteral("SettingsForTest"));
}

TEST_F(MainStatusBarTest, ASecondBarDestroysItselfAndTheFirstStays)
{
    // Held weakly because the object is expected to be gone after the next frame, when a raw
    // pointer could no longer be tested.
    const Platform::WeakRef<Platform::ScreenObject> second
        = Platform::Templates::Instantiate(WidgetTemplates::kMainStatusBar, statusPlace)->Ref();
    Step();
    EXPECT_FALSE(second.IsAlive());
    EXPECT_EQ(MainStatusBar::Instance(), bar);
    // Shows that the surviving bar still has its own text and layers after the other was
    // destroyed.
    bar->UpdateHP(100, 50, 100);
    EXPECT_EQ(bar->hpBar.statusText->text(), QStringLiteral("气血.50/100/100"));
}

} // namespace
