/*
 * Checks which day files the age and size limits delete, and when that happens. A table case lists
 * files by age and size; DayFiles writes them relative to the fixture's date, PruneDayFiles runs,
 * and what is left is compared with the listed indexes. Foreign files are added to the cases and
 * must stay. The last test never calls the pruning itself but brings it about by a restart, a new
 * day and a large amount of text. The limits are preferences, which DayFiles clears before and
 * after a test.
 */
#include "logview/LogRetention.h"

#include "LogFixture.h"
#include "platform/storage/DataFiles.h"

#include <set>

namespace {

// A file in the channel folders: a day file of `channel` stamped `daysAgo` before the test's
// today, or, with a `name`, any other file that must survive whatever the limits say.
struct FileSpec
{
    // Names both the folder and the middle part of the file name.
    const char *channel;
    int daysAgo;
    qint64 bytes;
    // When this is set, daysAgo plays no part in the path.
    const char *name = nullptr;
};

struct RetentionCase
{
    const char *name;
    int keepDays;     // the preference, or -1 for none
    int maxMegabytes; // the preference, or -1 for none
    std::vector<FileSpec> files;
    std::vector<int> removed; // indexes into files
};

constexpr qint64 K = 1024;
constexpr qint64 M = 1024 * 1024;

// Files that are not a channel's day file, added to every case.
const std::vector<FileSpec> kForeign = {
    {"Normal", 0, 10, "notes.txt"},
    {"Normal", 0, 10, "logs_Normal_2026.txt"},
    {"Normal", 0, 10, "logs_Battle_20200101.txt"},
    {"Normal", 0, 10, "logs_Normal_20201301.txt"},
    {"System", 0, 10, "logs_System_20200101.txt.bak"},
};

// Today counts as the first kept day, so with thirty days age 29 stays and age 30 goes. In the
// size case the limit is 1024 K: the two newest files make 900 K, the third would make 1200 K, so
// it goes along with the older one. Today's files stay even at 2 M against a limit of 1 M. A limit
// of 0 megabytes is valid and leaves just today, whereas 0 days and -5 megabytes are unusable and
// give the defaults.
const RetentionCase kCases[] = {
    {"DefaultsKeepThirtyDays",
     -1,
     -1,
     {{"Normal", 0, 10},
      {"Normal", 1, 10},
      {"Battle", 29, 10},
      {"Normal", 30, 10},
      {"Battle", 45, 10},
      {"System", 400, 10}},
     {3, 4, 5}},
    {"TotalSizeRemovesTheOldestFirstAcrossChannels",
     -1,
     1,
     {{"Normal", 0, 600 * K},
      {"Battle", 1, 300 * K},
      {"System", 2, 300 * K},
      {"Normal", 3, 300 * K}},
     {2, 3}},
    {"TodayIsKeptWhenItAloneIsTooLarge",
     -1,
     1,
     {{"Normal", 0, 3 * M / 2}, {"Battle", 0, M / 2}, {"Normal", 1, 10}},
     {2}},
    {"KeptDaysFromTheSetting",
     2,
     -1,
     {{"Normal", 0, 10}, {"System", 1, 10}, {"Battle", 2, 10}},
     {2}},
    {"NoRoomLeavesOnlyToday",
     -1,
     0,
     {{"Normal", 0, 10}, {"Battle", 0, 10}, {"System", 1, 10}},
     {2}},
    {"UnusableSettingsGiveTheDefaults", 0, -5, {{"Normal", 29, 10}, {"Normal", 30, 10}}, {1}},
};

// The last test uses this fixture without a parameter, so SetUp, TearDown and the helpers must not
// call GetParam.
class DayFiles : public LogFixture, public ::testing::WithParamInterface<RetentionCase>
{
protected:
    void SetUp() override
    {
        // Cleared before the log is built, because the channels prune at their start and would
        // apply limits left in the store.
        for (const char *key : {LogRetention::KEEP_DAYS_KEY, LogRetention::MAX_MEGABYTES_KEY}) {
            Platform::PreferenceStore::DeleteKey(QString::fromLatin1(key));
        }
        LogFixture::SetUp();
    }
    void TearDown() override
    {
        // LogFixture doesn't clear these two keys, so limits left here would reach the tests of
        // other fixtures.
        for (const char *key : {LogRetention::KEEP_DAYS_KEY, LogRetention::MAX_MEGABYTES_KEY}) {
            Platform::PreferenceStore::DeleteKey(QString::fromLatin1(key));
        }
        LogFixture::TearDown();
    }

