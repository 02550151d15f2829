/*
 * Sends people messages to the real list widget of a play scene and checks what it stores, shows
 * and sends back when a row is tapped. Thing builds one array element, Envelope turns the message
 * into a line, and Dispatch hands that line to the registry; the scrolling test writes bytes to
 * the peer socket instead, so its lines arrive while frames are stepped. Entries pile up in
 * npcDataList until the list is cleared or an entry is removed, so later counts in a test build on
 * its earlier messages.
 */
#include "RoomCodesFixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "widgets/NPCListItem.h"

#include <algorithm>

#include <QJsonArray>

namespace {

QJsonObject Thing(const char *name, const char *cmd, const char *sex, const char *type)
{
    // A null argument leaves its key out, while an empty string keeps the key with an empty value;
    // the invalid-element test needs both forms.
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

// Each entry of a message showed every row again, and a room could list without end.
TEST_F(RoomCodes, ACrowdIsShownOnceAndListedUpToTheCap)
{
    LoadHome();
    // Matches only the start of a log line, so text that varies after the prefix does not affect
    // the count.
    const auto countStarting = [this](const QString &prefix) {
        return int(std::count_if(log.begin(), log.end(), [&](const QString &line) {
            return line.startsWith(prefix);
        }));
    };
    const QString refresh = QStringLiteral("更新显示的NPC项");
    const QString full = QStringLiteral("NPCManager: more than");
    const auto crowd = [](int from, int count) {
        QJsonArray data;
        for (int i = from; i < from + count; ++i) {
            // The named byte arrays must outlive the call, because Thing receives bare pointers
            // into them.
            const QByteArray name = QStringLiteral("路人%1").arg(i).toUtf8();
            const QByteArray cmd = QStringLiteral("look_npc %1").arg(i).toUtf8();
            data.append(Thing(name.constData(), cmd.constData(), "男性", "npc"));
        }
        return data;
    };
    NPCManager *people = NPCManager::Instance();
    ASSERT_NE(people, nullptr);
    // The count is compared as a difference, so refreshes logged while the scene loaded are left
    // out.
    const int before = countStarting(refresh);
    Dispatch(Envelope(
        {{"code", "world_object_button"}, {"data", crowd(0, NPCManager::MAX_ENTRIES + 200)}}));
    EXPECT_EQ(countStarting(refresh) - before, 1);
    EXPECT_EQ(people->totalItemCount, NPCManager::MAX_ENTRIES);
    // Commands are numbered from 0, so the last one kept is MAX_ENTRIES - 1: the first arrivals
    // stay and the 200 beyond the cap are dropped.
    EXPECT_EQ(people->npcDataList.back().cmd,
              QStringLiteral("look_npc %1").arg(NPCManager::MAX_ENTRIES - 1));
    // Row objects are bounded by the visible count, not by the number of entries.
    EXPECT_LE(people->RowObjectCount(), people->visibleItemCount);
    EXPECT_EQ(countStarting(full), 1);

    // A full list takes no more and says so only once; a room change starts it afresh.
    Dispatch(Envelope({{"code", "world_object_button"}, {"data", crowd(1000, 5)}}));
    EXPECT_EQ(people->totalItemCount, NPCManager::MAX_ENTRIES);
    EXPECT_EQ(countStarting(full), 1);
    // Clearing also rearms the warning: one entry over the cap brings its count from 1 to 2.
    people->ClearAllNPCItems();
    Dispatch(Envelope(
        {{"code", "world_object_button"}, {"data", crowd(2000, NPCManager::MAX_ENTRIES + 1)}}));
    EXPECT_EQ(people->totalItemCount, NPCManager::MAX_ENTRIES);
    EXPECT_EQ(countStarting(full), 2);
}

// A room of a thousand over the connection: the last person is reached by scrolling, shown
// inside the list and tapped; the next room, smaller, starts from the top, and an empty one
// leaves no row behind.
TEST_F(RoomCodes, AThousandPeopleScrollToTheLastWhoIsShownAndTapped)
{
    LoadHome();
    const auto Line = [](const QString &text) { return (text + "\r\n").toUtf8(); };
    const auto room = [&Line](int count) {
        QJsonArray data;
        for (int i = 0; i < count; ++i) {
            const QByteArray name
                = QStringLiteral("\x1b[1;36m江湖客%1\x1b[2;37;0m").arg(i).toUtf8();
            const QByteArray cmd = QStringLiteral("look_npc npc%1").arg(i).toUtf8();
            data.append(Thing(name.constData(), cmd.constData(), i % 2 ? "男性" : "女性", "npc"));
        }
        return Line(Envelope({{"code", "world_object_button"}, {"data", data}}));
    };
    NPCManager *people = NPCManager::Instance();
    ASSERT_NE(people, nullptr);
    // Socket bytes are read over several frames, so the test steps until the total matches instead
    // of checking right after the write.
    const auto arrives = [&](const QByteArray &bytes, int total) {
        peer->write(bytes);
        peer->flush();
        return TestSupport::StepUntil(*engine, [&] { return people->totalItemCount == total; });
    };
    // The layout is brought up to date before measuring; otherwise the rectangle could be stale.
    // It is taken once and serves for every row checked below.
    const QRectF viewport = [&] {
        Platform::Canvas::ForceUpdateCanvases();
        return Platform::RectUtility::ScreenRect(people->scrollRect->viewport());
    }();
    // The row showing `cmd`, which must lie inside the list's window.
    const auto shown = [&](const QString &cmd) -> NPCListItem * {
        Platform::Canvas::ForceUpdateCanvases();
        for (const auto &row : people->activeNpcItems) {
            if (row->currentData->cmd == cmd) {
                EXPECT_TRUE(viewport.contains(Platform::RectUtility::ScreenRect(row->gameObject())))
                    << cmd.toStdString();
                return row.Get();
            }
        }
        return nullptr;
    };

    ASSERT_TRUE(arrives(room(1000), 1000));
    // Position 0 is the bottom end of the list, where entry 999 must appear.
    people->scrollRect->SetVerticalNormalizedPosition(0);
    Step(2);
    NPCListItem *last = shown(QStringLiteral("look_npc npc999"));
    ASSERT_NE(last, nullptr);
    // The name was sent with colour codes around it; the plain text must hold none of them.
    EXPECT_EQ(last->nameText->plainText(), QStringLiteral("江湖客999"));
    EXPECT_TRUE(last->iconImagenan->gameObject()->ActiveInHierarchy());
    Tap(last->gameObject());
    EXPECT_EQ(Received(), QStringList{"look_npc npc999"});
    EXPECT_LE(people->RowObjectCount(), people->visibleItemCount);

    // Both lines go out in one write. The room change has to drop the thousand before the three
    // are added, or the total would never come to 3.
    ASSERT_TRUE(arrives(Line(Message("002", "扬州城")) + room(3), 3));
    Step(2);
    // The list was left scrolled to its end, so a start index of 0 shows that the new room reset
    // it.
    EXPECT_EQ(people->currentStartIndex, 0);
    ASSERT_EQ(people->activeNpcItems.size(), 3u);
    NPCListItem *third = shown(QStringLiteral("look_npc npc2"));
    ASSERT_NE(third, nullptr);
    // Forgets the command from the first tap, so the next comparison sees only the third row's.
    received.clear();
    Tap(third->gameObject());
    EXPECT_EQ(Received(), QStringList{"look_npc npc2"});

    ASSERT_TRUE(arrives(Line(Message("002", "空屋")), 0));
    EXPECT_TRUE(people->activeNpcItems.empty());
    // The content must shrink as well as lose its rows, or an empty room could still be scrolled.
    EXPECT_DOUBLE_EQ(people->contentContainer->rect.sizeDelta.height(), 0);
}

TEST_F(RoomCodes, AnInvalidMiddleElementIsSkippedWithoutAdvancingTheIndex)
{
    LoadHome();
    // Traced by position: 0 is stored as index 0; 1 has no command and is skipped; 2 is stored as
    // index 1; 3 is a number and 4 has an empty name, so both are skipped.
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
    // The reported index is the next free one, not the array position: the element at position 1
    // is logged as 1, and those at positions 3 and 4 both as 2.
    EXPECT_EQ(Count(QStringLiteral("Invalid NPC data at index 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("Invalid NPC data at index 2")), 2);
    EXPECT_EQ(Count(QStringLiteral("Successfully parsed 2 NPCs")), 1);

    // A later message appends; only a room change clears.
    Dispatch(
        Envelope({{"code", "world_object_button"},
                  {"data", QJsonArray{Thing("令狐冲", "look_player 令狐冲", "男性", "player")}}}));
    EXPECT_EQ(people->totalItemCount, 3);
    // Numbering restarts with each message, so the third entry has index 0 again; an index does
    // not identify an entry across the whole list.
    EXPECT_EQ(people->npcDataList[2].index, 0);

    Dispatch(Envelope({{"code", "remove_world_object_button"}, {"cmd", "look_player 令狐冲"}}));
    EXPECT_EQ(people->totalItemCount, 2);
    // Removing the same command twice is still a handled message; the second attempt only logs
    // that nothing was found.
    Dispatch(Envelope({{"code", "remove_world_object_button"}, {"cmd", "look_player 令狐冲"}}));
    EXPECT_EQ(Count(QStringLiteral("未找到 cmd 为 look_player 令狐冲 的NPC，无法删除。")), 1);
}

TEST_F(RoomCodes, DataThatIsNoArrayIsReportedEvenWithoutTheDebugSwitch)
{
    LoadHome();
    config->_isDebugMode = false;
    // A string, an object and an explicit null, followed by a line with no data key at all, make
    // the four reports expected below.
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
    // Two seconds at 60 frames per second, within the three that the message may wait.
    Step(60 * 2);
    Platform::Templates::Instantiate(WidgetTemplates::kNPCManager, peoplePlace);
    // The waiting message needs frames after the list appears before it can be delivered.
    Step(2);
    ASSERT_NE(NPCManager::Instance(), nullptr);
    EXPECT_EQ(NPCManager::Instance()->totalItemCount, 1);
    Tap(NPCManager::Instance()->activeNpcItems.front()->gameObject());
    EXPECT_EQ(Received(), QStringList{"look_npc xiaoer"});
}

} // namespace
