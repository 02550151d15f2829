/*
 * Checks searching the daily log files of three channels, from the search and its per-day index up
 * to the panel that shows the hits. The LogSearchFiles tests empty the log folder, write day files
 * directly and then query them, so an index learns of those lines when a search or a load looks at
 * the day. The LogSearchView test logs entries through the running scene instead, steps a frame so
 * that they can be searched, and then drives the panel by its input, buttons and pages.
 */
#include "LogFixture.h"

#include "logview/LogDayIndex.h"
#include "logview/LogSearch.h"
#include "logview/LogSearchPanel.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/storage/DataFiles.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "popups/PopupTemplates.h"

#include <gtest/gtest.h>

namespace {

const QStringList kChannels{"Normal", "System", "Battle"};

// Both uses of %1 take the channel, so Normal on 1 March 2026 gives
// TypeLogs/Normal/logs_Normal_20260301.txt. The root and channel names must match those given to
// LogSearch, or it would look elsewhere.
QString DayFile(const QString &channel, QDate day)
{
    return QStringLiteral("TypeLogs/%1/logs_%1_%2.txt")
        .arg(channel, day.toString(QStringLiteral("yyyyMMdd")));
}

// The second is padded to two digits: Entry(3, "x") has the plain text "[20:15:03] x". The colour
// code sits in the tag alone, which the query 9A917F relies on.
QString Entry(int second, const QString &text)
{
    return QStringLiteral("<color=#9A917F>[20:15:%1]</color> ").arg(second, 2, 10, QChar(u'0'))
           + text;
}

// A failed assertion returns from this helper alone; the calling test runs on and then misses its
// hits.
void Write(const QString &channel, QDate day, const QStringList &entries)
{
    ASSERT_TRUE(Platform::DataFiles::AppendLine(DayFile(channel, day), entries.join(u'\n')));
}

class LogSearchFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(Platform::DataFolder::FilePath(QStringLiteral("TypeLogs"))).removeRecursively();
    }
    // Built with the fixture, so before SetUp empties the folder; the first Find comes after both.
    LogSearch search{QStringLiteral("TypeLogs"), kChannels};
    QDate day{2026, 3, 1};
};

} // namespace

TEST_F(LogSearchFiles, FindsNewestFirstOnceAcrossChannelsOnPlainTextOnly)
{
    // The tag stands between 张 and 三, so the name can be matched only once markup is removed.
    Write("Normal", day, {Entry(1, "<color=red>张</color>三向你抱拳"), Entry(2, "天色已晚")});
    Write("System", day, {Entry(1, "<color=red>张</color>三向你抱拳")});
    Write("Normal", day.addDays(1), {Entry(3, "张三走了过来"), Entry(4, "Hello WORLD")});
    Write("Battle", day.addDays(1), {Entry(5, "张三对你使出一招")});

    const std::vector<LogSearch::Hit> hits = search.Find(QStringLiteral("张三"));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].day, day.addDays(1));
    // Normal at second 3 is expected before Battle at second 5: days run newest first, but time
    // alone does not order the channels within a day.
    EXPECT_EQ(hits[0].channel, "Normal");
    EXPECT_EQ(hits[0].plain, "[20:15:03] 张三走了过来");
    EXPECT_EQ(hits[1].channel, "Battle"); // only there that day
    EXPECT_EQ(hits[2].day, day);
    EXPECT_EQ(hits[2].plain, "[20:15:01] 张三向你抱拳"); // once, not again under System
    // matchStart counts in the plain text, not in the stored markup. Here "[20:15:01] " takes 11
    // characters, so the match starts at 11 and is 2 long.
    EXPECT_EQ(hits[2].plain.mid(hits[2].matchStart, hits[2].matchLength), "张三");

    struct Case
    {
        const char *query;
        std::size_t hits;
    };
    // The first query differs from the stored text in case alone, while "color" and "9A917F" occur
    // in the files solely inside tags. A blank query gives no hits rather than all entries.
    for (const Case &c : {Case{"hello world", 1}, Case{"color", 0}, Case{"9A917F", 0},
                          Case{"晚", 1}, Case{"  ", 0}, Case{"李四", 0}}) {
        EXPECT_EQ(search.Find(QString::fromUtf8(c.query)).size(), c.hits) << c.query;
    }
}

