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

ClientRun RunClient(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
                                     dataDir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("GameLauncher initialized successfully")))
        << run.err.toStdString();
    // The engine log lands under the chosen folder, not in the user's own.
    EXPECT_TRUE(QFile::exists(dataDir.filePath(QStringLiteral("logs/mudclient.log"))));
}

TEST(Mudclient, HelpListsTheOptions)
{
    const ClientRun run = RunClient({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char *option : {"--data-dir", "--config", "--frames", "--scene"}) {
        EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
    }
}

TEST(Mudclient, RefusesABadFrameCount)
{
    const ClientRun run = RunClient({QStringLiteral("--frames"), QStringLiteral("many")});
    EXPECT_NE(run.exitCode, 0);
}

} // namespace
