/*
 * Exercises file access by relative path and checks that it stays inside the data folder. The
 * fixture points the process-wide data folder at a directory inside a temporary parent, with a
 * second directory beside it as the place an escape would land. The parameterized cases feed bad
 * paths to the file functions and then inspect both places on disk. The other tests use ordinary
 * paths and compare contents, sizes and folders with what was written.
 */
#include "platform/storage/DataFiles.h"

#include "platform/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Platform;

namespace {

// A data folder inside a temporary parent, so that anything leaking out shows in the parent.
class DataFilesTest : public ::testing::Test
{
protected:
    // The refused cases put links into root before any DataFiles call, so they count on Init
    // having created it.
    void SetUp() override
    {
        root = parent.filePath("data");
        outside = parent.filePath("outside");
        ASSERT_TRUE(QDir().mkpath(outside));
        DataFolder::Init({"test", "--data-dir", root});
    }
    // Init without the option moves the shared setting off the temporary folder, which is deleted
    // when the fixture's members are destroyed.
    void TearDown() override { DataFolder::Init({"test"}); }

    QStringList ParentEntries() const
    {
        return QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir parent;
    QString root;
    QString outside;
};

struct RefusedCase
{
    const char *name;
    QString path;
};

// GoogleTest finds this overload by argument type and shows the case name instead of the raw bytes
// of the struct.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class DataFilesRefused : public DataFilesTest, public ::testing::WithParamInterface<RefusedCase>
{
};

} // namespace

TEST_P(DataFilesRefused, NeitherWritesNorReadsOutsideTheDataFolder)
{
    const QString path = GetParam().path;
    QFile::link(outside, QDir(root).filePath("linked")); // a folder link leading out
    // The target does not exist, so a check that only follows links to existing files would miss
    // it, while a write through the link would create outside/missing.txt.
    QFile::link(QDir(outside).filePath("missing.txt"), QDir(root).filePath("dangling.txt"));

    EXPECT_FALSE(DataFiles::WriteAllText(path, "x"));
    EXPECT_FALSE(DataFiles::AppendLine(path, "x"));
    EXPECT_FALSE(DataFiles::EnsureFolder(path));
    EXPECT_FALSE(DataFiles::ReadAll(path).has_value());
    EXPECT_FALSE(DataFiles::Resolve(path).has_value());
    EXPECT_TRUE(DataFiles::ListFiles(path).empty());
    // A false return is not enough, since a file could have been created before the failure. From
    // root, "../x.txt" would appear here as a third entry, and "a/b/../../../outside/x.txt" would
    // make the outside folder non-empty.
    EXPECT_EQ(ParentEntries(), QStringList({"data", "outside"}));
    EXPECT_TRUE(QDir(outside).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Paths,
                         DataFilesRefused,
                         ::testing::Values(RefusedCase{"Empty", ""},
                                           RefusedCase{"Parent", ".."},
                                           RefusedCase{"Sibling", "../x.txt"},
                                           RefusedCase{"ClimbsAfterDescending", "a/../../x.txt"},
                                           RefusedCase{"DeepClimb", "a/b/../../../outside/x.txt"},
                                           RefusedCase{"Absolute", "/tmp/mudclient-escape.txt"},
                                           RefusedCase{"ThroughLink", "linked/x.txt"},
                                           RefusedCase{"DanglingLink", "dangling.txt"},
                                           RefusedCase{"Nul", QString("a") + QChar(0) + "b"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DataFilesTest, AppendLineCreatesFoldersAndAddsUtf8Lines)
{
    const QString file = "TypeLogs/Normal/logs_Normal_2026-12-23.txt";
    ASSERT_TRUE(DataFiles::AppendLine(file, "第一行"));
    ASSERT_TRUE(DataFiles::AppendLine(file, "second"));
    EXPECT_EQ(DataFiles::ReadAllText(file), QString("第一行\nsecond\n"));
    EXPECT_TRUE(QFile::exists(QDir(root).filePath(file)));
}

TEST_F(DataFilesTest, WriteAllReplacesAndRemoveDeletes)
{
    // The explicit length keeps the embedded zero byte; without it the array would stop there and
    // hold 8 bytes instead of 10.
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\xff", 10);
    ASSERT_TRUE(DataFiles::WriteAll("DownloadedImages/a.png", picture));
    EXPECT_EQ(DataFiles::ReadAll("DownloadedImages/a.png"), picture);
    // The new text is 3 bytes in UTF-8 and replaces 10, so a write that did not truncate would
    // leave 7 old bytes behind.
    ASSERT_TRUE(DataFiles::WriteAllText("DownloadedImages/a.png", "短"));
    EXPECT_EQ(DataFiles::ReadAllText("DownloadedImages/a.png"), QString("短"));
    // A path that climbs but stays inside is the same file.
    EXPECT_EQ(DataFiles::ReadAllText("x/../DownloadedImages/a.png"), QString("短"));

    EXPECT_TRUE(DataFiles::Remove("DownloadedImages/a.png"));
    EXPECT_FALSE(DataFiles::Exists("DownloadedImages/a.png"));
    EXPECT_EQ(DataFiles::ReadAll("DownloadedImages/a.png"), std::nullopt);
    // Removing a file that is already gone counts as success.
    EXPECT_TRUE(DataFiles::Remove("DownloadedImages/a.png"));
    EXPECT_TRUE(DataFiles::EnsureFolder("TypeLogs/Battle"));
    EXPECT_TRUE(QDir(QDir(root).filePath("TypeLogs/Battle")).exists());
}

TEST_F(DataFilesTest, ListFilesGivesRegularFilesWithTheirSizes)
{
    // b.txt is created before a.txt, so the order expected below is by name, not by creation.
    ASSERT_TRUE(DataFiles::WriteAll("TypeLogs/Normal/b.txt", QByteArray(300, 'x')));
    ASSERT_TRUE(DataFiles::WriteAllText("TypeLogs/Normal/a.txt", "长"));
    ASSERT_TRUE(DataFiles::EnsureFolder("TypeLogs/Normal/folder"));
    // The link leads to a regular file inside the data folder and is still left out, as is the
    // subfolder: four entries give two results.
    QFile::link(QDir(root).filePath("TypeLogs/Normal/b.txt"),
                QDir(root).filePath("TypeLogs/Normal/link.txt"));
    const std::vector<DataFiles::FileEntry> files = DataFiles::ListFiles("TypeLogs/Normal");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "a.txt");
    // One Chinese character takes three bytes in UTF-8, so the size counts bytes, not characters.
    EXPECT_EQ(files[0].bytes, 3);
    EXPECT_EQ(files[1].name, "b.txt");
    EXPECT_EQ(files[1].bytes, 300);
    EXPECT_TRUE(DataFiles::ListFiles("TypeLogs/Missing").empty());
}