TEST_F(LogSearchFiles, OnlyTheDaysThatCanHoldTheQueryAreRead)
{
    for (int d = 0; d < 60; ++d) {
        QStringList entries;
        for (int i = 0; i < 50; ++i) {
            entries << Entry(i, QStringLiteral("第%1天 第%2行 江湖风雨").arg(d).arg(i));
        }
        // 天 stands in each day's lines, but 倚 and 剑 in this day's alone, so the index has to tell
        // the days apart by more than one common character.
        if (d == 17) {
            entries << Entry(59, "你拾起一把倚天剑");
        }
        Write("Normal", day.addDays(d), entries);
    }
    const std::vector<LogSearch::Hit> hits = search.Find(QStringLiteral("倚天剑"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].day, day.addDays(17));
    EXPECT_EQ(search.lastWork().daysConsidered, 60);
    // All 60 days are considered, yet just the one with the sword counts as read. The index file
    // checked next belongs to day 0, so days without a hit get an index too.
    EXPECT_EQ(search.lastWork().filesRead, 1);
    EXPECT_TRUE(Platform::DataFiles::Exists(LogDayIndex::IndexPathFor(DayFile("Normal", day))));

    // A common word stops at the limit within the newest day.
    EXPECT_EQ(search.Find(QStringLiteral("江湖"), 20).size(), 20u);
    // The newest day has 50 matching lines, enough for the limit of 20. The count is 1 and not 2
    // because lastWork describes the latest Find.
    EXPECT_EQ(search.lastWork().filesRead, 1);
}

TEST_F(LogSearchFiles, AnIndexCatchesUpWithLinesItDidNotSee)
{
    Write("Normal", day, {Entry(1, "一")});
    // This search also leaves an index that covers the first line alone, which the next append
    // makes out of date.
    ASSERT_TRUE(search.Find(QStringLiteral("一")).size() == 1);
    // Another run appended without this process's index following.
    Write("Normal", day, {Entry(2, "后来的一行"), "续行：没有时间的行"});
    const std::vector<LogSearch::Hit> hits = search.Find(QStringLiteral("后来"));
    ASSERT_EQ(hits.size(), 1u);
    // A line without a time prefix belongs to the entry above it, so the hit carries both lines.
    EXPECT_EQ(hits[0].plain, "[20:15:02] 后来的一行\n续行：没有时间的行");
    // A damaged index is rebuilt rather than trusted.
    ASSERT_TRUE(Platform::DataFiles::WriteAll(LogDayIndex::IndexPathFor(DayFile("Normal", day)),
                                              "MLX1garbage"));
    LogSearch fresh(QStringLiteral("TypeLogs"), kChannels);
    const LogDayIndex index = LogDayIndex::Load(DayFile("Normal", day), 1 << 20);
    // The phrase comes from the appended continuation line, so an index that kept the damaged
    // content or stopped at the first line could rule it out.
    EXPECT_TRUE(index.MayContain(LogDayIndex::Fold(QStringLiteral("没有时间"))));
}

TEST_F(LogSearchFiles, TheFilterGrowsWithABusyDayAndStaysSelective)
{
    QStringList entries;
    for (int i = 0; i < 5000; ++i) {
        QString words; // a busy day: many different characters side by side
        for (int k = 0; k < 6; ++k) {
            // The remainder keeps the characters between 0x4E00 and 0x9C1F. For i = 0 and k = 1,
            // 104729 % 20000 is 4729, giving 0x6079.
            words += QChar(char16_t(0x4E00 + (i * 7919 + k * 104729) % 20000));
        }
        entries << Entry(i % 60, words);
    }
    Write("Normal", day, entries);
    const LogDayIndex index = LogDayIndex::Load(DayFile("Normal", day), 1 << 30);
    EXPECT_GT(index.bitCount(), LogDayIndex::MIN_BITS);
    int falseMaybes = 0;
    for (int i = 0; i < 200; ++i) {
        // None of these 200 phrases was written, so each yes is a false one. The bound of 20
        // allows fewer than one in ten.
        falseMaybes += index.MayContain(QStringLiteral("无此%1词").arg(i)) ? 1 : 0;
    }
    EXPECT_LT(falseMaybes, 20);
}

