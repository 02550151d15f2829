/*
 * Checks the log from the moment an entry is added to what is queued, drawn and written to the
 * day's file. Tests add entries through the channel manager, then step a frame, in which entries
 * are measured, passed to the view if their channel is shown, and written out. The view keeps
 * running totals of entry heights and places a few labels from them, so many tests compare those
 * totals after a change. The clock is set by the fixture, which makes time prefixes and file names
 * exact. Switching channels reloads the view from the chosen channel's queue.
 */
#include "LogFixture.h"
#include "platform/storage/DataFiles.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/ContainerResizer.h"
#include "popups/Palette.h"

#include <cmath>
#include <numeric>

#include <QRegularExpression>

using Platform::EventSystem;
using Type = LogTypeManager::LogType;

namespace {

using LogView = LogFixture;

// The number stands between 第 and 行, so endsWith(Line(2)) cannot also accept entry 12 or 1002.
QString Line(int i)
{
    return QStringLiteral("<color=#FFFF00>第%1行</color> 你看到一只小猫。").arg(i);
}

// Running totals must be the sums of the entries' heights, and the content that tall.
void ExpectConsistentTotals(const LogManager &view)
{
    // Entry i ends at cumulativeHeights[i]: heights 50 and 30 give totals 50 and 80, and a content
    // height of 80. The sizes are asserted first because the loop indexes both lists with one
    // counter. A failure here leaves this helper, not the calling test.
    ASSERT_EQ(view.cumulativeHeights.size(), view.inMemoryLogs.size());
    float sum = 0;
    for (std::size_t i = 0; i < view.inMemoryLogs.size(); ++i) {
        sum += view.inMemoryLogs[i].height;
        EXPECT_NEAR(view.cumulativeHeights[i], sum, 0.01f) << "entry " << i;
    }
    EXPECT_NEAR(view.logContent->rect.sizeDelta.height(), sum, 0.01f);
}

struct ChannelCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    Type type;
    bool shownWhileNormal; // the view shows 全部 at start
    const char *folder;
};

// Combines the log scene with a parameter, so each channel runs in a fresh fixture with empty
// queues.
class Channels : public LogFixture, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P(Channels, EntryGoesToItsQueueFileAndOnlyTheShownChannelReachesTheView)
{
    const ChannelCase c = GetParam();
    channels->AddTypeLog(QStringLiteral("一阵风吹过。"), c.type);
    Step(); // measuring, the view and the file follow once per frame

    // Looks at all three queues, so an entry that also landed in a wrong channel fails as well as
    // one that went missing.
    for (Type t : {Type::Normal, Type::System, Type::Battle}) {
        EXPECT_EQ(channels->Logs(t).size(), t == c.type ? 1u : 0u)
            << LogTypeManager::TypeName(t).toStdString();
    }
    const QString expected = Prefixed(QStringLiteral("20:15:07"), QStringLiteral("一阵风吹过。"));
    EXPECT_EQ(channels->Logs(c.type).front().message, expected);
    // A height above the bare spacing shows that the text was measured, even for a channel that is
    // not on view.
    EXPECT_GT(channels->Logs(c.type).front().height, LogManager::LOG_ITEM_SPACING);
    EXPECT_EQ(view->inMemoryLogs.size(), c.shownWhileNormal ? 1u : 0u);

    const QString file = QStringLiteral("TypeLogs/%1/logs_%1_20261223.txt").arg(c.folder);
    // The whole file is compared, so extra or doubled lines fail too. The word "missing" tells an
    // absent file from an empty one.
    EXPECT_EQ(Platform::DataFiles::ReadAll(file).value_or("missing"), (expected + "\n").toUtf8());
}

