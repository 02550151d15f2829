/*
 * Tests a list that shows many entries with few row objects: at most twenty rows are bound to a
 * window of the data that starts at currentStartIndex. Adding, removing and scrolling move that
 * window, and the tests compare the commands bound to the rows with the range expected. The
 * command serves as the key for removal and health updates. Health is set on a row and not on the
 * entry, so it exists only while the entry is shown. Further tests cover the health string, number
 * shortening, sex icons, the player preference and the command sent by a tap.
 */
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "widgets/MainScreenFixture.h"
#include "widgets/NPCListItem.h"

#include <set>

namespace {

using Data = NPCManager::NPCData;

// Uses the command as id and name too, so a row can be recognised by its command; the name is
// wrapped in colour markup to show that labels handle it. The sex travels in other_info.
Data Entry(const QString &cmd,
           const QString &type = QStringLiteral("npc"),
           const QString &sex = QStringLiteral("男性"))
{
    Data d;
    d.id = cmd;
    d.name = QStringLiteral("<color=#44FFFF>") + cmd + QStringLiteral("</color>");
    d.cmd = cmd;
    d.type = type;
    d.other_info = sex;
    return d;
}

class NPCManagerTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        LoadHome();
        people = NPCManager::Instance();
        ASSERT_NE(people, nullptr);
    }

    // The commands of the shown rows, top to bottom.
    QStringList ShownCommands() const
    {
        QStringList out;
        for (const auto &row : people->activeNpcItems) {
            EXPECT_TRUE(row->gameObject()->ActiveInHierarchy());
            out << row->currentData->cmd;
        }
        return out;
    }

    // Gives the first match, or null when the entry has no row at the moment. Rows are reused, so
    // a pointer kept across scrolling or clearing may show another entry or be hidden.
    NPCListItem *ShownRow(const QString &cmd) const
    {
        for (const auto &row : people->activeNpcItems) {
            if (row->currentData->cmd == cmd) {
                return row.Get();
            }
        }
        return nullptr;
    }

    void AddMany(int count)
    {
        for (int i = 0; i < count; ++i) {
            people->AddNPC(Entry(QStringLiteral("look npc%1").arg(i)));
        }
    }

    // Both ends are included, so Range(0, 19) names twenty commands, in the format used by
    // AddMany.
    static QStringList Range(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i) {
            out << QStringLiteral("look npc%1").arg(i);
        }
        return out;
    }

    // 1 is the top and 0 the bottom. The two frames let the list rebind its rows before a test
    // looks at them.
    void ScrollTo(double y)
    {
        people->scrollRect->SetVerticalNormalizedPosition(y);
        Step(2);
    }

    NPCManager *people = nullptr;
};

TEST_F(NPCManagerTest, ThirtyEntriesUseTwentyRowsAndScrollingToTheBottomShowsTheLastTwenty)
{
    AddMany(30);
    EXPECT_EQ(people->totalItemCount, 30);
    EXPECT_EQ(ShownCommands(), Range(0, 19));
    // A top margin of 20, thirty rows and the 29 gaps between them; no gap follows the last row.
    EXPECT_DOUBLE_EQ(people->contentContainer->rect.sizeDelta.height(),
                     20 + 30 * people->itemHeight + 29 * 10.0);
    ScrollTo(0);
    // 30 entries less 20 rows puts the last possible start at 10.
    EXPECT_EQ(people->currentStartIndex, 10);
    EXPECT_EQ(ShownCommands(), Range(10, 29));
    EXPECT_EQ(people->RowObjectCount(), 20);
    // Row i hangs (itemHeight + spacing) x i + topMargin below the content's top.
    const NPCListItem *last = ShownRow(QStringLiteral("look npc29"));
    ASSERT_NE(last, nullptr);
    EXPECT_DOUBLE_EQ(last->rectTransform().anchoredPosition.y(),
                     -((people->itemHeight + 10.0) * 29 + 20));
    ScrollTo(1);
    EXPECT_EQ(people->currentStartIndex, 0);
    EXPECT_EQ(ShownCommands(), Range(0, 19));
    // Still twenty after scrolling both ways: rows are rebound, not created anew.
    EXPECT_EQ(people->RowObjectCount(), 20);
}

