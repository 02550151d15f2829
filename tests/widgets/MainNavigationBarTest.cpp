/*
 * Checks what choosing a tab does: which one is lit, whether open popups close and which command
 * reaches the server. Tests tap a toggle or call SelectTab or SelectTabByName, step some frames
 * and compare the received commands. OpenSomething opens a popup as a server's answer would, since
 * the test server sends none. The list of received commands is emptied between the parts of a
 * test, so that a comparison sees only the commands of its own step.
 */
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "widgets/MainScreenFixture.h"

namespace {

class MainNavigationBarTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        Platform::Templates::Register(QStringLiteral("FrameForTest"),
                                      [](Platform::ScreenObject &root) {
                                          (void)PopupTemplates::BuildPopupFrame(root, root.Name());
                                      });
        LoadHome();
        tabs = MainNavigationBar::Instance();
        ASSERT_NE(tabs, nullptr);
        // The popup bears the inventory tab's name, which lets the bar's tests tell whether that
        // tab's panel is open. The frame template it refers to is registered above.
        PopupManger::Instance()->RegisterPopup(QStringLiteral("背包"),
                                               QStringLiteral("FrameForTest"));
    }
    void TearDown() override
    {
        // Undoes the registration made in SetUp, so that the name is free for the next test.
        Platform::Templates::Unregister(QStringLiteral("FrameForTest"));
        MainScreenFixture::TearDown();
    }

    // A popup open in a container, as a tab's screen would be.
    Platform::ScreenObject *OpenSomething()
    {
        Platform::ScreenObject *popup
            = MainPlay::Instance()->OpenPopupInTopPlan(QStringLiteral("背包"));
        Step(2);
        return popup;
    }

    Platform::ScreenObject *TabObject(int i) const
    {
        // The index is not checked and must be 0 to 4.
        return tabs->GetTabItems()[std::size_t(i)].toggle->gameObject();
    }

    MainNavigationBar *tabs = nullptr;
};

TEST_F(MainNavigationBarTest, FiveTabsInOrderWithTheWorldTabSelectedAtStart)
{
    QStringList names;
    for (const auto &tab : tabs->GetTabItems()) {
        names << tab.tabName;
    }
    EXPECT_EQ(names, (QStringList{"人物", "技能", "江湖", "背包", "门派"}));
    EXPECT_EQ(tabs->CurrentTabIndex(), MainNavigationBar::WORLD_TAB_INDEX);
    EXPECT_EQ(MainNavigationBar::WORLD_TAB_INDEX, 2);
    EXPECT_EQ(MainNavigationBar::INVENTORY_TAB_INDEX, 3);
    const auto &items = tabs->GetTabItems();
    for (int i = 0; i < 5; ++i) {
        const auto &tab = items[std::size_t(i)];
        EXPECT_EQ(tab.toggle->isOn(), i == 2);
        EXPECT_EQ(tab.text->color(), i == 2 ? tab.selectedColor : tab.normalColor);
    }
    // A fresh TabItem, not one from the scene: it shows the colours a tab has when none are set,
    // half grey and pure red.
    MainNavigationBar::TabItem defaults;
    EXPECT_EQ(defaults.normalColor, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(defaults.selectedColor, QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f));
}

struct TabCase
{
    int index;
    const char *command; // empty: nothing sent
};

TEST_F(MainNavigationBarTest, EachTabClosesThePopupsThenSendsItsCommand)
{
    // The world tab comes last and has an empty command: it closes the popups like the others but
    // sends nothing.
    const TabCase cases[] = {{0, "new_myscore"},
                             {1, "new_skills"},
                             {3, "new_inventory_beibao"},
                             {4, "new_family"},
                             {2, ""}};
    for (const TabCase &c : cases) {
        SCOPED_TRACE(c.index);
        // Start from another tab, so that the tapped one is a change.
        tabs->SelectTab(c.index == 0 ? 1 : 0);
        Step();
        ASSERT_NE(OpenSomething(), nullptr);
        ASSERT_TRUE(PopupManger::Instance()->IsPopupOpen(QStringLiteral("背包")));
        // Choosing the starting tab sent a command of its own. It is taken in here and then
        // dropped, so that only the tapped tab's command is compared.
        Received();
        received.clear();

        Tap(TabObject(c.index));
        Step(2);
        EXPECT_EQ(tabs->CurrentTabIndex(), c.index);
        EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(QStringLiteral("背包")));
        // An empty command has a zero byte first, which gives an empty list and not a list holding
        // one empty string.
        const QStringList expected
            = *c.command ? QStringList{QString::fromLatin1(c.command)} : QStringList{};
        EXPECT_EQ(Received(), expected);
        const auto &tab = tabs->GetTabItems()[std::size_t(c.index)];
        EXPECT_EQ(tab.text->color(), tab.selectedColor);
        received.clear();
    }
}