INSTANTIATE_TEST_SUITE_P(AllThree,
                         Channels,
                         ::testing::Values(ChannelCase{"Normal", Type::Normal, true, "Normal"},
                                           ChannelCase{"System", Type::System, false, "System"},
                                           ChannelCase{"Battle", Type::Battle, false, "Battle"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogView, DropdownOffersTheThreeChannelsAndSwitchingReloadsTheChosenOne)
{
    Platform::Dropdown *dropdown = channels->logTypeDropdown.Get();
    ASSERT_NE(dropdown, nullptr);
    ASSERT_EQ(dropdown->options.size(), 3u);
    EXPECT_EQ(dropdown->options[0].text, "全部");
    EXPECT_EQ(dropdown->options[1].text, "战斗");
    EXPECT_EQ(dropdown->options[2].text, "系统");
    EXPECT_EQ(dropdown->value(), 0);

    channels->AddNormalLog(QStringLiteral("a"));
    channels->AddTypeLog(QStringLiteral("b"), Type::Battle);
    channels->AddTypeLog(QStringLiteral("c"), Type::Battle);
    channels->AddTypeLog(QStringLiteral("d"), Type::System);

    // Option 1 is Battle and option 2 is System, unlike the channel order used elsewhere in these
    // tests. Later tests rely on this when they select 2 for System. Ending on option 0 checks
    // that going back replaces the list instead of adding to it.
    const struct
    {
        int option;
        Type type;
        QStringList texts;
    } switches[] = {
        {1, Type::Battle, {"b", "c"}},
        {2, Type::System, {"d"}},
        {0, Type::Normal, {"a"}},
    };
    for (const auto &s : switches) {
        // No frame is stepped after the entries are added, so the switch itself has to load them
        // and leave correct heights and totals.
        dropdown->SetValue(s.option);
        EXPECT_EQ(channels->currentLogType, s.type);
        QStringList shown;
        for (const auto &entry : view->inMemoryLogs) {
            // Takes all that follows the first closing tag, which ends the time prefix, and so
            // leaves the bare text.
            shown << entry.message.section(QStringLiteral("</color> "), 1);
        }
        EXPECT_EQ(shown, s.texts) << "option " << s.option;
        ExpectConsistentTotals(*view);
    }
}

// The open channel list is drawn in the game's palette: dark rows, parchment text, the chosen
// channel raised, on a gold edge; never the stock light menu over the dark log.
TEST_F(LogView, OpenChannelListUsesTheGamesPalette)
{
    Platform::Dropdown *dropdown = channels->logTypeDropdown.Get();
    ASSERT_NE(dropdown, nullptr);
    // Choosing option 1 makes the second row the raised one, which the loop expects where rows is
    // 1.
    dropdown->SetValue(1);
    dropdown->Show();
    Platform::ScreenObject *list = dropdown->listObject();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetComponent<Platform::Image>()->color(), Palette::kGoldDeep);
    int rows = 0;
    for (const auto &item : list->Children()) {
        const QColor background = item->GetComponent<Platform::Image>()->color();
        const QColor expected = rows == 1 ? Palette::kPanelLight : Palette::kPanel;
        EXPECT_EQ(background.rgb(), expected.rgb()) << "row " << rows;
        // Checked apart from the colour, because QColor::rgb() leaves the real alpha out and a
        // see-through row would pass the comparison above.
        EXPECT_EQ(background.alpha(), 255) << "the log must not show through";
        auto *label = item->GetComponentInChildren<Platform::RichTextLabel>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->color(), Palette::kParchment);
        ++rows;
    }
    EXPECT_EQ(rows, 3);
    dropdown->Hide();
}

TEST_F(LogView, TheThousandAndFirstEntryPushesTheOldestOutOfChannelAndView)
{
    for (int i = 1; i <= 1001; ++i) {
        channels->AddTypeLog(Line(i), Type::System);
        channels->AddNormalLog(Line(i));
        // Steps fall at 97, 194 and so on up to 970, and the last 31 entries wait for the Step
        // after the loop. The bound thus has to hold for single entries and for batches.
        if (i % 97 == 0) {
            Step(); // some frames bring one entry, others many
        }
    }
    Step();
    ASSERT_EQ(channels->systemLogs.size(), 1000u);
    // Numbering starts at 1, so 1001 entries against a bound of 1000 drop Line(1) and leave
    // Line(2) in front.
    EXPECT_TRUE(channels->systemLogs.front().message.endsWith(Line(2)));
    EXPECT_TRUE(channels->systemLogs.back().message.endsWith(Line(1001)));

    // The shown channel's view keeps the same bound while entries keep coming.
    ASSERT_EQ(view->inMemoryLogs.size(), 1000u);
    EXPECT_TRUE(view->inMemoryLogs.front().message.endsWith(Line(2)));
    ExpectConsistentTotals(*view);

    // The System queue was trimmed while hidden; loading it must give the same 1000 entries and
    // totals built afresh.
    channels->logTypeDropdown->SetValue(2);
    ASSERT_EQ(view->inMemoryLogs.size(), 1000u);
    EXPECT_TRUE(view->inMemoryLogs.front().message.endsWith(Line(2)));
    EXPECT_TRUE(view->inMemoryLogs.back().message.endsWith(Line(1001)));
    ExpectConsistentTotals(*view);
}