TEST_F(NPCManagerTest, RemovingWhileAtTheBottomMovesTheStartBackAndKeepsTheLastRowsFilled)
{
    AddMany(30);
    ScrollTo(0);
    ASSERT_EQ(people->currentStartIndex, 10);
    people->RemoveNPCByCmd(QStringLiteral("look npc15"));
    EXPECT_EQ(people->totalItemCount, 29);
    // With 29 entries the last possible start is 29 - 20 = 9. Had it stayed at 10, one row would
    // have nothing to show.
    EXPECT_EQ(people->currentStartIndex, 9);
    // Range(9, 29) has 21 commands; without the removed one, 20 are left, which fills the rows
    // exactly.
    QStringList expected = Range(9, 29);
    expected.removeAll(QStringLiteral("look npc15"));
    EXPECT_EQ(ShownCommands(), expected);
    EXPECT_EQ(Count(QStringLiteral("已删除 cmd 为 look npc15 的NPC。")), 1);
    // An unknown command is logged and leaves the list as it was.
    people->RemoveNPCByCmd(QStringLiteral("look nobody"));
    EXPECT_EQ(Count(QStringLiteral("未找到 cmd 为 look nobody 的NPC，无法删除。")), 1);
    EXPECT_EQ(people->totalItemCount, 29);
}

TEST_F(NPCManagerTest, DuplicateCommandsRemoveTheFirstAndUpdateTheFirstShownRow)
{
    // Two entries share a command and differ in id, so the checks can tell which of them was
    // removed. The dog between them makes the second guard row 2.
    Data a = Entry(QStringLiteral("look guard"));
    a.id = QStringLiteral("guard-a");
    Data b = a;
    b.id = QStringLiteral("guard-b");
    people->AddNPC(a);
    people->AddNPC(Entry(QStringLiteral("look dog"), QStringLiteral("item")));
    people->AddNPC(b);
    people->UpdateNPCByCmd(QStringLiteral("look guard"), QStringLiteral("10:20:40"));
    ASSERT_EQ(people->activeNpcItems.size(), 3u);
    EXPECT_TRUE(people->activeNpcItems[0]->hpBar->ActiveSelf());
    EXPECT_FALSE(people->activeNpcItems[2]->hpBar->ActiveSelf());
    people->RemoveNPCByCmd(QStringLiteral("look guard"));
    ASSERT_EQ(people->npcDataList.size(), 2u);
    // guard-a was removed, so the dog moves to 0 and guard-b to 1.
    EXPECT_EQ(people->npcDataList[1].id, QStringLiteral("guard-b"));
    // Health is not kept: re-shown rows start without their bar.
    for (const auto &row : people->activeNpcItems) {
        EXPECT_FALSE(row->hpBar->ActiveSelf());
    }
    people->UpdateNPCByCmd(QStringLiteral("look cat"), QStringLiteral("1:1:1"));
    EXPECT_EQ(Count(QStringLiteral("未找到 cmd 为 look cat 的NPC，无法更新血条。")), 1);
}

TEST_F(NPCManagerTest, AnEntryScrolledOutOfViewGetsNoHealthBar)
{
    AddMany(30);
    // At the top the rows show entries 0 to 19, so entry 25 has no row to update and no other row
    // may get its bar.
    people->UpdateNPCByCmd(QStringLiteral("look npc25"), QStringLiteral("1:1:1"));
    for (const auto &row : people->activeNpcItems) {
        EXPECT_FALSE(row->hpBar->ActiveSelf());
    }
}

// Input string and expected result for one entry. The fractions are relative to the row's full bar
// width and are not read when shown is false.
struct HealthCase
{
    const char *name;
    const char *data;
    bool shown;
    double firstFraction;
    double secondFraction;
    const char *text;
};

