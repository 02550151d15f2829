/*
 * Tests the two ways command lines reach an AutomationChannel: StdinLineReader on a file
 * descriptor and AutomationServer on a local TCP socket. The reader tests write raw bytes into a
 * pipe and look at the lines cut from them, or pass those lines on to Submit. The socket tests
 * connect real clients, which must send a hello with the right token before any command is run.
 * Everything waits through PumpUntil, since readers, server and clients need a running event loop
 * to make progress.
 */
#include "platform/automation/AutomationChannel.h"
#include "platform/automation/AutomationServer.h"
#include "platform/automation/StdinLineReader.h"
#include "platform/engine/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace {

using Platform::AutomationChannel;
using Platform::AutomationServer;
using Platform::Engine;
using Platform::StdinLineReader;

// Owns both ends of a pipe for one test. It is declared before the reader that uses its read end,
// so the descriptor outlives that reader.
struct Pipe
{
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        CloseWriter();
        ::close(fds[0]);
    }
    void Write(const QByteArray &bytes) const
    {
        // Expects the whole payload to go out in one call. The test thread does the writing
        // itself, so a payload larger than the pipe's buffer could block here.
        ASSERT_EQ(::write(fds[1], bytes.constData(), bytes.size()), bytes.size());
    }
    // May be called twice: the -1 marks the end as closed, so the destructor does not close a
    // descriptor number that may since have been reused.
    void CloseWriter()
    {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            fds[1] = -1;
        }
    }
};

TEST(StdinLineReader, CutsLinesAtLineFeedsAcrossWritesAndDeliversTheLastOnEnd)
{
    Pipe pipe;
    StdinLineReader reader(pipe.fds[0]);
    QList<QByteArray> lines;
    QObject::connect(&reader, &StdinLineReader::lineReceived, [&lines](const QByteArray &line) {
        lines.append(line);
    });
    int finished = 0;
    QObject::connect(&reader, &StdinLineReader::finished, [&finished] { ++finished; });

    // The first write stops in the middle of "step" and the second ends inside a third command.
    // The reader must join the halves, drop the carriage return, deliver the empty line as an
    // empty array and hold back the unfinished rest, which makes three lines.
    pipe.Write("{\"op\":\"st");
    pipe.Write("ep\"}\r\n\n{\"op\":\"dump\"}\n{\"op\"");
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return lines.size() >= 3; }));
    EXPECT_EQ(lines, (QList<QByteArray>{"{\"op\":\"step\"}", "", "{\"op\":\"dump\"}"}));
    EXPECT_EQ(finished, 0);

    // This line has no line feed. Only closing the writer ends it, and the reader must deliver it
    // by the time finished has been emitted.
    pipe.Write(":\"quit\"}");
    pipe.CloseWriter();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return finished == 1; }));
    EXPECT_EQ(lines.last(), QByteArray("{\"op\":\"quit\"}"));
    EXPECT_TRUE(reader.AtEnd());
}

// Puts five lines into the pipe in one go, so later ones can be read while the 20 frames of the
// first still run. Submit has to queue them and keep their order.
TEST(StdinLineReader, FeedsTheChannelInOrderWhileCommandsRunFrames)
{
    Engine engine;
    AutomationChannel channel(engine);
    Pipe pipe;
    StdinLineReader reader(pipe.fds[0]);
    QList<QJsonObject> replies;
    QObject::connect(&reader, &StdinLineReader::lineReceived, [&](const QByteArray &line) {
        channel.Submit(line, [&replies](const QByteArray &reply) {
            replies.append(QJsonDocument::fromJson(reply).object());
        });
    });
    // The second and third lines arrive while the first one's frames pump events.
    pipe.Write("{\"op\":\"step\",\"frames\":20,\"id\":1}\n{\"op\":\"step\",\"id\":2}\nnonsense\n"
               "{\"op\":\"quit\",\"id\":3}\n{\"op\":\"step\",\"id\":4}\n");
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return channel.QuitReceived(); }));
    // Two steps, the error for the malformed line and the quit are answered; the step with id 4
    // gets nothing. The frame number runs on from 20 to 21 and the bad line adds none.
    ASSERT_EQ(replies.size(), 4);
    EXPECT_EQ(replies[0].value("id").toInt(), 1);
    EXPECT_EQ(replies[0].value("frame").toInt(), 20);
    EXPECT_EQ(replies[1].value("frame").toInt(), 21);
    EXPECT_EQ(replies[2].value("ok"), QJsonValue(false));
    EXPECT_EQ(replies[3].value("id").toInt(), 3);
    EXPECT_EQ(engine.frameCount(), 21u) << "nothing runs after quit";
}