TEST_F(LogView, OneReadOfManyShortLinesIsShownAndFiledWhole)
{
    // One 4096-byte read of "a" CR LF: 1365 entries in one frame, as the text handler adds them.
    const int count = 1365;
    for (int i = 0; i < count; ++i) {
        channels->AddNormalLog(QStringLiteral("a%1").arg(i));
        channels->AddTypeLog(QStringLiteral("a%1").arg(i), Type::System);
    }
    Step();

    ASSERT_EQ(view->inMemoryLogs.size(), 1000u);
    // 1365 entries less the 1000 kept means a0 to a364 are dropped, so a365 comes first. The files
    // checked below still hold all 1365, as the bound applies to memory alone.
    EXPECT_TRUE(view->inMemoryLogs.front().message.endsWith(QStringLiteral("a365")));
    EXPECT_TRUE(view->inMemoryLogs.back().message.endsWith(QStringLiteral("a1364")));
    ExpectConsistentTotals(*view);
    // LastShown is an index into the kept entries, so 999 is the newest. A normalized position of
    // 0 is the bottom of the scroll.
    EXPECT_EQ(view->LastShown(), 999);
    EXPECT_NEAR(Scroll().verticalNormalizedPosition(), 0, 0.001);
    ASSERT_FALSE(ShownItems().empty());
    EXPECT_TRUE(ShownItems().back()->text().endsWith(QStringLiteral("a1364")));
    // The channel not shown is measured too, so switching to it does not lay out 1000 entries.
    for (const auto &entry : channels->systemLogs) {
        ASSERT_GT(entry.height, LogManager::LOG_ITEM_SPACING);
    }

    for (const char *folder : {"Normal", "System"}) {
        const auto file = Platform::DataFiles::ReadAllText(
            QStringLiteral("TypeLogs/%1/logs_%1_20261223.txt").arg(folder));
        ASSERT_TRUE(file.has_value()) << folder;
        const QStringList lines = file->split(u'\n');
        ASSERT_EQ(lines.size(), count + 1) << folder; // the last line feed ends the file
        for (int i = 0; i < count; ++i) {
            // An assertion rather than an expectation, so one shifted line stops the test instead
            // of reporting a thousand mismatches.
            ASSERT_EQ(lines[i], Prefixed(QStringLiteral("20:15:07"), QStringLiteral("a%1").arg(i)))
                << folder;
        }
        EXPECT_TRUE(lines.back().isEmpty());
    }
}

TEST_F(LogView, SwitchingChannelsWithinAFrameShowsEachEntryOnce)
{
    channels->AddNormalLog(QStringLiteral("早"));
    channels->AddTypeLog(QStringLiteral("战"), Type::Battle);
    // The switch comes while 早 has not yet been through a frame. Each switch reloads the view from
    // a queue, so an entry still waiting for the frame must not be added a second time by the
    // Step.
    channels->logTypeDropdown->SetValue(1);
    channels->AddTypeLog(QStringLiteral("再战"), Type::Battle);
    // Logged to Normal while Battle is on view, then brought in by the switch back in the same
    // frame.
    channels->AddNormalLog(QStringLiteral("晚"));
    channels->logTypeDropdown->SetValue(0);
    Step();

    QStringList shown;
    for (const auto &entry : view->inMemoryLogs) {
        shown << entry.message.section(QString::fromUtf8(LogTypeManager::TIME_PREFIX_CLOSE), 1);
    }
    EXPECT_EQ(shown, QStringList({"早", "晚"}));
    ExpectConsistentTotals(*view);
    // The file must hold both battle entries once and in order, however often the view was
    // switched.
    EXPECT_EQ(Platform::DataFiles::ReadAllText("TypeLogs/Battle/logs_Battle_20261223.txt")
                  .value_or("missing"),
              Prefixed("20:15:07", "战") + "\n" + Prefixed("20:15:07", "再战") + "\n");
}