// The string is first:second:maximum. Each fraction is value / maximum held between 0 and 1: 1200
// / 30000 gives 0.04, 1500 / 1000 stops at 1, and -20 / 100 at 0, while the text keeps the
// unclamped numbers. Anything but three finite numbers with a maximum above zero hides the bar.
const HealthCase kHealth[] = {
    {"three numbers", "500:800:1000", true, 0.5, 0.8, "500/800/1.00k"},
    {"large values", "25000:1200:30000", true, 25000.0 / 30000, 0.04, "2.500w/1.20k/3.000w"},
    {"above the maximum fills the bar", "1500:900:1000", true, 1.0, 0.9, "1.50k/900/1.00k"},
    {"negative empties it", "-20:0:100", true, 0.0, 0.0, "-20/0/100"},
    {"two parts", "500:1000", false, 0, 0, ""},
    {"four parts", "1:2:3:4", false, 0, 0, ""},
    {"empty part", "500::1000", false, 0, 0, ""},
    {"not numbers", "多:少:1000", false, 0, 0, ""},
    {"maximum zero", "0:0:0", false, 0, 0, ""},
    {"maximum negative", "5:5:-10", false, 0, 0, ""},
    {"infinite", "inf:1:10", false, 0, 0, ""},
};

class HealthBar : public NPCManagerTest, public ::testing::WithParamInterface<HealthCase>
{
};

TEST_P(HealthBar, TwoBarsInProportionOrNoneAtAll)
{
    const HealthCase &c = GetParam();
    people->AddNPC(Entry(QStringLiteral("look bandit")));
    NPCListItem *row = ShownRow(QStringLiteral("look bandit"));
    ASSERT_NE(row, nullptr);
    // With a full width of zero every expected width would be zero too, and the proportions would
    // prove nothing.
    ASSERT_GT(row->maxHpWidth, 0);
    // A bar shown before must go again when the new data is unusable.
    row->UpdateHPBar(QStringLiteral("1:1:1"));
    people->UpdateNPCByCmd(QStringLiteral("look bandit"), QString::fromUtf8(c.data));
    EXPECT_EQ(row->hpBar->ActiveSelf(), c.shown);
    if (!c.shown) {
        // The text is an object of its own and has to be hidden along with the bar.
        EXPECT_FALSE(row->hpText->gameObject()->ActiveSelf());
        return;
    }
    EXPECT_NEAR(Platform::RectUtility::Size(row->hpBarFirst->gameObject()).width(),
                c.firstFraction * row->maxHpWidth,
                1e-3);
    EXPECT_NEAR(Platform::RectUtility::Size(row->hpBarSecond->gameObject()).width(),
                c.secondFraction * row->maxHpWidth,
                1e-3);
    EXPECT_DOUBLE_EQ(Platform::RectUtility::Size(row->hpBarFirst->gameObject()).height(),
                     Platform::RectUtility::Size(row->hpBarBg->gameObject()).height());
    EXPECT_EQ(row->hpText->text(), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Data, HealthBar, ::testing::ValuesIn(kHealth), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        // Test names may hold only letters, digits and underscores, so "three numbers" becomes
        // three_numbers; case names must remain distinct after this. The cast is needed because
        // isalnum is undefined for negative char values.
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

// Unlike the status bar's format, this one takes a double and uses three decimals for w: 123456 /
// 10000 = 12.3456 becomes 12.346w. Below 1000 it rounds to a whole number, with 2.5 going up to 3
// and -0.2 giving "0" without a sign.
TEST(NPCListItemFormat, ThousandsAndTenThousands)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{850, "850"},
                 {999, "999"},
                 {1000, "1.00k"},
                 {1200, "1.20k"},
                 {9999, "10.00k"},
                 {10000, "1.000w"},
                 {25000, "2.500w"},
                 {123456, "12.346w"},
                 {0, "0"},
                 {-0.2, "0"},
                 {-500, "-500"},
                 {-5000, "-5000"},
                 {2.5, "3"},
                 {12.4, "12"}};
    for (const auto &c : cases) {
        EXPECT_EQ(NPCListItem::FormatNumber(c.value), QString::fromUtf8(c.text)) << c.value;
    }
}

struct IconCase
{
    const char *type;
    const char *sex;
    bool male;
    bool female;
};

TEST_F(NPCManagerTest, SexIconsOnlyForPeople)
{
    const IconCase cases[] = {
        {"npc", "男性", true, false},
        {"npc", "女性", false, true},
        {"player", "女性", false, true},
        {"player", "", true, false},
        {"item", "女性", false, false},
        {"", "男性", false, false},
    };
    for (const IconCase &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.sex);
        // The rounds reuse one command and ShownRow returns the first match, so the previous entry
        // has to go first.
        people->ClearAllNPCItems();
        people->AddNPC(
            Entry(QStringLiteral("look x"), QString::fromUtf8(c.type), QString::fromUtf8(c.sex)));
        NPCListItem *row = ShownRow(QStringLiteral("look x"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->iconImagenan->gameObject()->ActiveSelf(), c.male);
        EXPECT_EQ(row->iconImagenv->gameObject()->ActiveSelf(), c.female);
        EXPECT_EQ(row->nameText->plainText(), QStringLiteral("look x"));
    }
}

