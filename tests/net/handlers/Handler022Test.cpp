/*
 * Shows one NPC row and sends it health messages of code 022, which find their row by the command
 * the NPC was added with. The cases share that row and run in order; the messages after them cover
 * an unknown command and missing health data.
 */
#include "RoomCodesFixture.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/NPCListItem.h"

namespace {

TEST_F(RoomCodes, HealthGoesToTheShownRowOfThatCommand)
{
    LoadHome();
    NPCManager *people = NPCManager::Instance();
    people->AddNPC({QString(),
                    QStringLiteral("野狼"),
                    QString(),
                    QString(),
                    QStringLiteral("npc"),
                    QStringLiteral("look_npc yelang"),
                    0});
    // The three numbers are shown as a/b/c, with 1000 shortened to 1.00k while 800 stays whole.
    // Empty pieces between separators are skipped. Two numbers are too few, and the bar shown by
    // the earlier cases is hidden again.
    const struct
    {
        const char *msg;
        bool shown;
        const char *text;
    } cases[] = {
        {"look_npc yelang$zj#500:800:1000", true, "500/800/1.00k"},
        {"$zj#look_npc yelang$zj#$zj#30:40:50", true, "30/40/50"},
        {"look_npc yelang$zj#30:40", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.msg);
        Dispatch(Message(QStringLiteral("022"), QString::fromUtf8(c.msg)));
        NPCListItem *row = people->activeNpcItems.front().Get();
        EXPECT_EQ(row->hpBar->ActiveSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(row->hpText->text(), QString::fromUtf8(c.text));
        }
    }
    Dispatch(Message(QStringLiteral("022"), QStringLiteral("look_npc nobody$zj#1:1:1")));
    EXPECT_EQ(Count(QStringLiteral("未找到 cmd 为 look_npc nobody 的NPC，无法更新血条。")), 1);
    // A command without health data loses only that message.
    Dispatch(Message(QStringLiteral("022"), QStringLiteral("look_npc yelang")));
    EXPECT_TRUE(Logged(QStringLiteral("Error applying message for 022")));
}

} // namespace
