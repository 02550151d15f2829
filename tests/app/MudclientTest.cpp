/*
 * Runs the built mudclient binary as a separate process and judges it by its exit code, its output
 * and the files it leaves. RunClient gives the child a controlled environment, waits for it to end
 * and returns a ClientRun; each test supplies arguments and reads that result. Tests that run
 * frames point the client at a temporary data folder, so they neither read nor change a user's own
 * data.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

struct ClientRun
{
    // Stays -1 for a run that timed out or crashed, so a comparison with 0 fails for those too.
    int exitCode = -1;
    QString out;
    QString err;
};

ClientRun RunClient(const QStringList &arguments, const QString &debugVariable = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A value inherited from the developer's shell would change the result. A null debugVariable
    // leaves the variable unset, while an empty but non-null string would set it to empty.
    env.remove(QStringLiteral("MUDCLIENT_DEBUG"));
    if (!debugVariable.isNull()) {
        env.insert(QStringLiteral("MUDCLIENT_DEBUG"), debugVariable);
    }
    process.setProcessEnvironment(env);
    process.start(TestSupport::BinaryPath(QStringLiteral("mudclient")), arguments);
    ClientRun run;
    // After 60 seconds the child is killed, and the second wait collects it before the QProcess is
    // destroyed. Such a run returns with empty output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // The exit code means something only after a normal exit; a crash is mapped to -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(Mudclient, RunsFramesHeadlessAndKeepsItsDataInTheGivenFolder)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    // The debug flag is needed for the check below: the launcher's success line is written only in
    // debug mode, as the DebugSwitch cases show.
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

// Quitting while the start-up web requests (version check, pictures) are still under way cuts
// them cleanly: nothing crashes at exit, and under the sanitizers nothing of them leaks.
TEST(Mudclient, QuitsCleanlyWhileItsFirstRequestsAreUnderWay)
{
    // Listening but never accepting: the connections are made and then wait for a reply.
    QTcpServer host;
    // No port is given, so the system picks a free one; serverPort() hands it to the config
    // further down.
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
    QFile shipped(QStringLiteral(MUD_SOURCE_DIR "/config/game.json"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QJsonObject config = QJsonDocument::fromJson(shipped.readAll()).object();
    // Qt's JSON objects are values: this is a copy, and the changes reach the config only when it
    // is inserted again below.
    QJsonObject development = config.value(QStringLiteral("developmentServer")).toObject();
    for (const char *key : {"apiServerIP", "jeecgBootIP"}) {
        development.insert(QLatin1String(key), QStringLiteral("127.0.0.1"));
    }
    for (const char *key : {"apiServerPort", "jeecgBootPort"}) {
        development.insert(QLatin1String(key), int(host.serverPort()));
    }
    config.insert(QStringLiteral("developmentServer"), development);
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    const QString configPath = dataDir.filePath(QStringLiteral("game.json"));
    QFile file(configPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    // Closing flushes the file, so the client process started next reads it complete.
    file.close();

    // One frame and three frames end the client at different points of its start. Both runs share
    // the config and the data folder.
    for (const char *frames : {"1", "3"}) {
        const ClientRun run = RunClient({QStringLiteral("--config"),
                                         configPath,
                                         QStringLiteral("--frames"),
                                         QLatin1String(frames),
                                         QStringLiteral("--data-dir"),
                                         dataDir.path(),
                                         QStringLiteral("--debug")});
        EXPECT_EQ(run.exitCode, 0) << frames << " frames: " << run.err.toStdString();
        // This line proves that a picture download had begun, so the run did quit with a request
        // started.
        EXPECT_TRUE(run.err.contains(QStringLiteral("开始下载图片"))) << run.err.toStdString();
    }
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
    // No variable becomes a null string, which RunClient leaves unset; "0" is passed on as a real
    // value.
    const ClientRun run
        = RunClient(arguments, c.variable ? QString::fromLatin1(c.variable) : QString());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Comparing with the expected flag checks both directions: the line must appear when debug is
    // asked for and be missing otherwise.
    EXPECT_EQ(run.err.contains(QStringLiteral("GameLauncher initialized successfully")),
              c.debugLines)
        << run.err.toStdString();
}

// The last case shows that the variable's value counts and not its mere presence: "0" leaves debug
// off. The names become part of the test names, where letters, digits and underscores are allowed.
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
    // The help text is looked for on standard output, not among the errors.
    for (const char *option : {"--data-dir", "--config", "--frames", "--scene", "--debug"}) {
        EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
    }
}

TEST(Mudclient, RefusesABadFrameCount)
{
    const ClientRun run = RunClient({QStringLiteral("--frames"), QStringLiteral("many")});
    // The exact code is left open; it only has to differ from 0.
    EXPECT_NE(run.exitCode, 0);
}

} // namespace