class LogSearchView : public LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        PopupTemplates::RegisterAll();
        // The panel is instantiated by name, so its template has to be registered before the test
        // body runs.
        LogSearchPanel::RegisterTemplates();
    }
};

TEST_F(LogSearchView, EntriesJustLoggedAreFoundAndATapShowsTheirDay)
{
    for (int i = 0; i < 40; ++i) {
        channels->AddNormalLog(QStringLiteral("风吹过第%1棵树").arg(i));
    }
    channels->AddNormalLog("<color=yellow>店小二</color>递给你一碗<link=\"drink\">酒</link>");
    Step();
    Platform::ScreenObject *popup = Platform::Templates::Instantiate(
        QString::fromUtf8(LogSearchPanel::POPUP_NAME), canvas);
    ASSERT_NE(popup, nullptr);
    Step();
    LogSearchPanel *panel = LogSearchPanel::Instance();
    ASSERT_NE(panel, nullptr);

    // The query runs across the closing colour tag after 店小二, so it matches the plain text alone.
    panel->queryInput.Get()->SetText(QStringLiteral("小二递给"));
    panel->searchButton.Get()->Press();
    ASSERT_EQ(panel->hits().size(), 1u);
    EXPECT_EQ(panel->hits()[0].plain, "[20:15:07] 店小二递给你一碗酒");
    Platform::Button *row = panel->rows[0].Get();
    ASSERT_TRUE(row->gameObject()->ActiveSelf());
    EXPECT_FALSE(panel->rows[1].Get()->gameObject()->ActiveSelf());
    // The row shows the text as written, the match marked.
    auto *rowLabel = row->gameObject()->GetComponentInChildren<Platform::RichTextLabel>();
    EXPECT_TRUE(rowLabel->plainText().endsWith("[20:15:07] 店小二递给你一碗酒"));

    // Later lines are found at once: the index follows the appends.
    channels->AddNormalLog(QStringLiteral("风吹过第99棵树"));
    Step();
    panel->Search(QStringLiteral("第99棵"));
    ASSERT_EQ(panel->hits().size(), 1u);
    panel->Search(QStringLiteral("风吹过"));
    // 41 is the 40 numbered lines plus 第99棵; the 店小二 line does not match. All share one time, so
    // the newest-first order must come from their place in the log.
    EXPECT_EQ(panel->hits().size(), 41u);
    EXPECT_EQ(panel->hits()[0].plain, "[20:15:07] 风吹过第99棵树");

    if (qEnvironmentVariableIsSet("MUD_SHOT_DIR")) { // pictures for a person to look at
        Step(30);
        (void)Platform::CanvasRenderer::SaveScreenshot(qEnvironmentVariable("MUD_SHOT_DIR")
                                                       + QStringLiteral("/search-hits.png"));
    }
    panel->ShowPage(1);
    // With 41 hits, eleven rows on page 1 mean page 0 holds 30. Pages count from zero, and rows
    // beyond the last hit are switched off.
    EXPECT_TRUE(panel->rows[10].Get()->gameObject()->ActiveSelf());
    EXPECT_FALSE(panel->rows[11].Get()->gameObject()->ActiveSelf());
    // Rows are reused between pages, so the first page must be back before rows[1] stands for the
    // second hit.
    panel->ShowPage(0);
    panel->rows[1].Get()->Press(); // 第39棵
    EXPECT_TRUE(panel->contextArea.Get()->ActiveSelf());
    EXPECT_FALSE(panel->resultsArea.Get()->ActiveSelf());
    const QString day = panel->contextLabel.Get()->plainText();
    EXPECT_TRUE(day.contains("风吹过第39棵树"));
    EXPECT_TRUE(day.contains("风吹过第27棵树"));  // twelve before
    EXPECT_FALSE(day.contains("风吹过第26棵树"));
    EXPECT_TRUE(day.contains("店小二递给你一碗酒")); // after it
    if (qEnvironmentVariableIsSet("MUD_SHOT_DIR")) {
        Step(30);
        (void)Platform::CanvasRenderer::SaveScreenshot(qEnvironmentVariable("MUD_SHOT_DIR")
                                                       + QStringLiteral("/search-day.png"));
    }
    panel->backButton.Get()->Press();
    EXPECT_TRUE(panel->resultsArea.Get()->ActiveSelf());
}