TEST_F(LogView, EntriesOfAFrameReachTheFileWhenTheSceneGoesFirst)
{
    channels->AddNormalLog(QStringLiteral("曲终人散"));
    // No Step has run, so the entry has not gone through the per-frame write. Tearing down the
    // scene has to write what is waiting, or the last lines of a session would be lost.
    engine->DestroyImmediate(root); // between frames, before any flush
    ASSERT_EQ(LogTypeManager::Instance(), nullptr);
    EXPECT_EQ(Platform::DataFiles::ReadAllText("TypeLogs/Normal/logs_Normal_20261223.txt")
                  .value_or("missing"),
              Prefixed("20:15:07", "曲终人散") + "\n");
}

TEST_F(LogView, OnlyTheVisibleEntriesAreRenderedWherePositionsSay)
{
    for (int i = 0; i < 1000; ++i) {
        channels->AddNormalLog(Line(i));
    }
    Step();
    std::vector<Platform::RichTextLabel *> shown = ShownItems();
    ASSERT_FALSE(shown.empty());
    // A thousand entries are kept but at most 30 labels are in use, so the cost of drawing follows
    // the height of the view and not the length of the log.
    EXPECT_LE(shown.size(), 30u);
    EXPECT_EQ(view->LastShown(), 999); // following the bottom
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const int index = view->FirstShown() + int(k);
        EXPECT_EQ(shown[k]->text(), view->inMemoryLogs[index].message);
        // An entry starts where the one before it ends, and y is negative going down. With heights
        // 50 and 30, the third entry sits at y = -80.
        const double top = index == 0 ? 0.0 : view->cumulativeHeights[index - 1];
        EXPECT_NEAR(shown[k]->gameObject()->rect.anchoredPosition.y(), -top, 0.01);
        EXPECT_NEAR(shown[k]->gameObject()->rect.sizeDelta.height(),
                    view->inMemoryLogs[index].height,
                    0.01);
    }

    Scroll().SetVerticalNormalizedPosition(1); // the top
    Step();
    EXPECT_EQ(view->FirstShown(), 0);
    EXPECT_TRUE(ShownItems().front()->text().endsWith(Line(0)));
}

TEST_F(LogView, EmptyViewRefreshesAndShowsNothing)
{
    view->ClearLogs();
    // Called directly with no entries, so finding the first and last visible index must cope with
    // empty totals.
    view->RefreshVisibleItems();
    Step();
    EXPECT_TRUE(ShownItems().empty());
    EXPECT_EQ(view->logContent->rect.sizeDelta.height(), 0);
}