    // Counts back from now, so the same FileSpec gives another path once a test has moved the
    // clock.
    [[nodiscard]] QString PathOf(const FileSpec &file) const
    {
        const QString channel = QString::fromLatin1(file.channel);
        const QString name
            = file.name
                  ? QString::fromLatin1(file.name)
                  : QStringLiteral("logs_%1_%2.txt")
                        .arg(
                            channel,
                            now.date().addDays(-file.daysAgo).toString(QStringLiteral("yyyyMMdd")));
        return QStringLiteral("TypeLogs/") + channel + QLatin1Char('/') + name;
    }
    void Write(const FileSpec &file) const
    {
        // The content is filler; the pruning depends on the name and the length.
        ASSERT_TRUE(Platform::DataFiles::WriteAll(PathOf(file), QByteArray(file.bytes, 'x')));
    }
    // A value of -1 leaves the key absent, which is not the same as storing a bad value: -5 does
    // get stored.
    static void SetLimits(int keepDays, int maxMegabytes)
    {
        if (keepDays != -1) {
            Platform::PreferenceStore::SetInt(QString::fromLatin1(LogRetention::KEEP_DAYS_KEY),
                                              keepDays);
        }
        if (maxMegabytes != -1) {
            Platform::PreferenceStore::SetInt(QString::fromLatin1(LogRetention::MAX_MEGABYTES_KEY),
                                              maxMegabytes);
        }
    }
};

TEST_P(DayFiles, OldAndOverTheTotalGoOldestFirstNeverToday)
{
    const RetentionCase &c = GetParam();
    // The channels have started by now and pruned without these files and limits, so what is
    // removed below is the work of the explicit call.
    SetLimits(c.keepDays, c.maxMegabytes);
    for (const FileSpec &file : c.files) {
        Write(file);
    }
    for (const FileSpec &file : kForeign) {
        Write(file);
    }
    // The count covers the listed files alone, so it also fails if a foreign file is deleted.
    EXPECT_EQ(channels->PruneDayFiles(), int(c.removed.size()));
    const std::set<int> removed(c.removed.begin(), c.removed.end());
    for (int i = 0; i < int(c.files.size()); ++i) {
        EXPECT_EQ(Platform::DataFiles::Exists(PathOf(c.files[std::size_t(i)])),
                  !removed.contains(i))
            << PathOf(c.files[std::size_t(i)]).toStdString();
    }
    for (const FileSpec &file : kForeign) {
        EXPECT_TRUE(Platform::DataFiles::Exists(PathOf(file))) << file.name;
    }
}

// The case's name becomes part of the test's name, so it may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Limits, DayFiles, ::testing::ValuesIn(kCases), [](const auto &info) {
    return std::string(info.param.name);
});

// The channels prune when they start, when the first line of a new day is written, and after
// every PRUNE_EVERY_BYTES within one day.
TEST_F(DayFiles, PruneRunsAtStartAtMidnightAndAfterMuchText)
{
    // With the default of thirty days these two sit on either side of the limit: 30 is too old, 29
    // is the oldest age kept.
    const FileSpec month{"Battle", 30, 10};
    const FileSpec almost{"System", 29, 10};
    Write(month);
    Write(almost);
    // The step lets the old log go before a new one is built, so that Instance() below gives the
    // new channels.
    engine->Destroy(root);
    Step();
    root = InstantiateLog(canvas);
    channels = LogTypeManager::Instance();
    // The new object doesn't have the test's clock yet, and needs it before the step in which it
    // starts.
    channels->clock = [this] { return now; };
    Step();
    EXPECT_FALSE(Platform::DataFiles::Exists(PathOf(month)));
    EXPECT_TRUE(Platform::DataFiles::Exists(PathOf(almost)));

    // The day ends: the file that has just turned thirty days old goes with the first line.
    const QString almostPath = PathOf(almost);
    // One second past midnight is enough to turn age 29 into 30. The path was taken beforehand,
    // since PathOf would now name the file of the following day.
    now = QDateTime(now.date().addDays(1), QTime(0, 0, 1));
    channels->AddNormalLog(QStringLiteral("子时已到。"));
    Step();
    EXPECT_FALSE(Platform::DataFiles::Exists(almostPath));

    // Within one day, only enough text brings the next prune.
    Platform::PreferenceStore::SetInt(QString::fromLatin1(LogRetention::MAX_MEGABYTES_KEY), 0);
    // Counted from the new day. With the limit at 0 the next prune has to delete it, so its
    // presence tells whether one has run.
    const FileSpec yesterday{"Normal", 1, 10};
    Write(yesterday);
    channels->AddNormalLog(QStringLiteral("一句话。"));
    Step();
    // A short line on a day that already has text must not start a prune.
    EXPECT_TRUE(Platform::DataFiles::Exists(PathOf(yesterday)));
    const QString chunk = QString(64 * 1024, QLatin1Char('x'));
    // Writes whole chunks until the threshold is reached or just passed. The text is plain ASCII,
    // so the chunk's 65536 characters are as many bytes.
    for (qint64 written = 0; written < LogTypeManager::PRUNE_EVERY_BYTES; written += chunk.size()) {
        channels->AddNormalLog(chunk);
    }
    Step();
    EXPECT_FALSE(Platform::DataFiles::Exists(PathOf(yesterday)));
    // Today's file stays although it alone exceeds the limit of 0.
    EXPECT_TRUE(
        Platform::DataFiles::Exists(QStringLiteral("TypeLogs/Normal/logs_Normal_%1.txt")
                                        .arg(now.date().toString(QStringLiteral("yyyyMMdd")))));
}

} // namespace
