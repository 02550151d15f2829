/*
 * Feeds exits to the navigator and checks which buttons show, where they sit and which command
 * each sends. Compass names light one of eight fixed buttons, while the other names used here take
 * buttons from a fixed-size pool and form a column. Clearing hides both kinds and starts the
 * column again from the first pool button. Commands are read back at the fixture's loopback
 * server, so a tap is followed all the way to the wire.
 */
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/MainScreenFixture.h"

namespace {

using MapButton = MapNavigator::MapButton;

class MapNavigatorTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        LoadHome();
        nav = MapNavigator::Live();
        ASSERT_NE(nav, nullptr);
    }

    // ActiveInHierarchy also depends on the parents, so a button under a hidden parent counts as
    // not shown.
    static bool Shown(const MapButton &b) { return b.root && b.root->ActiveInHierarchy(); }
    // A button without a label yields a null string, so a comparison with a real name fails
    // instead of crashing.
    static QString Text(const MapButton &b) { return b.nameText ? b.nameText->text() : QString(); }

    MapNavigator *nav = nullptr;
};

struct CompassCase
{
    const char *direction;
    MapButton MapNavigator::*button;
};

// The spellings are mixed on purpose: the lookup ignores case, but the command must go out exactly
// as it was given.
const CompassCase kCompass[] = {
    {"north", &MapNavigator::northButton},
    {"North", &MapNavigator::northButton},
    {"NORTHEAST", &MapNavigator::northEastButton},
    {"east", &MapNavigator::eastButton},
    {"southEast", &MapNavigator::southEastButton},
    {"south", &MapNavigator::southButton},
    {"Southwest", &MapNavigator::southWestButton},
    {"west", &MapNavigator::westButton},
    {"northwest", &MapNavigator::northWestButton},
};

TEST_F(MapNavigatorTest, CompassNamesInAnyCaseLightTheirButtonAndSendTheCommandAsWritten)
{
    for (const CompassCase &c : kCompass) {
        SCOPED_TRACE(c.direction);
        // Hides the button of the previous round, so Shown below can only be true through this
        // round's update.
        nav->ClearNavigationButtons();
        const QString direction = QString::fromLatin1(c.direction);
        nav->UpdateButtonText(direction, QStringLiteral("<color=#44FF44>小路</color>"));
        const MapButton &b = nav->*c.button;
        EXPECT_TRUE(Shown(b));
        // plainText is the label without its colour markup.
        EXPECT_EQ(b.nameText->plainText(), QStringLiteral("小路"));
        EXPECT_EQ(b.cachedCommand, direction) << "the case is kept for the command";
        // Guards against a compass name being recognised and also added to the extra column.
        EXPECT_TRUE(nav->activeSpecialExits.empty());
        Tap(b.root.Get());
        EXPECT_EQ(Received(), QStringList{direction});
        // Received accumulates; without this the second round would see two commands.
        received.clear();
    }
}