TEST_F(LogView, DraggingHoldsTheViewAndReleasingFollowsAgain)
{
    for (int i = 0; i < 80; ++i) {
        channels->AddNormalLog(Line(i));
    }
    Step();
    ASSERT_NEAR(Scroll().verticalNormalizedPosition(), 0, 0.001);

    // Pull the text down to read older lines.
    events->PointerDown(QPointF(540, 700), EventSystem::Space::Canvas);
    // Canvas y grows upwards here, so going from 700 to 300 pulls the text down and brings older
    // lines into sight.
    events->PointerMove(QPointF(540, 680), EventSystem::Space::Canvas);
    events->PointerMove(QPointF(540, 300), EventSystem::Space::Canvas);
    Step();
    ASSERT_TRUE(view->isUserScrolling);
    const QPointF held = view->logContent->rect.anchoredPosition;
    const int firstHeld = view->FirstShown();
    // The newest entry has to be out of sight first; otherwise a view that stays put could not be
    // told from one that follows.
    ASSERT_LT(view->LastShown(), 79);

    for (int i = 80; i < 90; ++i) {
        channels->AddNormalLog(Line(i));
        Step();
    }
    EXPECT_EQ(view->logContent->rect.anchoredPosition, held);
    EXPECT_EQ(view->FirstShown(), firstHeld);
    // Holding the view stops the movement, not the intake: 80 entries plus the 10 logged during
    // the drag.
    EXPECT_EQ(view->inMemoryLogs.size(), 90u);

    // Let go above the bottom: the view still holds still and counts what arrives.
    events->PointerUp(QPointF(540, 300), EventSystem::Space::Canvas);
    Step();
    EXPECT_FALSE(view->isUserScrolling);
    EXPECT_FALSE(view->IsFollowing());
    channels->AddNormalLog(Line(90));
    Step();
    EXPECT_EQ(view->logContent->rect.anchoredPosition, held);
    // Ten entries arrived during the drag and one after the release. Letting go above the bottom
    // must not reset the count.
    EXPECT_EQ(view->UnseenCount(), 11);
    ASSERT_TRUE(view->newMessagesButton->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(view->newMessagesText->text(), QStringLiteral("新消息 11 ↓"));

    // Dragged back to the bottom and let go: it follows again with the next entry.
    events->PointerDown(QPointF(540, 300), EventSystem::Space::Canvas);
    events->PointerMove(QPointF(540, 320), EventSystem::Space::Canvas);
    events->PointerMove(QPointF(540, 1900), EventSystem::Space::Canvas);
    Step();
    // Puts the content exactly at the bottom while the pointer is still down, so the release that
    // follows is judged there and turns following back on.
    Scroll().SetVerticalNormalizedPosition(0);
    events->PointerUp(QPointF(540, 1900), EventSystem::Space::Canvas);
    Step();
    EXPECT_TRUE(view->IsFollowing());
    EXPECT_EQ(view->UnseenCount(), 0);
    EXPECT_FALSE(view->newMessagesButton->gameObject()->ActiveInHierarchy());
    channels->AddNormalLog(Line(91));
    Step();
    EXPECT_NEAR(Scroll().verticalNormalizedPosition(), 0, 0.001);
    // Entries 0 to 91 have been logged by now, so index 91 is the newest.
    EXPECT_EQ(view->LastShown(), 91);
    EXPECT_TRUE(ShownItems().back()->text().endsWith(Line(91)));
}

struct ScrollKeyCase
{
    // Used as the test's name, so it needs to be unique and free of spaces.
    const char *name;
    std::vector<int> keys; // sent with nothing selected
    bool following;        // afterwards
    // Compared with whether the first shown index is 0.
    bool atTop;
};

class LogViewKeys : public LogView, public ::testing::WithParamInterface<ScrollKeyCase>
{
};

// Page Up leaves the bottom and holds still; Home goes to the oldest entry, End and paging
// back down return to following.
TEST_P(LogViewKeys, PageAndHomeEndScrollTheLog)
{
    for (int i = 0; i < 80; ++i) {
        channels->AddNormalLog(Line(i));
    }
    Step();
    for (int key : GetParam().keys) {
        events->SendKey(key);
        // A frame after each key lets one scroll take effect before the next key starts from it.
        Step();
    }
    EXPECT_EQ(view->IsFollowing(), GetParam().following);
    EXPECT_EQ(view->FirstShown() == 0, GetParam().atTop);
    // Taken before the extra entry, which tells the two states apart: a following view moves on to
    // index 80, a held one keeps this position and counts one unseen entry.
    const QPointF before = view->logContent->rect.anchoredPosition;
    channels->AddNormalLog(Line(80));
    Step();
    if (GetParam().following) {
        EXPECT_EQ(view->LastShown(), 80);
    } else {
        EXPECT_EQ(view->logContent->rect.anchoredPosition, before);
        EXPECT_EQ(view->UnseenCount(), 1);
    }
}

// With 80 entries one page up leaves the bottom without reaching the oldest line, so page_up
// expects neither following nor the top.
const ScrollKeyCase kScrollKeys[] = {
    {"page_up", {Qt::Key_PageUp}, false, false},
    {"page_up_then_down", {Qt::Key_PageUp, Qt::Key_PageDown}, true, false},
    {"home", {Qt::Key_Home}, false, true},
    {"home_then_end", {Qt::Key_Home, Qt::Key_End}, true, false},
};

INSTANTIATE_TEST_SUITE_P(Keys, LogViewKeys, ::testing::ValuesIn(kScrollKeys), [](const auto &info) {
    return std::string(info.param.name);
});

// One wheel notch up scrolls three lines of text and holds; wheeling back down to the bottom
// follows again.
TEST_F(LogView, WheelScrollsThreeLinesANotch)
{
    for (int i = 0; i < 80; ++i) {
        channels->AddNormalLog(Line(i));
    }
    Step();
    const double y = view->logContent->rect.anchoredPosition.y();
    // The wheel acts at a point on the screen, so the middle of the scroll area is used to be sure
    // it is hit.
    const QPointF over = Platform::RectUtility::ScreenRect(Scroll().gameObject()).center();
    events->Scroll(over, QPointF(0, EventSystem::SCROLL_UNITS_PER_NOTCH));
    Step();
    // Scrolling up lowers the content's y, so the old value minus the new one is positive. The
    // distance is tied to the line height and not to a fixed number of units.
    EXPECT_NEAR(y - view->logContent->rect.anchoredPosition.y(), 3 * view->LineHeight(), 0.5);
    EXPECT_FALSE(view->IsFollowing());
    events->Scroll(over, QPointF(0, -EventSystem::SCROLL_UNITS_PER_NOTCH));
    Step();
    EXPECT_TRUE(view->IsFollowing());
}

TEST_F(LogView, FontSizeChangeRemeasuresEveryEntryAndStaysScrollableToTheEnd)
{
    // Six characters repeated 30 times make 180, long enough to wrap. Every third entry uses it,
    // so both wrapped and short entries are measured again.
    const QString longLine = QStringLiteral("江湖风雨多，").repeated(30);
    for (int i = 0; i < 60; ++i) {
        channels->AddNormalLog(i % 3 == 0 ? longLine : Line(i));
    }
    Step();
    std::vector<float> before;
    for (const auto &entry : view->inMemoryLogs) {
        before.push_back(entry.height);
    }

    view->SetFontSize(48);
    Step();
    EXPECT_EQ(view->CurrentFontSize(), 48);
    // The size is stored as soon as it is set, which lets a later view start with it.
    EXPECT_EQ(Platform::PreferenceStore::GetFloat(LogManager::FONT_SIZE_KEY, 0), 48.0f);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_GT(view->inMemoryLogs[i].height, before[i]) << "entry " << i;
        // Totals and items come from one measure.
        EXPECT_FLOAT_EQ(view->inMemoryLogs[i].height,
                        view->Measure(view->inMemoryLogs[i].message).height);
    }
    ExpectConsistentTotals(*view);
    for (Platform::RichTextLabel *item : ShownItems()) {
        EXPECT_EQ(item->fontSize(), 48);
    }
    // Taller entries push the end further down; the view must still reach index 59, the last of
    // the 60.
    EXPECT_EQ(view->LastShown(), 59);

    // Entries kept by a channel at the old size are measured again when they are shown.
    channels->logTypeDropdown->SetValue(2);
    channels->logTypeDropdown->SetValue(0);
    ExpectConsistentTotals(*view);
    EXPECT_FLOAT_EQ(view->inMemoryLogs.front().height,
                    view->Measure(view->inMemoryLogs.front().message).height);
}