// Runs server and clients in one thread with one event loop. Each test gets a fresh engine,
// channel and server, so frame counts start at zero.
class AutomationSocket : public ::testing::Test
{
protected:
    static constexpr const char *kToken = "s3cret-token";

    // Port 0 lets the system choose a free port, so parallel runs do not collide. Port() is
    // meaningful only after this call.
    void SetUp() override { ASSERT_TRUE(server.Listen(0)); }

    // Connects and returns the socket, connected.
    std::unique_ptr<QTcpSocket> Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.Port());
        EXPECT_TRUE(TestSupport::PumpUntil(
            [&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }
    // Sends one line and pumps events until a full line comes back. A blocking read would stop the
    // server from answering, as it needs the same loop. On a timeout the result is an empty
    // object, whose "ok" equals neither true nor false, so both kinds of expectation fail.
    QJsonObject Ask(QTcpSocket &socket, const QByteArray &line)
    {
        socket.write(line + '\n');
        if (!TestSupport::PumpUntil([&] { return socket.canReadLine(); })) {
            return {};
        }
        return QJsonDocument::fromJson(socket.readLine()).object();
    }

    // The order of these three matters: the channel takes the engine and the server takes the
    // channel, each by reference.
    Engine engine;
    AutomationChannel channel{engine};
    AutomationServer server{channel, QString::fromLatin1(kToken)};
};

TEST_F(AutomationSocket, ServesCommandsAfterTheRightToken)
{
    auto socket = Connect();
    EXPECT_EQ(Ask(*socket, R"({"op":"hello","token":"s3cret-token"})").value("ok"),
              QJsonValue(true));
    const QJsonObject reply = Ask(*socket, R"({"op":"step","frames":3})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(engine.frameCount(), 3u);
    // A cut-off line costs the client an error reply but neither its connection nor its
    // authorisation, and the next step carries on from frame 3 to 4.
    EXPECT_EQ(Ask(*socket, "{").value("ok"), QJsonValue(false)) << "bad lines do not end it";
    EXPECT_EQ(Ask(*socket, R"({"op":"step"})").value("frame").toInt(), 4);
}

struct RefusedCase
{
    const char *name;
    QByteArray firstLine;
};

class AutomationSocketRefused : public AutomationSocket,
                                public ::testing::WithParamInterface<RefusedCase>
{
};

// The refusal is sent before the connection is dropped, so the client can still read why. The zero
// frame count shows that the step in CommandWithoutHello never ran.
TEST_P(AutomationSocketRefused, ClosesWithoutRunningAnything)
{
    auto socket = Connect();
    const QJsonObject reply = Ask(*socket, GetParam().firstLine);
    EXPECT_EQ(reply.value("ok"), QJsonValue(false));
    EXPECT_TRUE(reply.value("error").toString().startsWith(QLatin1String("not authorised")));
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(engine.frameCount(), 0u);

    // The next client may try again.
    auto next = Connect();
    EXPECT_EQ(Ask(*next, R"({"op":"hello","token":"s3cret-token"})").value("ok"), QJsonValue(true));
}

// WrongToken differs from the real one only in the case of its last letter, so the comparison must
// be exact. Garbage is not even JSON and gets the same refusal as a bad token.
INSTANTIATE_TEST_SUITE_P(
    FirstLines,
    AutomationSocketRefused,
    ::testing::Values(RefusedCase{"CommandWithoutHello", R"({"op":"step","frames":3})"},
                      RefusedCase{"WrongToken", R"({"op":"hello","token":"s3cret-tokeN"})"},
                      RefusedCase{"NoToken", R"({"op":"hello"})"},
                      RefusedCase{"Garbage", "hello"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AutomationSocket, ASecondClientIsTurnedAwayWhileTheFirstIsConnected)
{
    auto first = Connect();
    ASSERT_EQ(Ask(*first, R"({"op":"hello","token":"s3cret-token"})").value("ok"),
              QJsonValue(true));
    // Turned away at once: it may be closed before it is seen connected.
    auto second = std::make_unique<QTcpSocket>();
    // Does not go through Connect, which would fail if the server closed the socket before the
    // connected state was seen.
    second->connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return second->canReadLine(); }));
    EXPECT_TRUE(QJsonDocument::fromJson(second->readLine())
                    .object()
                    .value("error")
                    .toString()
                    .startsWith(QLatin1String("busy")));
    EXPECT_EQ(Ask(*first, R"({"op":"step"})").value("ok"), QJsonValue(true));

    first->disconnectFromHost();
    // The server learns of the disconnect only through the event loop. Without this wait the third
    // client could still be turned away as busy.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !server.HasClient(); }));
    auto third = Connect();
    EXPECT_EQ(Ask(*third, R"({"op":"hello","token":"s3cret-token"})").value("ok"),
              QJsonValue(true));
}

} // namespace