TEST_F(MapNavigatorTest, StartsWithEveryExitHiddenAndTheCentreNotTappable)
{
    for (const MapButton *b : {&nav->northButton,
                               &nav->southButton,
                               &nav->eastButton,
                               &nav->westButton,
                               &nav->northEastButton,
                               &nav->northWestButton,
                               &nav->southEastButton,
                               &nav->southWestButton}) {
        EXPECT_FALSE(Shown(*b));
    }
    EXPECT_TRUE(Shown(nav->centerButton));
    // The centre is visible but only displays the room, so the tap below must send nothing.
    EXPECT_FALSE(nav->centerButton.button->interactable());
    EXPECT_EQ(int(nav->specialExitPool.size()), MapNavigator::SPECIAL_EXIT_POOL_SIZE);
    Tap(nav->centerButton.root.Get());
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(MapNavigatorTest, ExtraExitsStackDownwardsAndTheSixteenthTakesOverTheFirst)
{
    // Sixteen is one more than the pool holds, which forces the index to wrap round to button 0.
    for (int i = 0; i < 16; ++i) {
        nav->UpdateButtonText(QStringLiteral("door%1").arg(i), QStringLiteral("门%1").arg(i));
    }
    // The active list counts exits, not buttons: after the wrap its entries 0 and 15 refer to the
    // same pool button.
    ASSERT_EQ(nav->activeSpecialExits.size(), 16u);
    EXPECT_EQ(nav->currentSpecialExitIndex, 16);
    EXPECT_EQ(int(nav->specialExitPool.size()), MapNavigator::SPECIAL_EXIT_POOL_SIZE);
    const double height = Platform::RectUtility::Size(nav->specialExitPool[0]->root.Get()).height();
    // With a height of zero the position checks would pass on the spacing alone.
    ASSERT_GT(height, 0);
    // The second sits one button height plus the spacing below the first.
    EXPECT_DOUBLE_EQ(nav->specialExitPool[1]->root->rect.anchoredPosition.y(),
                     -(height + nav->specialExitSpacing));
    // Buttons 2 to 14 keep their places. Button 0 is left out because it has moved to place 15,
    // and button 1 was checked above.
    for (int i = 2; i < 15; ++i) {
        EXPECT_DOUBLE_EQ(nav->specialExitPool[std::size_t(i)]->root->rect.anchoredPosition.y(),
                         -i * (height + 10));
    }
    // The sixteenth reuses the first button, in the sixteenth place, with its own command.
    const MapButton &first = *nav->specialExitPool[0];
    EXPECT_EQ(nav->activeSpecialExits[15].get(), &first);
    EXPECT_DOUBLE_EQ(first.root->rect.anchoredPosition.y(), -15 * (height + 10));
    EXPECT_EQ(first.cachedCommand, QStringLiteral("door15"));
    EXPECT_EQ(first.nameText->text(), QStringLiteral("门15"));
    // Press acts on the button itself, so the result does not depend on where the long column
    // falls on the screen. Both commands arrive in one buffer, in the order of the presses.
    first.button->Press();
    nav->specialExitPool[3]->button->Press();
    EXPECT_EQ(Received(), (QStringList{"door15", "door3"}));
}

TEST_F(MapNavigatorTest, ClearingHidesExitsKeepsTheRoomNameAndRestartsTheColumnAtTheTop)
{
    // The room name is written to the label directly, because UpdateButtonText is for exits.
    nav->centerButton.nameText->SetText(QStringLiteral("扬州广场"));
    nav->UpdateButtonText(QStringLiteral("north"), QStringLiteral("北大街"));
    nav->UpdateButtonText(QStringLiteral("enter"), QStringLiteral("客栈"));
    nav->UpdateButtonText(QStringLiteral("up"), QStringLiteral("钟楼"));
    nav->ClearNavigationButtons();
    EXPECT_FALSE(Shown(nav->northButton));
    for (const auto &b : nav->specialExitPool) {
        EXPECT_FALSE(Shown(*b));
    }
    EXPECT_TRUE(nav->activeSpecialExits.empty());
    EXPECT_EQ(nav->currentSpecialExitIndex, 0);
    EXPECT_EQ(Text(nav->centerButton), QStringLiteral("扬州广场"));

    // "enter" and "up" had used pool buttons 0 and 1. After clearing, the next extra exit must get
    // button 0 at y = 0 again and not continue at place 2.
    nav->UpdateButtonText(QStringLiteral("out"), QStringLiteral("出口"));
    const MapButton &top = *nav->activeSpecialExits.front();
    EXPECT_EQ(&top, nav->specialExitPool[0].get());
    EXPECT_DOUBLE_EQ(top.root->rect.anchoredPosition.y(), 0);
    EXPECT_TRUE(Shown(top));
    Tap(top.root.Get());
    EXPECT_EQ(Received(), QStringList{"out"});
}

TEST_F(MapNavigatorTest, ASecondNavigatorDestroysItselfAndTheFirstKeepsWorking)
{
    const Platform::WeakRef<Platform::ScreenObject> second
        = Platform::Templates::Instantiate(WidgetTemplates::kMapNavigator, exitsPlace)->Ref();
    // Gives the second navigator the frame in which it removes itself.
    Step();
    EXPECT_FALSE(second.IsAlive());
    EXPECT_EQ(MapNavigator::Live(), nav);
    EXPECT_EQ(MapNavigator::Instance(), nav);
    nav->UpdateButtonText(QStringLiteral("south"), QStringLiteral("南门"));
    Tap(nav->southButton.root.Get());
    EXPECT_EQ(Received(), QStringList{"south"});
}

TEST_F(MapNavigatorTest, GoingAwayForgetsTheInstanceAndSearchingLogsItsAbsence)
{
    // The login scene has no navigator, so loading it removes the one under test.
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step(2);
    EXPECT_EQ(MapNavigator::Live(), nullptr);
    EXPECT_EQ(MapNavigator::Instance(), nullptr);
    // Live and Instance both returned null, yet the message appears once: asking through Live
    // stays silent.
    EXPECT_EQ(Count(QStringLiteral("MapNavigator not found in scene!")), 1);
}

} // namespace