TEST_F(LogView, StoredFontSizeIsReadByTheNextView)
{
    view->SetFontSize(40);
    engine->Destroy(root);
    // Destroy takes effect with the frame, unlike DestroyImmediate. The old view must be gone
    // before the next is made, since a second view beside a living one destroys itself.
    Step();
    ASSERT_EQ(LogManager::Instance(), nullptr);
    InstantiateLog(canvas);
    ASSERT_NE(LogManager::Instance(), nullptr);
    EXPECT_EQ(LogManager::Instance()->CurrentFontSize(), 40);
}

TEST_F(LogView, MidnightStartsTheNextDaysFileInEveryChannelEvenWithinOneFrame)
{
    // Every channel gets one entry before and two after midnight, all in the same frame.
    for (Type t : {Type::Normal, Type::System, Type::Battle}) {
        // The clock goes back before midnight for each channel, after the previous one has already
        // passed it. A day shared by all channels would put these entries in the wrong file, so
        // each channel has to follow the date by itself.
        now = QDateTime(QDate(2026, 12, 23), QTime(23, 59, 59));
        channels->AddTypeLog(QStringLiteral("子时将至"), t);
        now = QDateTime(QDate(2026, 12, 24), QTime(0, 0, 1));
        channels->AddTypeLog(QStringLiteral("新的一天"), t);
        // A second entry after midnight shows that the new day's file is continued and not started
        // over.
        channels->AddTypeLog(QStringLiteral("鸡鸣"), t);
    }
    // A single frame writes both days, so waiting entries must be split by the day they were
    // logged on and not by the day of the write.
    Step();
    for (Type t : {Type::Normal, Type::System, Type::Battle}) {
        const QString name = LogTypeManager::TypeName(t);
        const QString day1 = QStringLiteral("TypeLogs/%1/logs_%1_20261223.txt").arg(name);
        const QString day2 = QStringLiteral("TypeLogs/%1/logs_%1_20261224.txt").arg(name);
        EXPECT_EQ(Platform::DataFiles::ReadAllText(day1).value_or("missing"),
                  Prefixed("23:59:59", "子时将至") + "\n");
        EXPECT_EQ(Platform::DataFiles::ReadAllText(day2).value_or("missing"),
                  Prefixed("00:00:01", "新的一天") + "\n" + Prefixed("00:00:01", "鸡鸣") + "\n");
    }
}

