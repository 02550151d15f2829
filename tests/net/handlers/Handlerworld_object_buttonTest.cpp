#include "RoomCodesFixture.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/NPCListItem.h"

#include <QJsonArray>

namespace {

QJsonObject Thing(const char *name, const char *cmd, const char *sex, const char *type)
{
    QJsonObject o;
    if (name) {
        o.insert("name", QString::fromUtf8(name));
    }
    if (cmd) {
        o.insert("cmd", QString::fromUtf8(cmd));
    }
    if (sex) {
        o.insert("other_info", QString::fromUtf8(sex));
    }
    if (type) {
        o.insert("type", QString::fromUtf8(type));
    }
    return o;
}

TEST_F(RoomCodes, AnInvalidMiddleElementIsSkippedWithoutAdvancingTheIndex)
{
    LoadHome();
    const QJsonArray data{Thing("\x1b[1;36m说书人\x1b[0m", "look_npc shuoshuren", "男性", "npc"),
                          Thing("无名", nullptr, nullptr, "npc"),
                          Thing("一串铜钱", "look_npc tongqian", nullptr, "item"),
                          QJsonValue(7),
                          Thing("", "look_npc ghost", nullptr, nullptr)};
    Dispatch(Envelope({{"code", "world_object_button"}, {"data", data}}));
    NPCManager *people = NPCManager::Instance();
    ASSERT_EQ(people->npcDataList.size(), 2u);
    EXPECT_EQ(people->npcDataList[0].cmd, QStringLiteral("look_npc shuoshuren"));
    EXPECT_EQ(people->npcDataList[0].index, 0);
    EXPECT_TRUE(people->npcDataList[0].name.contains(QStringLiteral("<color=")));
    EXPECT_EQ(people->npcDataList[1].cmd, QStringLiteral("look_npc tongqian"));
    EXPECT_EQ(people->npcDataList[1].index, 1);
    EXPECT_EQ(people->npcDataList[1].other_info, QString());
    EXPECT_EQ(Count(QStringLiteral("Invalid NPC data at index 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("Invalid NPC data at index 2")), 2);
    EXPECT_EQ(Count(QStringLiteral("Successfully parsed 2 NPCs")), 1);

    // A later message appends; only a room change clears.
    Dispatch(
        Envelope({{"code", "world_object_button"},
                  {"data", QJsonArray{Thing("令狐冲", "look_player 令狐冲", "男性", "player")}}}));
    EXPECT_EQ(people->totalItemCount, 3);
    EXPECT_EQ(people->npcDataList[2].index, 0);

    Dispatch(Envelope({{"code", "remove_world_object_button"}, {"cmd", "look_player 令狐冲"}}));
    EXPECT_EQ(people->totalItemCount, 2);
    Dispatch(Envelope({{"code", "remove_world_object_button"}, {"cmd", "look_player 令狐冲"}}));
    EXPECT_EQ(Count(QStringLiteral("未找到 cmd 为 look_player 令狐冲 的NPC，无法删除。")), 1);
}

TEST_F(RoomCodes, DataThatIsNoArrayIsReportedEvenWithoutTheDebugSwitch)
{
    LoadHome();
    config->_isDebugMode = false;
    for (const QJsonValue &data :
         {QJsonValue(QStringLiteral("x")), QJsonValue(QJsonObject{}), QJsonValue()}) {
        Dispatch(Envelope({{"code", "world_object_button"}, {"data", data}}));
    }
    Dispatch(QStringLiteral(R"({"code":"world_object_button"})"));
    EXPECT_EQ(Count(QStringLiteral("world_object_button Handler: data array is null")), 4);
    EXPECT_EQ(NPCManager::Instance()->totalItemCount, 0);
}

TEST_F(RoomCodesLateWidgets, PeopleWaitForTheListUpToThreeSeconds)
{
    LoadHome();
    Dispatch(Envelope({{"code", "world_object_button"},
                       {"data", QJsonArray{Thing("店小二", "look_npc xiaoer", "男性", "npc")}}}));
    Step(60 * 2);
    Platform::Templates::Instantiate(WidgetTemplates::kNPCManager, peoplePlace);
    Step(2);
    ASSERT_NE(NPCManager::Instance(), nullptr);
    EXPECT_EQ(NPCManager::Instance()->totalItemCount, 1);
    Tap(NPCManager::Instance()->activeNpcItems.front()->gameObject());
    EXPECT_EQ(Received(), QStringList{"look_npc xiaoer"});
}

} // namespace
