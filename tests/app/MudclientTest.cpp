#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ClientRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ClientRun RunClient(const QStringList &arguments, const QString &debugVariable = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("MUDCLIENT_DEBUG"));
    if (!debugVariable.isNull()) {
        env.insert(QStringLiteral("MUDCLIENT_DEBUG"), debugVariable);
    }
    process.setProcessEnvironment(env);
    process.start(TestSupport::BinaryPath(QStringLiteral("mudclient")), arguments);
    ClientRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(Mudclient, RunsFramesHeadlessAndKeepsItsDataInTheGivenFolder)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    const ClientRun run = RunClient({QStringLiteral("--frames"),
                                     QStringLiteral("5"),
                                     QStringLiteral("--data-dir"),
                                     dataDir.path(),
                                     QStringLiteral("--debug")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("GameLauncher initialized successfully")))
        << run.err.toStdString();
    // The engine log lands under the chosen folder, not in the user's own.
    EXPECT_TRUE(QFile::exists(dataDir.filePath(QStringLiteral("logs/mudclient.log"))));
}

struct DebugCase
{
    const char *name;
    bool flag;              // --debug on the command line
    const char *variable;   // MUDCLIENT_DEBUG, or nullptr for none
    bool debugLines;
};

class DebugSwitch : public ::testing::TestWithParam<DebugCase>
{
};

// The shipped record keeps debug mode off; the flag or the variable turns it on for one run.
TEST_P(DebugSwitch, DebugLinesOnlyWhenADeveloperAsks)
{
    const DebugCase &c = GetParam();
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    QStringList arguments{QStringLiteral("--frames"),
                          QStringLiteral("3"),
                          QStringLiteral("--data-dir"),
                          dataDir.path()};
    if (c.flag) {
        arguments << QStringLiteral("--debug");
    }
    const ClientRun run
        = RunClient(arguments, c.variable ? QString::fromLatin1(c.variable) : QString());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.contains(QStringLiteral("GameLauncher initialized successfully")),
              c.debugLines)
        << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs,
                         DebugSwitch,
                         ::testing::Values(DebugCase{"shipped", false, nullptr, false},
                                           DebugCase{"flag", true, nullptr, true},
                                           DebugCase{"variable", false, "1", true},
                                           DebugCase{"variable_zero", false, "0", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Mudclient, HelpListsTheOptions)
{
    const ClientRun run = RunClient({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char *option : {"--data-dir", "--config", "--frames", "--scene", "--debug"}) {
        EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
    }
}

TEST(Mudclient, RefusesABadFrameCount)
{
    const ClientRun run = RunClient({QStringLiteral("--frames"), QStringLiteral("many")});
    EXPECT_NE(run.exitCode, 0);
}

} // namespace