TEST_F(MainNavigationBarTest, TheCurrentTabAgainSendsNothing)
{
    tabs->SelectTab(3);
    Step();
    EXPECT_EQ(Received(), QStringList{"new_inventory_beibao"});
    received.clear();
    OpenSomething(); // the server's answer: the inventory panel
    // The same choice by index, by tap and by name: with the panel open, none of the three may ask
    // for it again.
    tabs->SelectTab(3);
    Tap(TabObject(3));
    tabs->SelectTabByName(QStringLiteral("背包"));
    Step();
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_EQ(tabs->CurrentTabIndex(), 3);
}

// The player closes the tab's panel with its own close button; the tab, still shown as
// selected, must not lead nowhere: a tap asks for the panel again, once per tap.
TEST_F(MainNavigationBarTest, TheCurrentTabReopensItsPanelOnceClosed)
{
    Tap(TabObject(3));
    EXPECT_EQ(Received(), QStringList{"new_inventory_beibao"});
    received.clear();
    Platform::ScreenObject *panel = OpenSomething();
    ASSERT_NE(panel, nullptr);
    // Lets the panel finish opening before its close button is tapped.
    Step(30);
    Tap(panel->Find(QStringLiteral("TitleBar/CloseButton")));
    Step(2);
    ASSERT_FALSE(PopupManger::Instance()->IsPopupOpen(QStringLiteral("背包")));
    // Closing the panel leaves the selection alone, so the next tap hits a toggle that is already
    // on and must still send the command.
    EXPECT_TRUE(tabs->GetTabItems()[3].toggle->isOn());

    Tap(TabObject(3));
    EXPECT_EQ(Received(), QStringList{"new_inventory_beibao"});
    EXPECT_EQ(tabs->CurrentTabIndex(), 3);
    EXPECT_TRUE(tabs->GetTabItems()[3].toggle->isOn());
    // The world tab has no panel of its own: tapping it again sends nothing.
    received.clear();
    // The first tap changes from the inventory to the world tab; the second is the repeated one.
    Tap(TabObject(2));
    Tap(TabObject(2));
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(MainNavigationBarTest, UnknownNamesAndIndexesChangeNothing)
{
    tabs->SelectTabByName(QStringLiteral("商城"));
    // -1 and 5 lie just outside the valid indexes 0 to 4.
    tabs->SelectTab(-1);
    tabs->SelectTab(5);
    Step();
    EXPECT_EQ(tabs->CurrentTabIndex(), 2);
    EXPECT_TRUE(tabs->GetTabItems()[2].toggle->isOn());
    EXPECT_TRUE(Received().isEmpty());
    // QString treats null and empty as equal here, so this only says that there is no command
    // text.
    EXPECT_EQ(MainNavigationBar::CommandFor(QStringLiteral("商城")), QString());
}

TEST_F(MainNavigationBarTest, TheWorldTabFromTheInventoryOnlyClosesPopups)
{
    tabs->SelectTabByName(QStringLiteral("背包"));
    Step();
    OpenSomething();
    // Drops the inventory tab's command, including one that arrives only during the Received call
    // between the two clears.
    received.clear();
    Received();
    received.clear();
    tabs->SelectTabByName(QStringLiteral("江湖"));
    Step(2);
    EXPECT_EQ(tabs->CurrentTabIndex(), 2);
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(QStringLiteral("背包")));
    EXPECT_TRUE(Received().isEmpty());
    const auto &inventory = tabs->GetTabItems()[3];
    // The tab that was left must go back to its normal colour.
    EXPECT_EQ(inventory.text->color(), inventory.normalColor);
}

} // namespace
