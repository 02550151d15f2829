/*
 * Tests a typed key-value store for settings, both inside this process and across processes. The
 * fixture empties the store before and after each of its tests, since the store is shared static
 * state backed by a file. Most checks pass a default that differs from the stored value, so a
 * missed lookup cannot look like a hit. Persistence is checked by reopening the store after a
 * save, and by probe processes that share one data folder.
 */
#include "platform/storage/PreferenceStore.h"

#include "ProbeProcess.h"
#include "platform/storage/DataFolder.h"
#include "support/TestSupport.h"

#include <cfloat>
#include <climits>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Platform;

namespace {

class PreferenceStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reopen comes first so that DeleteAll also clears entries that are already in the file.
        PreferenceStore::Reopen();
        PreferenceStore::DeleteAll();
    }
    void TearDown() override
    {
        PreferenceStore::DeleteAll();
        // Saving after the delete empties the file too, so values saved by one test do not reach
        // the next.
        PreferenceStore::Save();
    }
};

} // namespace

TEST_F(PreferenceStoreTest, EachTypeKeepsItsOwnValueAndOthersReadTheDefault)
{
    PreferenceStore::SetInt("IsVerified", 1);
    PreferenceStore::SetFloat("Log_Font_Size", 28.5f);
    PreferenceStore::SetString("Username", "侠客");

    EXPECT_EQ(PreferenceStore::GetInt("IsVerified"), 1);
    // The default 32 differs from the stored 28.5, so only a real hit passes.
    EXPECT_EQ(PreferenceStore::GetFloat("Log_Font_Size", 32.0f), 28.5f);
    EXPECT_EQ(PreferenceStore::GetString("Username"), "侠客");
    // The INI text alone cannot tell 1 from "1"; the store must.
    EXPECT_EQ(PreferenceStore::GetString("IsVerified", "none"), "none");
    // An int is not converted for a float read: the result is the default -1, not 1.0.
    EXPECT_EQ(PreferenceStore::GetFloat("IsVerified", -1.0f), -1.0f);
    EXPECT_EQ(PreferenceStore::GetInt("Username", -7), -7);
    EXPECT_EQ(PreferenceStore::GetInt("LastSelectedServerId", -1), -1);
}

// A key holds one value across all types. Here k goes from 5 to "five" to 5.5, and each step must
// make the previous type's read fall back to its default.
TEST_F(PreferenceStoreTest, SettingAnotherTypeReplacesTheValue)
{
    PreferenceStore::SetInt("k", 5);
    PreferenceStore::SetString("k", "five");
    EXPECT_EQ(PreferenceStore::GetInt("k", -1), -1);
    EXPECT_EQ(PreferenceStore::GetString("k"), "five");
    PreferenceStore::SetFloat("k", 5.5f);
    EXPECT_EQ(PreferenceStore::GetString("k", "gone"), "gone");
    EXPECT_TRUE(PreferenceStore::HasKey("k"));
}