TEST_F(LogView, EntryWithLineFeedsSpansLinesInItsFile)
{
    channels->AddNormalLog(QStringLiteral("第一行\n第二行"));
    Step();
    // The time prefix stands on the first line alone. The search treats a line without one as part
    // of the entry above, so this layout must stay.
    EXPECT_EQ(Platform::DataFiles::ReadAllText("TypeLogs/Normal/logs_Normal_20261223.txt")
                  .value_or("missing"),
              Prefixed("20:15:07", "第一行\n第二行") + "\n");
}

TEST_F(LogView, LongUnbreakableLineIsShownCutWithAMarkAndKeptWholeInTheFile)
{
    const QString huge(100000, QChar(u'x'));
    channels->AddNormalLog(huge);
    Step();
    ASSERT_EQ(view->inMemoryLogs.size(), 1u);
    const QString shown = view->inMemoryLogs.front().message;
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8(LogManager::CUT_MARK)));
    // The limit covers the whole message with its time prefix, and the mark comes on top of it.
    EXPECT_LE(shown.size(),
              LogManager::MAX_SHOWN_CHARACTERS + QString::fromUtf8(LogManager::CUT_MARK).size());
    EXPECT_GT(view->inMemoryLogs.front().height, 1000); // wrapped over many lines
    ASSERT_EQ(ShownItems().size(), 1u);
    EXPECT_TRUE(ShownItems().front()->plainText().contains(QStringLiteral("过长")));

    const auto file = Platform::DataFiles::ReadAllText("TypeLogs/Normal/logs_Normal_20261223.txt");
    ASSERT_TRUE(file.has_value());
    // The cut applies to what is shown; the file keeps all 100000 characters.
    EXPECT_EQ(*file, Prefixed("20:15:07", huge) + "\n");
}

TEST_F(LogView, CutNeverSplitsATagOrACharacterPair)
{
    const struct
    {
        const char *name;
        QString text;
        QString kept; // what the shown text must end with before the mark
    } cases[] = {
        {"tag at the edge",
         QString(LogManager::MAX_SHOWN_CHARACTERS - 3, u'a') + "<color=#FF0000>b</color>",
         QString(LogManager::MAX_SHOWN_CHARACTERS - 3, u'a')},
        {"surrogate pair at the edge",
         QString(LogManager::MAX_SHOWN_CHARACTERS - 1, u'a') + QString::fromUtf8("𠀀𠀀"),
         QString(LogManager::MAX_SHOWN_CHARACTERS - 1, u'a')},
        {"short text untouched", QStringLiteral("短句"), QStringLiteral("短句")},
    };
    for (const auto &c : cases) {
        const QString shown = LogManager::ShownText(c.text);
        // Text within the limit comes back unchanged and without the mark.
        if (c.text.size() <= LogManager::MAX_SHOWN_CHARACTERS) {
            EXPECT_EQ(shown, c.text) << c.name;
        } else {
            EXPECT_EQ(shown, c.kept + QString::fromUtf8(LogManager::CUT_MARK)) << c.name;
        }
    }
}

