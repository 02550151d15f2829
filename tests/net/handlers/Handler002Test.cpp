/*
 * Checks that code 002 names the room on the centre button, clears exits and people and selects
 * tab 2, and that code 004 writes the map text. Both act on the live MapNavigator in whatever
 * scene it stands. Without a navigator, a 004 text waits about three seconds for one and is then
 * lost.
 */
#include "RoomCodesFixture.h"
#include "platform/ui/RichTextLabel.h"

namespace {

class RoomName : public RoomCodes, public ::testing::WithParamInterface<int>
{
};

TEST_P(RoomName, ClearsExitsAndPeopleAndReturnsToTheWorldTab)
{
    const int tabBefore = GetParam();
    LoadHome();
    MainNavigationBar *tabs = MainNavigationBar::Live();
    tabs->SelectTab(tabBefore);
    Step();
    // Selecting a tab may itself send commands. They are collected and thrown away here, so the
    // last check sees only what 002 causes.
    Received();
    received.clear();
    MapNavigator *nav = MapNavigator::Live();
    // "north" lights a compass button while "up" goes to activeSpecialExits, so both kinds of exit
    // have something to clear.
    nav->UpdateButtonText(QStringLiteral("north"), QStringLiteral("北门"));
    nav->UpdateButtonText(QStringLiteral("up"), QStringLiteral("钟楼"));
    NPCManager::Instance()->AddNPC({QString(),
                                    QStringLiteral("店小二"),
                                    QString(),
                                    QString(),
                                    QStringLiteral("npc"),
                                    QStringLiteral("look_npc xiaoer"),
                                    0});

    Dispatch(Message(QStringLiteral("002"), QStringLiteral("\x1b[1;37m醉仙楼\x1b[0m")));
    EXPECT_EQ(nav->centerButton.nameText->plainText(), QStringLiteral("醉仙楼"));
    EXPECT_FALSE(nav->northButton.root->ActiveSelf());
    EXPECT_TRUE(nav->activeSpecialExits.empty());
    EXPECT_EQ(NPCManager::Instance()->totalItemCount, 0);
    EXPECT_EQ(tabs->CurrentTabIndex(), 2);
    // Starting from tab 0 or 3 logs one switch. Starting from tab 2, the target, must log none.
    EXPECT_EQ(Count(QStringLiteral("Switching to 江湖 tab")), tabBefore == 2 ? 0 : 1);
    Step();
    EXPECT_TRUE(Received().isEmpty()) << "the world tab sends nothing";
}

INSTANTIATE_TEST_SUITE_P(FromTab, RoomName, ::testing::Values(0, 2, 3));

TEST_F(RoomCodes, AnEmptyRoomNameStillClearsAndCodesWorkOutsideThePlayScene)
{
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step();
    // No scene guard: a navigator outside "HomeScene" is served too.
    Platform::ScreenObject *canvas = Platform::ScreenObject::Create("Canvas");
    canvas->AddComponent<Platform::Canvas>();
    Platform::Templates::Instantiate(WidgetTemplates::kMapNavigator, canvas);
    Step();
    MapNavigator *nav = MapNavigator::Live();
    ASSERT_NE(nav, nullptr);
    nav->UpdateButtonText(QStringLiteral("east"), QStringLiteral("东门"));
    // The empty name is still written to the centre button, and the east exit set just above must
    // still go.
    Dispatch(Message(QStringLiteral("002"), QString()));
    EXPECT_EQ(nav->centerButton.nameText->text(), QString());
    EXPECT_FALSE(nav->eastButton.root->ActiveSelf());
    Dispatch(
        Message(QStringLiteral("004"), QStringLiteral("\x1b[1;36m【扬州城】\x1b[0m北：北大街")));
    EXPECT_EQ(nav->mapinfoText->plainText(), QStringLiteral("【扬州城】北：北大街"));
}

TEST_F(RoomCodesLateWidgets, MapTextWaitsForTheNavigatorAndIsDroppedSilentlyAfterThreeSeconds)
{
    LoadHome();
    Dispatch(Message(QStringLiteral("004"), QStringLiteral("先到")));
    // At 60 frames a second this is two seconds, inside the three-second wait. The later Step of
    // 185 frames ends just beyond it.
    Step(60 * 2);
    Platform::Templates::Instantiate(WidgetTemplates::kMapNavigator, exitsPlace);
    Step(2);
    EXPECT_EQ(MapNavigator::Live()->mapinfoText->text(), QStringLiteral("先到"));
    // The first navigator has to be gone, or the second text would be applied at once. The new one
    // starts without text, so an empty label proves the drop.
    engine->Destroy(MapNavigator::Live()->gameObject());
    Step();
    Dispatch(Message(QStringLiteral("004"), QStringLiteral("太迟")));
    Step(60 * 3 + 5);
    Platform::Templates::Instantiate(WidgetTemplates::kMapNavigator, exitsPlace);
    Step(2);
    EXPECT_EQ(MapNavigator::Live()->mapinfoText->text(), QString());
}

} // namespace