TEST_F(NPCManagerTest, ThePlayerSettingHidesPlayersOnlyWhenStoredAsZero)
{
    const struct
    {
        const char *name;
        int stored; // -1: absent
        int listed;
    } cases[] = {{"absent", -1, 2}, {"shown", 1, 2}, {"hidden", 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored < 0) {
            // The setting is changed while the list already exists, so it has to take effect for
            // entries added afterwards without a reload. TearDown deletes the key again.
            Platform::PreferenceStore::DeleteKey(QLatin1String(NPCManager::SHOW_PLAYER_KEY));
        } else {
            Platform::PreferenceStore::SetInt(QLatin1String(NPCManager::SHOW_PLAYER_KEY), c.stored);
        }
        people->ClearAllNPCItems();
        people->AddNPC(Entry(QStringLiteral("look_player 令狐冲"), QStringLiteral("player")));
        people->AddNPC(Entry(QStringLiteral("look xiaoer"), QStringLiteral("npc")));
        // A hidden player is not counted at all, so it takes up no place in the scrolled height
        // either.
        EXPECT_EQ(people->totalItemCount, c.listed);
        EXPECT_EQ(people->npcDataList.back().cmd, QStringLiteral("look xiaoer"));
    }
}

TEST_F(NPCManagerTest, TappingARowSendsItsCommandAndClearingEmptiesEverything)
{
    people->AddNPC(Entry(QStringLiteral("look xiaoer")));
    people->AddNPC(Entry(QStringLiteral("look zhanggui")));
    Tap(ShownRow(QStringLiteral("look zhanggui"))->gameObject());
    EXPECT_EQ(Received(), QStringList{"look zhanggui"});
    EXPECT_TRUE(Logged(QStringLiteral("点击了NPC：")));

    // Fetched before clearing, because afterwards no entry leads to the row any more. The object
    // itself lives on in the pool, hidden.
    NPCListItem *row = ShownRow(QStringLiteral("look xiaoer"));
    people->ClearAllNPCItems();
    EXPECT_EQ(people->totalItemCount, 0);
    EXPECT_TRUE(people->activeNpcItems.empty());
    EXPECT_EQ(people->npcItemPool.size(), 2u);
    EXPECT_FALSE(row->gameObject()->ActiveSelf());
    // An empty list has no height at all; the top margin is dropped as well.
    EXPECT_DOUBLE_EQ(people->contentContainer->rect.sizeDelta.height(), 0);
    EXPECT_EQ(Count(QStringLiteral("已清除所有NPC列表项。")), 1);
}

TEST_F(NPCManagerTest, InitialisingReplacesTheEntriesAndScrollsToTheTop)
{
    AddMany(30);
    // Starting from the bottom makes the return to the top visible; from the top, a start index of
    // 0 would prove nothing.
    ScrollTo(0);
    std::vector<Data> list;
    for (int i = 0; i < 25; ++i) {
        // Numbers from 100 do not occur in the old list, so finding npc100 in front shows that the
        // entries were replaced and not appended.
        list.push_back(Entry(QStringLiteral("look npc%1").arg(i + 100)));
    }
    people->InitializeNPCList(list);
    Step(2);
    EXPECT_EQ(people->currentStartIndex, 0);
    EXPECT_EQ(people->totalItemCount, 25);
    EXPECT_EQ(people->activeNpcItems.front()->currentData->cmd, QStringLiteral("look npc100"));
    EXPECT_DOUBLE_EQ(people->scrollRect->verticalNormalizedPosition(), 1.0);
    EXPECT_EQ(people->RowObjectCount(), 20);
    // The message counts the rows that were set up, 20, and not the 25 entries.
    EXPECT_EQ(Count(QStringLiteral("初始化了 20 个NPC列表项。")), 1);
}

} // namespace