TEST_F(LogView, MapDescriptionButtonFlipsTheAreaAndItsCaption)
{
    Platform::ScreenObject *holder = Platform::ScreenObject::Create("Middle", canvas);
    Platform::ScreenObject *area = Platform::ScreenObject::Create("MapText", holder);
    Platform::ScreenObject *rest = Platform::ScreenObject::Create("Rest", holder);
    // The test builds its own small layout: the resizer's first container is the area the button
    // hides, and the second is what remains. The holder has to be given to the channel manager
    // before the button is pressed.
    auto *resizer = holder->AddComponent<Utils::ContainerResizer>();
    resizer->firstContainer = area->Ref();
    resizer->secondContainer = rest->Ref();
    resizer->parentContainer = holder->Ref();
    channels->mapDescriptionContainer = holder->Ref();
    Step();

    Platform::Button *button = channels->showMapDescriptionBtn.Get();
    ASSERT_NE(button, nullptr);
    auto *caption = button->gameObject()->GetComponentInChildren<Platform::RichTextLabel>();
    ASSERT_NE(caption, nullptr);
    // Three taps, so the state has to go on flipping; a button that could hide the area but not
    // bring it back fails at the second.
    const struct
    {
        bool shown;
        const char *caption;
    } taps[] = {{false, LogTypeManager::MAP_DESCRIPTION_HIDDEN},
                {true, LogTypeManager::MAP_DESCRIPTION_SHOWN},
                {false, LogTypeManager::MAP_DESCRIPTION_HIDDEN}};
    EXPECT_EQ(caption->text(), QString::fromUtf8(LogTypeManager::MAP_DESCRIPTION_SHOWN));
    for (const auto &t : taps) {
        button->Press();
        EXPECT_EQ(area->ActiveSelf(), t.shown);
        EXPECT_EQ(caption->text(), QString::fromUtf8(t.caption));
    }
}

// WCAG contrast of two opaque colours: 1 (same) to 21 (black on white).
double Contrast(const QColor &a, const QColor &b)
{
    // Each channel is first turned from its stored value into linear light. The three weights add
    // up to 1, so white gives 1 and black 0.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
               + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger value on top makes the order of the arguments irrelevant. The added 0.05
    // keeps black from dividing by zero: white against black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(LogView, TimePrefixAndMapSwitchWordAreReadableOnTheirGround)
{
    // Reads the colour out of the markup itself, so a changed constant is tested without editing
    // this test. Just the first six-digit colour tag in a string counts.
    const QRegularExpression colourTag(QStringLiteral("<color=(#[0-9A-Fa-f]{6})>"));
    Platform::ScreenObject *mapButton = channels->showMapDescriptionBtn->gameObject();
    const struct
    {
        const char *what;
        const char *markup;
        Platform::ScreenObject *ground; // carries the Image drawn beneath the text
    } cases[] = {
        {"time prefix", LogTypeManager::TIME_PREFIX_OPEN, view->gameObject()},
        {"map shown", LogTypeManager::MAP_DESCRIPTION_SHOWN, mapButton},
        {"map hidden", LogTypeManager::MAP_DESCRIPTION_HIDDEN, mapButton},
    };
    for (const auto &c : cases) {
        const auto match = colourTag.match(QString::fromUtf8(c.markup));
        ASSERT_TRUE(match.hasMatch()) << c.what;
        auto *image = c.ground->GetComponent<Platform::Image>();
        ASSERT_NE(image, nullptr) << c.what;
        QColor ground = image->color();
        // Contrast works on opaque colours, so the image's own colour is taken as the ground,
        // whatever may lie behind it.
        ground.setAlpha(255);
        // 4.5 is the usual floor for body text.
        EXPECT_GE(Contrast(QColor(match.captured(1)), ground), 4.5) << c.what;
    }
}

TEST_F(LogView, SecondViewDestroysItself)
{
    // Held weakly because the object is expected to be gone after the next frame, when a plain
    // pointer would dangle.
    const Platform::WeakRef<Platform::ScreenObject> second
        = Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, canvas)->Ref();
    Step();
    EXPECT_FALSE(second.IsAlive());
    std::vector<LogManager *> views;
    // Inactive objects are searched too, so a second view that was merely switched off would still
    // be found.
    canvas->GetComponentsInChildren<LogManager>(views, Platform::IncludeInactive::Yes);
    EXPECT_EQ(views, std::vector<LogManager *>{view});
    std::vector<LogTypeManager *> managers;
    canvas->GetComponentsInChildren<LogTypeManager>(managers, Platform::IncludeInactive::Yes);
    EXPECT_EQ(managers, std::vector<LogTypeManager *>{channels});
    // The departing copy must neither take over the shared instance nor clear it on its way out.
    EXPECT_EQ(LogManager::Instance(), view);
    EXPECT_EQ(LogTypeManager::Instance(), channels);
}

} // namespace