TEST_F(PreferenceStoreTest, HasAndDeleteSeeEveryType)
{
    PreferenceStore::SetInt("HasOpenedBefore", 1);
    // Zero is a stored value like any other, so HasKey must look for the entry and not judge by
    // its value.
    PreferenceStore::SetFloat("UI_Header_Height", 0.0f);
    PreferenceStore::SetString("招式数据", "");
    for (const char *key : {"HasOpenedBefore", "UI_Header_Height", "招式数据"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(PreferenceStore::HasKey(key));
        PreferenceStore::DeleteKey(key);
        EXPECT_FALSE(PreferenceStore::HasKey(key));
    }
    EXPECT_FALSE(PreferenceStore::HasKey("never-set"));
}

TEST_F(PreferenceStoreTest, KeysWithSeparatorsStaySeparateEntries)
{
    PreferenceStore::SetInt("a", 1);
    PreferenceStore::SetInt("a/b", 2);
    PreferenceStore::SetInt("a\\b", 3);
    // This key equals "a/b" with its slash percent-encoded. A store that encodes slashes but not
    // the percent sign would merge the two, and the 4 would overwrite the 2.
    PreferenceStore::SetInt("a%2Fb", 4);
    EXPECT_EQ(PreferenceStore::GetInt("a"), 1);
    EXPECT_EQ(PreferenceStore::GetInt("a/b"), 2);
    EXPECT_EQ(PreferenceStore::GetInt("a\\b"), 3);
    EXPECT_EQ(PreferenceStore::GetInt("a%2Fb"), 4);
    // In QSettings, removing a key also removes everything grouped below it, so a plain remove of
    // "a" could take "a/b" with it.
    PreferenceStore::DeleteKey("a");
    EXPECT_TRUE(PreferenceStore::HasKey("a/b"));
}

TEST_F(PreferenceStoreTest, SaveWritesTheFileUnderTheDataFolderAndValuesReadBackExactly)
{
    struct Case
    {
        const char *key;
        float value;
    };
    // 0.1 and 1/3 have no exact binary form, so the saved text needs up to nine significant digits
    // to give back the same float; with six, 1/3 would return as 0.333333 and fail. FLT_MAX and
    // FLT_MIN cover the ends of the normal range.
    const Case floats[] = {{"tenth", 0.1f},
                           {"max", FLT_MAX},
                           {"tiny", FLT_MIN},
                           {"negative", -32.75f},
                           {"third", 1.0f / 3.0f}};
    for (const Case &c : floats) {
        PreferenceStore::SetFloat(c.key, c.value);
    }
    PreferenceStore::SetInt("min", INT_MIN);
    PreferenceStore::SetInt("max-int", INT_MAX);
    // Holds characters that carry meaning in INI files, such as the equals sign, semicolon,
    // brackets, quotes and line breaks, so each must be escaped on save and restored on read.
    const QString awkward = QStringLiteral("a=b; [c] \"d\"\n\t@e ║ $zj# 中文");
    PreferenceStore::SetString("awkward", awkward);
    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_TRUE(PreferenceStore::FilePath().startsWith(DataFolder::Path() + "/"));
    EXPECT_TRUE(QFile::exists(PreferenceStore::FilePath()));

    PreferenceStore::Reopen(); // the next read comes from the file
    for (const Case &c : floats) {
        SCOPED_TRACE(c.key);
        // No stored float equals the default -1, so a lost entry cannot pass.
        EXPECT_EQ(PreferenceStore::GetFloat(c.key, -1.0f), c.value);
    }
    EXPECT_EQ(PreferenceStore::GetInt("min"), INT_MIN);
    EXPECT_EQ(PreferenceStore::GetInt("max-int"), INT_MAX);
    EXPECT_EQ(PreferenceStore::GetString("awkward"), awkward);
}

TEST_F(PreferenceStoreTest, EmptyKeyIsRefused)
{
    // SetInt's result is not checked, so the refusal is seen through the reads that follow.
    PreferenceStore::SetInt("", 3);
    EXPECT_FALSE(PreferenceStore::HasKey(""));
    EXPECT_EQ(PreferenceStore::GetInt("", 9), 9);
}

// Does without the fixture because the values live only in the probes' own temporary data folder,
// not in this process's store.
TEST(PreferenceStoreProcesses, ValuesSavedByOneProcessAreReadByTheNext)
{
    QTemporaryDir dir;
    const QStringList options{"--data-dir", dir.path()};
    // Gone is set and deleted before the single save, so the reader must not see it. The save
    // comes last because each probe process ends right after its commands.
    const ProbeProcess::Result writer = ProbeProcess::Run(options,
                                                          {"pref-set-int",
                                                           "SelectedServerPort",
                                                           "8888",
                                                           "pref-set-float",
                                                           "Log_Font_Size",
                                                           "36.25",
                                                           "pref-set-string",
                                                           "SelectedSkills",
                                                           R"([{"command":"perform 剑"}])",
                                                           "pref-set-int",
                                                           "Gone",
                                                           "1",
                                                           "pref-delete",
                                                           "Gone",
                                                           "pref-save"});
    ASSERT_EQ(writer.exitCode, 0) << writer.errors.toStdString();

    const ProbeProcess::Result reader = ProbeProcess::Run(options,
                                                          {"pref-get",
                                                           "SelectedServerPort",
                                                           "pref-get",
                                                           "Log_Font_Size",
                                                           "pref-get",
                                                           "SelectedSkills",
                                                           "pref-get",
                                                           "Gone"});
    ASSERT_EQ(reader.exitCode, 0) << reader.errors.toStdString();
    // pref-get tries int, then float, then string, so the prefixes also show that each type
    // survived the file. 36.25 is exact in binary and prints unchanged.
    EXPECT_EQ(
        reader.lines,
        QStringList({"int:8888", "float:36.25", R"(string:[{"command":"perform 剑"}])", "absent"}));

    // A third process changes one value; the others survive its save.
    ASSERT_EQ(
        ProbeProcess::Run(options, {"pref-set-int", "SelectedServerPort", "4000", "pref-save"})
            .exitCode,
        0);
    // Reading the untouched font size as well shows that a save keeps entries loaded from the file
    // and not only those set in that process.
    const ProbeProcess::Result again
        = ProbeProcess::Run(options,
                            {"pref-get", "SelectedServerPort", "pref-get", "Log_Font_Size"});
    EXPECT_EQ(again.lines, QStringList({"int:4000", "float:36.25"}));
}
