/*
 * Checks the automation channel itself, over standard input and over a loopback socket. The tests
 * send raw lines through AutomatedClient::Ask, or through a socket helper, and compare the replies
 * field by field, because refusals are expected here and Do would record them as failures. Frame
 * numbers serve as proof of what ran: the counter moves only by commands, so each expected value
 * is the sum of the steps before it.
 */
#include "e2e/AutomatedClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

using Client = AutomatedClient;
constexpr int kReplyMs = AutomatedClient::REPLY_MS;

TEST(AutomationRoundTrip, StepDumpErrorsAndQuitOverStandardInput)
{
    Client client({QStringLiteral("--automation")});
    ASSERT_TRUE(client.started);

    QJsonObject reply = client.Ask(R"({"op":"step","frames":3,"id":"a"})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(reply.value("frame").toInt(), 3);
    EXPECT_EQ(reply.value("id").toString(), QStringLiteral("a"));

    // At 60 frames a second 0.5 s is 30 frames, on top of the 3 already stepped: 33.
    reply = client.Ask(R"({"op":"wait","seconds":0.5})");
    EXPECT_EQ(reply.value("frame").toInt(), 33) << "frames advance only by the commands";

    reply = client.Ask(R"({"op":"dump"})");
    EXPECT_EQ(reply.value("scene").toString(), QStringLiteral("StartScene"));
    const QJsonObject launcher = Client::Entry(reply, QStringLiteral("GameLauncher"));
    // An empty entry would leave first() below with an empty array, so the test stops here.
    ASSERT_FALSE(launcher.isEmpty());
    EXPECT_EQ(launcher.value("active"), QJsonValue(true));
    EXPECT_EQ(launcher.value("components").toArray().first().toObject().value("kind").toString(),
              QStringLiteral("GameLauncher"));

    // Bad lines get an error each, and the channel goes on.
    const struct
    {
        QByteArray line;
        const char *error;
    } bad[] = {
        {"this is not json", "malformed line"},
        {R"({"op":"jump"})", "unknown op: jump"},
        {R"({"op":"tap","path":"Nowhere/Button"})", "no such path: Nowhere/Button"},
    };
    for (const auto &b : bad) {
        reply = client.Ask(b.line);
        EXPECT_EQ(reply.value("ok"), QJsonValue(false)) << b.line.constData();
        // Only the start is compared, which leaves room for detail after the message.
        EXPECT_TRUE(reply.value("error").toString().startsWith(QLatin1String(b.error)))
            << reply.value("error").toString().toStdString();
    }
    // A step without "frames" is one frame. From 33 it gives 34, so the dump and the three refused
    // lines moved nothing.
    EXPECT_EQ(client.Ask(R"({"op":"step"})").value("frame").toInt(), 34);

    EXPECT_EQ(client.Ask(R"({"op":"quit"})").value("ok"), QJsonValue(true));
    EXPECT_EQ(client.WaitForExit(), 0);
    EXPECT_TRUE(client.process.readAllStandardOutput().isEmpty()) << "nothing after the reply";
}

TEST(AutomationRoundTrip, EndOfInputEndsTheClient)
{
    Client client({QStringLiteral("--automation")});
    ASSERT_TRUE(client.started);
    EXPECT_EQ(client.Ask(R"({"op":"step"})").value("ok"), QJsonValue(true));
    // Closing the pipe gives the client end of input; no quit is sent, yet it must exit with 0.
    client.process.closeWriteChannel();
    EXPECT_EQ(client.WaitForExit(), 0);
}

TEST(AutomationRoundTrip, LoopbackSocketNeedsTheTokenFromTheDataFolder)
{
    // Port 0 lets the system pick a free port, which is why the number has to be read from the
    // client's output.
    Client client({QStringLiteral("--automation-port"), QStringLiteral("0")});
    ASSERT_TRUE(client.started);
    // The client says on standard error where it listens.
    QByteArray err;
    quint16 port = 0;
    const QRegularExpression listening(QStringLiteral("Automation listening on 127.0.0.1:(\\d+)"));
    // waitForReadyRead watches the current read channel, so that must be standard error for the
    // wait to wake on this message.
    client.process.setReadChannel(QProcess::StandardError);
    while (port == 0 && client.process.waitForReadyRead(kReplyMs)) {
        // Gathered over all reads: the message may follow other output, and the same text is
        // searched for the token below.
        err += client.process.readAllStandardError();
        const auto match = listening.match(QString::fromUtf8(err));
        if (match.hasMatch()) {
            port = quint16(match.captured(1).toUInt());
        }
    }
    ASSERT_NE(port, 0) << err.constData();
    QFile tokenFile(QDir(client.dataDir.path()).filePath(QStringLiteral("automation.token")));
    ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
    const QByteArray token = tokenFile.readAll();
    EXPECT_GE(token.size(), 32);
    EXPECT_EQ(tokenFile.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "only the owner may read the token";
    EXPECT_FALSE(err.contains(token)) << "the token is never logged";

    // Client::Ask talks to standard input, so sockets need their own helper. A timeout gives an
    // empty object, whose "ok" is undefined and equals neither true nor false, so silence fails
    // both kinds of check.
    auto ask = [](QTcpSocket &socket, const QByteArray &line) {
        socket.write(line + '\n');
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(kReplyMs)) {
                return QJsonObject();
            }
        }
        return QJsonDocument::fromJson(socket.readLine()).object();
    };

    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(stranger.waitForConnected(kReplyMs));
    // The first line on this connection is not a hello, so even a valid command is refused.
    EXPECT_EQ(ask(stranger, R"({"op":"quit"})").value("ok"), QJsonValue(false));
    stranger.waitForDisconnected(kReplyMs);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(kReplyMs));
    // The token goes into the JSON just as read, so the file must hold no quote or line break.
    EXPECT_EQ(ask(socket, R"({"op":"hello","token":")" + token + R"("})").value("ok"),
              QJsonValue(true));
    EXPECT_EQ(ask(socket, R"({"op":"step","frames":2})").value("frame").toInt(), 2)
        << "the stranger's quit did not run";
    EXPECT_EQ(ask(socket, R"({"op":"quit"})").value("ok"), QJsonValue(true));
    EXPECT_EQ(client.WaitForExit(), 0);
}

} // namespace
