/*
 * Tests the two outlets of the log: listeners, which receive each entry until they are removed,
 * and a file limited in size. Both are set up through static calls, so each test undoes its own
 * settings before it ends.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Platform;

TEST(Log, ListenersGetLevelMessageAndContext)
{
    Engine engine;
    ScreenObject *o = ScreenObject::Create("Ctx");
    std::vector<LogEntry> seen;
    const int handle = Log::AddListener([&](const LogEntry &e) { seen.push_back(e); });
    // The entry carries the path of the given object; a message without one has an empty path.
    Log::Warning("careful", o);
    Log::Error("broken");
    Log::RemoveListener(handle);
    Log::Info("unheard");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].level, LogLevel::Warning);
    EXPECT_EQ(seen[0].message, "careful");
    EXPECT_EQ(seen[0].contextPath, "Ctx");
    EXPECT_EQ(seen[1].level, LogLevel::Error);
    EXPECT_TRUE(seen[1].contextPath.isEmpty());
}

TEST(Log, FileSinkIsCappedBySize)
{
    const QString path = QDir(TestSupport::DataDir()).filePath("logs/engine.log");
    Log::SetStderrEnabled(false);
    Log::SetFileSink(path, 4096);
    // The messages alone come to over 21000 characters, several times the cap, so the file must
    // roll over. Older text moves to the ".1" file, the newest line stays in the main one, and the
    // check allows 200 bytes over the cap.
    for (int i = 0; i < 500; ++i) {
        Log::Info(QStringLiteral("line %1 with some padding to fill the file").arg(i));
    }
    Log::CloseFileSink();
    Log::SetStderrEnabled(true);
    EXPECT_LE(QFileInfo(path).size(), 4096 + 200);
    EXPECT_TRUE(QFileInfo::exists(path + ".1"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("line 499"));
}
