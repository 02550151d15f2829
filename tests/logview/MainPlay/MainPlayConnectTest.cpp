/*
 * Runs the mudclient binary as a child process and judges it only from outside: by its exit code,
 * its standard error and the bytes it sends to a loopback server. A connection that succeeds must
 * end with code 0, a refused one with 1, and a target that is not HOST:PORT with 2. The tests
 * start the client through StartClient and own it through a local QObject.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>

namespace {

// mudclient headless with its own data folder; frames run as fast as they can.
QProcess *StartClient(QObject *owner, const QStringList &arguments)
{
    // The owner deletes the process when the test returns, and QProcess kills a child that still
    // runs, so a failed ASSERT leaves no client behind.
    auto *process = new QProcess(owner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->start(TestSupport::BinaryPath("mudclient"),
                   QStringList{"--data-dir", TestSupport::DataDir()} + arguments);
    return process;
}

} // namespace

TEST(DevConnect, ConnectsSkipsTheAccountScreensAndOnlyLooks)
{
    QObject owner;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QProcess *client = StartClient(
        &owner,
        {"--connect", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--frames", "900"});
    ASSERT_TRUE(client->waitForStarted(10000));
    // The server lives in this process and notices a connection only while events are pumped.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }, 20000));
    QTcpSocket *peer = server.nextPendingConnection();
    QByteArray received;
    // The client ends after its frames and closes the connection; all it sent is there.
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
            received += peer->readAll();
            return client->state() == QProcess::NotRunning;
        },
        30000));
    // Not asserted: the exit can be noticed before the last bytes and the close reach the peer, so
    // this waits up to 5 s and the read below takes the rest.
    TestSupport::PumpUntil([&] { return peer->state() != QAbstractSocket::ConnectedState; }, 5000);
    received += peer->readAll();
    EXPECT_EQ(client->exitCode(), 0) << client->readAllStandardError().toStdString();
    // No log-in line: the play scene's look is the first and only line.
    EXPECT_EQ(received, QByteArray("look\r\n"));
}

TEST(DevConnect, RefusedConnectionEndsWithAnError)
{
    QObject owner;
    const TestSupport::RefusedPort refused;
    const quint16 port = refused.port();
    QProcess *client
        = StartClient(&owner,
                      {"--connect", QStringLiteral("127.0.0.1:%1").arg(port), "--frames", "900"});
    // A blocking wait is enough here, since nothing in this process has to answer the client.
    ASSERT_TRUE(client->waitForFinished(30000));
    EXPECT_EQ(client->exitCode(), 1);
    EXPECT_TRUE(client->readAllStandardError().contains(
        QStringLiteral("Could not connect to 127.0.0.1:%1").arg(port).toUtf8()));
}

struct BadTarget
{
    const char *name;
    const char *value;
};

class DevConnectArgument : public ::testing::TestWithParam<BadTarget>
{
};

TEST_P(DevConnectArgument, IsRejectedBeforeAnythingRuns)
{
    QObject owner;
    QProcess *client = StartClient(&owner, {"--connect", GetParam().value, "--frames", "5"});
    ASSERT_TRUE(client->waitForFinished(30000));
    EXPECT_EQ(client->exitCode(), 2);
    EXPECT_TRUE(client->readAllStandardError().contains("--connect needs HOST:PORT"));
}

// 0 and 70000 lie just outside the ports 1 to 65535; cut to 16 bits, 70000 would pass as 4464. The
// last target has a valid port but no host.
INSTANTIATE_TEST_SUITE_P(Targets,
                         DevConnectArgument,
                         ::testing::Values(BadTarget{"NoPort", "127.0.0.1"},
                                           BadTarget{"PortZero", "127.0.0.1:0"},
                                           BadTarget{"PortTooBig", "127.0.0.1:70000"},
                                           BadTarget{"NotANumber", "localhost:abc"},
                                           BadTarget{"WithPath", "localhost:4000/x"},
                                           BadTarget{"Empty", ":4000"}),
                         [](const auto &info) { return std::string(info.param.name); });
