/*
 * Runs SocketManager against a real loopback socket: a QTcpServer in the test process plays the
 * game server, and the tests step the engine by hand to drive the client's tasks. Most tests open
 * a connection through the fixture, let the peer write, step frames so that bytes become queued
 * lines and then dispatched lines, and check the queue, the log or the events. Socket events and
 * frames advance separately, so a test can hold the client between the arrival of bytes and the
 * frame that reads them. The connection events belong to the class, not to one manager, so
 * listeners have to be removed before the test ends.
 */
#include "net/SocketManager.h"

#include "DebugLog.h"
#include "FramingCases.h"
#include "net/LineFramer.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "net/handlers/HandlerTable.h"
#include "platform/net/TcpClient.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

using Manager::SocketManager;
using Manager::Factories::HandlerTable;
using Manager::Factories::IMessageHandler;
using Manager::Factories::MessageHandlerFactory;
using Platform::Engine;
using Platform::ScreenObject;
using TestSupport::kFrame;

namespace {

// A manager, a loopback game server written for the tests, and the debug log.
class Connection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no port given, Qt picks a free one; tests therefore ask for serverPort() and do not
        // assume a number.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        Engine::ConstructionScope scope;
        manager = ScreenObject::Create("SocketManager")->AddComponent<SocketManager>();
        // Attempts run as tasks of this second object, so destroying the manager's object leaves a
        // waiting attempt alive. AttemptOutlivingTheManagerReportsFailure depends on that.
        caller = ScreenObject::Create("Caller");
    }

    // Starts an attempt on the caller's object; the result lands in `outcome`.
    void StartConnect(const QString &host, int port)
    {
        // Clears the result of an earlier attempt, which would otherwise satisfy the next wait for
        // has_value() at once.
        outcome.reset();
        caller->StartTask(
            manager->ConnectToServerCoroutine(host, port, [this](bool ok) { outcome = ok; }));
    }

    void ConnectToServer()
    {
        StartConnect("127.0.0.1", server.serverPort());
        ASSERT_TRUE(TestSupport::StepUntil(
            engine,
            [&] { return outcome.has_value(); },
            600,
            1));
        ASSERT_TRUE(*outcome);
        // The client can see the connection open before the server's side has accepted it, because
        // accepting needs the Qt event loop. Without this wait nextPendingConnection() could
        // return null.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }));
        // The server stays the owner of this socket as its Qt parent, so the fixture does not
        // delete it.
        peer = server.nextPendingConnection();
    }

    // The peer writes; once the bytes wait at the client, one frame reads them (no more events).
    void Deliver(const QByteArray &bytes)
    {
        Platform::TcpClient *client = manager->tcpClient();
        // The target is relative to what already waits unread: with 5 bytes waiting and 10
        // written, the pump goes on until 15 are there.
        const qint64 before = client->BytesAvailable();
        peer->write(bytes);
        ASSERT_TRUE(peer->waitForBytesWritten(2000));
        ASSERT_TRUE(TestSupport::PumpUntil(
            [&] { return client->BytesAvailable() >= before + bytes.size(); }));
    }

    // Copies and empties the queue, so a call returns what came in since the last one. While no
    // dispatch function is set, received lines stay in the queue until a test takes them here.
    QStringList TakeQueue()
    {
        QStringList lines(manager->messageQueue.begin(), manager->messageQueue.end());
        manager->messageQueue.clear();
        return lines;
    }

    // Waits for at least count bytes but returns all that have arrived, so surplus bytes already
    // there show up in the caller's comparison. If too few come, the expectation fails and the
    // short data is returned.
    QByteArray PeerReceives(qsizetype count)
    {
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return peer->bytesAvailable() >= count; }));
        return peer->readAll();
    }

    // Declared first, hence destroyed last, after the log, the server and the server's sockets.
    Engine engine;
    DebugLog log;
    QTcpServer server;
    SocketManager *manager = nullptr;
    ScreenObject *caller = nullptr;
    QTcpSocket *peer = nullptr;
    // Empty means that the attempt has not reported yet, false that it failed. Tests check
    // has_value() before they read it.
    std::optional<bool> outcome;
};

TEST_F(Connection, ConnectsRegistersAndSurvivesSceneLoads)
{
    EXPECT_EQ(SocketManager::Instance(), manager);
    EXPECT_TRUE(engine.runInBackground());
    EXPECT_TRUE(manager->gameObject()->SurvivesSceneLoads());
    EXPECT_FALSE(manager->IsConnected());
    ConnectToServer();
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_EQ(manager->serverIp, "127.0.0.1");
    EXPECT_EQ(manager->port, server.serverPort());
    // The exact count also fails if the success is logged twice.
    EXPECT_EQ(log.Count(QStringLiteral("Successfully connected to server at 127.0.0.1:%1")
                            .arg(server.serverPort())),
              1);
}

TEST_F(Connection, RefusedAttemptFailsAsSoonAsItCompletes)
{
    const TestSupport::RefusedPort refused;
    StartConnect("127.0.0.1", refused.port());
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return outcome.has_value(); },
        120,
        1));
    EXPECT_FALSE(*outcome);
    // An unanswered attempt takes about 600 frames to give up, so an end before frame 120 shows
    // that the refusal itself was noticed.
    EXPECT_LT(engine.frameCount(), 120u);
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(log.CountStartingWith("Error connecting to server: "), 1);
}

// A listener whose accept queue is full: a further connect gets no answer at all.
class SilentListener
{
public:
    SilentListener()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port lets bind choose a free one. getsockname then writes the chosen port
        // back into the same addr, which the fillers use as their target.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(_fd, reinterpret_cast<sockaddr *>(&addr), len);
        ::listen(_fd, 0);
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Fill the queue: backlog 0 holds one connection. Non-blocking, so that a filler the
        // kernel does not take cannot hold the test up.
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&addr), len);
            _fillers.push_back(filler);
        }
    }
    // The fillers stay open for the object's whole life, so a test has to keep the listener in
    // scope while its attempt is waiting.
    ~SilentListener()
    {
        for (int f : _fillers) {
            ::close(f);
        }
        ::close(_fd);
    }
    int port = 0;

private:
    int _fd = -1;
    std::vector<int> _fillers;
};

TEST_F(Connection, UnansweredAttemptTimesOutAfterTenSecondsOfFrames)
{
    SilentListener silent;
    StartConnect("127.0.0.1", silent.port);
    int frames = 0;
    // The cap of 700 frames ends the loop even if the attempt never reports; the assertion after
    // it then fails.
    while (!outcome && frames < 700) {
        TestSupport::PumpAndStep(engine, kFrame);
        ++frames;
        // 590 frames of 1/60 s are about 9.8 s, just short of the limit, so the attempt must still
        // be waiting here.
        if (frames == 590) {
            ASSERT_FALSE(outcome.has_value()) << "gave up before 10 s of frames";
        }
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
    EXPECT_LE(frames, 602); // the first check after 600 frames of 1/60 s
    // Idle shows that the timeout also gave up the pending socket and did not merely report a
    // failure.
    EXPECT_EQ(manager->tcpClient()->GetState(), Platform::TcpClient::State::Idle);
    EXPECT_EQ(log.Count(QStringLiteral("Connection attempt to server at 127.0.0.1:%1 timed out "
                                       "after 10 seconds.")
                            .arg(silent.port)),
              1);
}

class ReadsOverSocket : public Connection, public ::testing::WithParamInterface<FramingCase>
{
};

TEST_P(ReadsOverSocket, QueueTheLinesOfEachRead)
{
    ConnectToServer();
    QStringList lines;
    // Each chunk gets a frame of its own, so a line split over two chunks has to be carried from
    // one read to the next to come out whole.
    for (const QByteArray &chunk : GetParam().chunks) {
        Deliver(chunk);
        engine.Step(kFrame);
        // One frame must empty the socket, which holds as long as a chunk fits into the 4096 bytes
        // that a frame reads.
        EXPECT_EQ(manager->tcpClient()->BytesAvailable(), 0);
        lines += TakeQueue();
    }
    EXPECT_EQ(lines, GetParam().lines);
    // A case may yield the same line more than once: if "a" came twice, the log must hold two
    // entries for it, and both passes of the loop check for two.
    for (const QString &line : lines) {
        EXPECT_EQ(log.Count("Received message from server: " + line), lines.count(line));
    }
}

INSTANTIATE_TEST_SUITE_P(Framing,
                         ReadsOverSocket,
                         ::testing::ValuesIn(FramingCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Connection, BurstTakesOneBufferPerFrame)
{
    ConnectToServer();
    QByteArray burst;
    for (int i = 0; i < 100; ++i) {
        // 97 letters, one digit and the line end make 100 bytes, so line counts follow directly
        // from byte counts.
        burst += QByteArray(97, char('a' + i % 26)) + QByteArray::number(i % 10) + "\r\n";
    }
    ASSERT_EQ(burst.size(), 10000);
    Deliver(burst);
    std::vector<int> perFrame;
    for (int frame = 0; frame < 3; ++frame) {
        // The second frame has 96 + 4096 = 4192 bytes, giving 41 lines and 92 bytes over. The
        // third reads the remaining 1808, and 92 + 1808 = 1900 gives 19 lines.
        engine.Step(kFrame);
        perFrame.push_back(int(TakeQueue().size()));
    }
    // 4096 bytes a frame: 40 lines of 100 bytes, then 41 (the carried 96 complete one), then 19.
    EXPECT_EQ(perFrame, (std::vector<int>{40, 41, 19}));
}

TEST_F(Connection, OverlongLineIsDroppedWithOneErrorLine)
{
    ConnectToServer();
    QByteArray flood(Manager::LineFramer::MAX_PENDING_LINE + 100, 'x');
    flood += "\r\nafter\r\n";
    // Written without Deliver, which would wait for the whole flood to sit unread at the client.
    // Here frames keep reading until a line comes out.
    peer->write(flood);
    QStringList lines;
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] {
            lines += TakeQueue();
            return !lines.isEmpty();
        },
        2000,
        0));
    // The framer must pick up again right behind the line end of the dropped line: no piece of the
    // x run may appear, and "after" must arrive whole.
    EXPECT_EQ(lines, QStringList{"after"});
    EXPECT_EQ(log.CountStartingWith("[SocketManager] Dropped 1 received line(s) longer than"), 1);
}

TEST_F(Connection, SendWritesExactBytes)
{
    ConnectToServer();
    // Send appends the line end, while SendMessageToServer writes the text as it stands. The byte
    // column also pins the encoding: the two Chinese characters become six UTF-8 bytes, and an
    // empty message still sends the two bytes of the line end.
    const struct
    {
        QString message;
        bool addLineEnd;
        QByteArray bytes;
    } cases[] = {
        {"look", true, "look\r\n"},
        {"a\n", false, "a\n"},
        {"chat 你好", true, "chat \xE4\xBD\xA0\xE5\xA5\xBD\r\n"},
        {"", true, "\r\n"},
    };
    for (const auto &c : cases) {
        if (c.addLineEnd) {
            manager->Send(c.message);
        } else {
            manager->SendMessageToServer(c.message);
        }
        EXPECT_EQ(PeerReceives(c.bytes.size()), c.bytes);
        EXPECT_EQ(log.lines.last(),
                  "Sent message to server: " + c.message + (c.addLineEnd ? "\r\n" : ""));
    }
}

TEST_F(Connection, SendWhileNotConnectedWritesNothing)
{
    manager->Send("look");
    manager->SendMessageToServer("x\n");
    EXPECT_EQ(log.Count("Socket is not connected."), 2);
}

TEST_F(Connection, LogInLineIsSentInClearButLoggedMasked)
{
    ConnectToServer();
    // The second value contains the separator itself, so the line splits into seven parts, not
    // six. The log must still show one ****** for "pa" and "ss" together; replacing just the
    // second part would leave "ss" readable.
    const QString line = QString::fromUtf8("张三║pa║ss║12345678901║192.168.1.2║"
                                           "A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E7F80123456789:1766"
                                           "000000║7\n");
    manager->SendMessageToServer(line);
    // Masking applies to the log alone: the peer has to receive the unmasked bytes.
    EXPECT_EQ(PeerReceives(line.toUtf8().size()), line.toUtf8());
    const QString logged = log.lines.last();
    EXPECT_FALSE(logged.contains("pa")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("A1B2C3")) << logged.toStdString();
    EXPECT_EQ(logged,
              QString::fromUtf8("Sent message to server: 张三║******║12345678901║192.168.1.2║"
                                "******║7\n"));
}

TEST(SocketManagerMask, OnlyTheLogInLineIsMasked)
{
    // The masked rows have eleven digits in the third part. The last row also has six parts but
    // ten digits there, and passes unchanged. Empty values are masked too, so the log does not
    // show that they were empty, and trailing line ends are kept as they were.
    const struct
    {
        const char *message;
        const char *logged;
    } cases[] = {
        {"u║w║12345678901║127.0.0.1║T0K:1║3\n\r\n",
         "u║******║12345678901║127.0.0.1║******║3\n\r\n"},
        {"║║12345678901║127.0.0.1║T║9", "║******║12345678901║127.0.0.1║******║9"},
        {"男║张三║扬州人氏║好运║5,5,5,5║正直║沧海九剑流\r\n",
         "男║张三║扬州人氏║好运║5,5,5,5║正直║沧海九剑流\r\n"},
        {"look\r\n", "look\r\n"},
        {"a║b║1234567890║d║e║f", "a║b║1234567890║d║e║f"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SocketManager::MaskForLog(QString::fromUtf8(c.message)),
                  QString::fromUtf8(c.logged));
    }
}

TEST_F(Connection, PeerCloseClearsConnectedAfterTheLastLine)
{
    ConnectToServer();
    peer->write("bye\r\n");
    // The close follows the data directly, so the client may learn of both together. The waiting
    // line has to be queued before the connection counts as closed.
    peer->disconnectFromHost();
    QStringList lines;
    ASSERT_TRUE(TestSupport::StepUntil(engine, [&] {
        // The queue is taken before the state is tested, so a line that arrives in the same frame
        // as the close is still collected.
        lines += TakeQueue();
        return !manager->IsConnected();
    }));
    EXPECT_EQ(lines, QStringList{"bye"});
    // Further frames give the manager the chance to report the close again, which the count of one
    // rules out.
    TestSupport::StepFrames(engine, 5);
    EXPECT_EQ(log.CountStartingWith("[SocketManager] Connection to 127.0.0.1:"), 1);
    manager->Send("look");
    EXPECT_EQ(log.Count("Socket is not connected."), 1);
}

// A player's command without a connection is logged once until a connection opens; the opened and
// closed events bracket the connection, each raised once.
TEST_F(Connection, CommandsWithoutAConnectionAreReportedOnceAndTheEventsBracketIt)
{
    int opened = 0;
    QStringList closed;
    // The listeners capture locals of this test by reference, and the events outlive the test, so
    // the handles are kept for removal at the end.
    const int openedHandle = SocketManager::Opened().AddListener([&] { ++opened; });
    const int closedHandle =
        SocketManager::Closed().AddListener([&](const QString &why) { closed << why; });
    const QString unsent = QStringLiteral("[SocketManager] No game connection");
    EXPECT_FALSE(SocketManager::SendCommand("look"));

    ConnectToServer();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(SocketManager::SendCommand("look"));
    EXPECT_EQ(PeerReceives(6), "look\r\n");
    peer->disconnectFromHost();
    ASSERT_TRUE(TestSupport::StepUntil(engine, [&] { return !manager->IsConnected(); }));
    TestSupport::StepFrames(engine, 3);
    EXPECT_EQ(closed.size(), 1);
    // The "look" sent before connecting has already logged this notice, so the difference is what
    // counts. Opening the connection allowed the notice again, and the two commands below may add
    // just one line between them.
    const int before = log.CountStartingWith(unsent);
    EXPECT_FALSE(SocketManager::SendCommand("west"));
    EXPECT_FALSE(SocketManager::SendCommand("north"));
    EXPECT_EQ(log.CountStartingWith(unsent) - before, 1) << "once until a connection opens";
    EXPECT_EQ(opened, 1);
    SocketManager::Opened().RemoveListener(openedHandle);
    SocketManager::Closed().RemoveListener(closedHandle);
}

// What dispatched lines reach, in order.
std::vector<QString> &Handled()
{
    // The table creates handlers without any test object to report to, so they share this list. It
    // lives on between tests; those that use it clear it first.
    static std::vector<QString> handled;
    return handled;
}
class Keeper final : public IMessageHandler
{
public:
    void Handle(const QString &message) override { Handled().push_back(message); }
};

TEST_F(Connection, QueuedLinesReachTheirHandlersInTheNextFrame)
{
    Handled().clear();
    const HandlerTable::Entry entries[]
        = {{"Handler0", &HandlerTable::Make<Keeper>}, {"Handler003", &HandlerTable::Make<Keeper>}};
    MessageHandlerFactory factory(entries);
    manager->dispatch = factory.LineDispatch();
    ConnectToServer();

    // The literal is split after \x1b because a hex escape takes in all the hex digits that
    // follow, and would otherwise swallow the 003.
    Deliver("first\r\n\x1b"
            "003exits\r\n{\"msg\":\"no code\"}\r\n{\"code\":\"003\",\"msg\":\"e\"}\r\n");
    engine.Step(kFrame); // read and queued
    EXPECT_TRUE(Handled().empty());
    engine.Step(kFrame); // all drained; the line without a code is dropped, not waited behind
    // The plain line arrives under code 0, and the one with the escape and three digits under that
    // code, both rewritten as JSON. The line that is already JSON with a code keeps its form.
    EXPECT_EQ(Handled(),
              (std::vector<QString>{R"({"code":"0","msg":"first"})",
                                    R"({"code":"003","msg":"exits"})",
                                    R"({"code":"003","msg":"e"})"}));
    EXPECT_TRUE(manager->messageQueue.empty());
    EXPECT_EQ(log.CountStartingWith("[SocketManager] Dropping received lines without a code"), 1);
}

// Thousands of lines without a code held the next real line back by one frame each.
TEST_F(Connection, LinesWithoutACodeAreDroppedWithOneWarningPerRun)
{
    Handled().clear();
    const HandlerTable::Entry entries[] = {{"Handler003", &HandlerTable::Make<Keeper>}};
    MessageHandlerFactory factory(entries);
    manager->dispatch = factory.LineDispatch();
    ConnectToServer();
    const QString warning
        = QStringLiteral("[SocketManager] Dropping received lines without a code");

    // 12 000 bytes: three reads of at most 4096 bytes, so the run spans frames.
    Deliver(QByteArray("{}\r\n").repeated(3000) + "{\"code\":\"003\",\"msg\":\"a\"}\r\n");
    // The 3000 short lines and the 26 bytes of the real one make 12026 bytes, read as 4096, 4096
    // and 3834. The real line is queued in the third frame and handled in the fourth, so the limit
    // of 5 leaves one spare.
    int frames = 0;
    while (Handled().empty() && frames < 10) {
        engine.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(Handled(), std::vector<QString>{R"({"code":"003","msg":"a"})"});
    EXPECT_LE(frames, 5) << "the real line waited behind the dropped ones";
    EXPECT_TRUE(manager->messageQueue.empty());
    // The run stretches over several frames, so the warning must be remembered from one frame to
    // the next and not given once a frame.
    EXPECT_EQ(log.CountStartingWith(warning), 1);
    EXPECT_EQ(log.CountStartingWith("Error processing message without code"), 0);

    // A dispatched line ends the run: the next run is reported again, once.
    Deliver("{\"msg\":\"x\"}\r\n{}\r\n{\"code\":\"003\",\"msg\":\"b\"}\r\n");
    // The first frame queues the three lines; the second drops two of them and dispatches "b".
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_EQ(Handled().size(), 2u);
    EXPECT_EQ(log.CountStartingWith(warning), 2);
}

TEST_F(Connection, DestroyingTheManagerClosesTheConnection)
{
    ConnectToServer();
    engine.Destroy(manager->gameObject());
    engine.Step(kFrame);
    EXPECT_EQ(SocketManager::Instance(), nullptr);
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
        // The state is tested first because waitForDisconnected() returns false on a socket that
        // is already unconnected, and the pump would then never succeed.
        return peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(10);
    }));
}

} // namespace

namespace {

TEST_F(Connection, NewerAttemptTakesOverAWaitingOne)
{
    SilentListener silent;
    StartConnect("127.0.0.1", silent.port);
    std::optional<bool> first;
    std::swap(first, outcome);
    // Starts while the silent listener still keeps the first attempt waiting. The manager has to
    // follow the newer target, which its port shows at the end.
    caller->StartTask(manager->ConnectToServerCoroutine("127.0.0.1",
                                                        server.serverPort(),
                                                        [this](bool ok) { outcome = ok; }));
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return outcome.has_value(); },
        600,
        1));
    EXPECT_TRUE(*outcome);
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_EQ(manager->port, server.serverPort());
}

TEST_F(Connection, AttemptOutlivingTheManagerReportsFailure)
{
    SilentListener silent;
    StartConnect("127.0.0.1", silent.port);
    // The caller's task goes on in the next frames. It has to notice that the manager is gone and
    // still call back with false, or the caller would wait for a result that never comes.
    engine.Destroy(manager->gameObject());
    TestSupport::StepFrames(engine, 3);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
}

} // namespace

namespace {

// Listens to the connection's events for one test.
class Events
{
public:
    // The listeners hold this, so the object must stay where it was built. Create it before
    // connecting, or the opening is missed.
    Events()
    {
        _opened = SocketManager::Opened().AddListener([this] { ++opened; });
        _closed = SocketManager::Closed().AddListener([this](const QString &why) { closed << why; });
        _unsent = SocketManager::Unsent().AddListener([this](const QString &c) { unsent << c; });
        _lines = SocketManager::LineReceived().AddListener([this](const QString &l) { lines << l; });
    }
    ~Events()
    {
        SocketManager::Opened().RemoveListener(_opened);
        SocketManager::Closed().RemoveListener(_closed);
        SocketManager::Unsent().RemoveListener(_unsent);
        SocketManager::LineReceived().RemoveListener(_lines);
    }
    int opened = 0;
    QStringList closed;
    QStringList unsent;
    QStringList lines;

private:
    int _opened = 0, _closed = 0, _unsent = 0, _lines = 0;
};

// Makes the peer's close a reset (RST) instead of an orderly end of stream.
void ResetFromPeer(QTcpSocket *peer)
{
    // Lingering switched on with a time of zero makes the close discard unsent data and send the
    // reset. It has to be set while the descriptor is still open.
    const linger hard{1, 0};
    ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    peer->abort();
}

struct EndingCase
{
    const char *name;
    // Receives both ends so that one signature serves every case; each case uses the end that it
    // needs.
    std::function<void(QTcpSocket *peer, SocketManager *manager)> end;
    SocketManager::CloseReason reason;
};

class Endings : public Connection, public ::testing::WithParamInterface<EndingCase>
{
};

// However a connection ends, the player's side learns it within a few frames: not connected,
// Closed raised exactly once with its kind, and a later command raises Unsent.
TEST_P(Endings, EndTheConnectionOnceAndSayHow)
{
    Events events;
    ConnectToServer();
    ASSERT_EQ(events.opened, 1);
    GetParam().end(peer, manager);
    ASSERT_TRUE(TestSupport::StepUntil(engine, [&] { return !manager->IsConnected(); }));
    // A second report of the same ending would arrive in these frames and raise the count above
    // one.
    TestSupport::StepFrames(engine, 3);
    EXPECT_EQ(events.closed.size(), 1);
    EXPECT_EQ(manager->lastCloseReason(), GetParam().reason);
    EXPECT_FALSE(SocketManager::SendCommand("look"));
    EXPECT_EQ(events.unsent, QStringList{"look"});
}

const EndingCase kEndingCases[] = {
    {"PeerCloses",
     [](QTcpSocket *peer, SocketManager *) { peer->disconnectFromHost(); },
     SocketManager::CloseReason::PeerClosed},
    {"PeerResets",
     [](QTcpSocket *peer, SocketManager *) { ResetFromPeer(peer); },
     SocketManager::CloseReason::PeerClosed},
    {"ClientDisconnects",
     [](QTcpSocket *, SocketManager *manager) { manager->Disconnect(); },
     SocketManager::CloseReason::ClientClosed},
    {"NewAttemptReplacesIt",
     [](QTcpSocket *, SocketManager *manager) {
         // The new attempt is refused, so the manager ends up with no connection at all. The old
         // one must still count as closed by the client, since starting the attempt is what ended
         // it.
         const TestSupport::RefusedPort refused;
         Platform::ScreenObject *host = Platform::ScreenObject::Create("Again");
         (void)host->StartTask(manager->ConnectToServerCoroutine("127.0.0.1", refused.port(), {}));
     },
     SocketManager::CloseReason::ClientClosed},
};

INSTANTIATE_TEST_SUITE_P(Ways,
                         Endings,
                         ::testing::ValuesIn(kEndingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A peer that resets between two frames is found at the next send: the command is not
// counted as sent and the connection ends at once, before any frame runs.
TEST_F(Connection, SendOnAResetStreamEndsTheConnectionAtOnce)
{
    Events events;
    ConnectToServer();
    Platform::TcpClient *client = manager->tcpClient();
    ResetFromPeer(peer);
    // Pumps socket events without stepping a frame: the client already knows of the reset while
    // the manager has had no frame in which to notice it.
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] { return client->GetState() == Platform::TcpClient::State::Disconnected; }));
    EXPECT_FALSE(SocketManager::SendCommand("north"));
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(events.closed.size(), 1);
    EXPECT_EQ(events.unsent, QStringList{"north"});
    TestSupport::StepFrames(engine, 3);
    EXPECT_EQ(events.closed.size(), 1) << "the receive task does not report it again";
}

// No byte for the silence limit of frame time ends the connection; every read starts the
// count again. Counted in frames of 1/60 s.
TEST_F(Connection, SilenceEndsTheConnectionAfterItsLimitOfFrameTime)
{
    Events events;
    manager->silenceLimitSeconds = 5;
    ConnectToServer();
    // 4 s stay below the limit of 5 s, so the connection must still be open when the line is
    // delivered.
    TestSupport::StepFrames(engine, 240); // 4 s
    Deliver("still here\r\n");
    int frames = 0;
    while (manager->IsConnected() && frames < 400) {
        engine.Step(kFrame);
        ++frames;
    }
    // The first step reads the line and restarts the count, after which 5 s take 300 frames.
    // Without the restart the connection would end after about 60.
    EXPECT_GE(frames, 300) << "the read restarted the count";
    EXPECT_LE(frames, 302);
    EXPECT_EQ(manager->lastCloseReason(), SocketManager::CloseReason::Silence);
    EXPECT_EQ(events.closed.size(), 1);
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
        return peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(10);
    })) << "the client closed its side";
}

TEST_F(Connection, NoSilenceLimitKeepsAQuietConnection)
{
    manager->silenceLimitSeconds = 0;
    ConnectToServer();
    // 12000 frames are 200 s of frame time without a byte; a limit of zero must mean no limit, not
    // an immediate end.
    TestSupport::StepFrames(engine, 60 * 200);
    EXPECT_TRUE(manager->IsConnected());
}

// Abandoning a waiting attempt reports failure to its caller without an error line.
TEST_F(Connection, DisconnectAbandonsAWaitingAttempt)
{
    SilentListener silent;
    StartConnect("127.0.0.1", silent.port);
    // Lets the attempt get under way, so that Disconnect meets a waiting one.
    TestSupport::StepFrames(engine, 3);
    manager->Disconnect();
    TestSupport::StepFrames(engine, 2);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(log.CountStartingWith("Error connecting to server: "), 0);
    EXPECT_EQ(log.CountStartingWith("Connection attempt to server at"), 0);
}

TEST_F(Connection, EveryReceivedLineIsAnnouncedBeforeItIsDispatched)
{
    Events events;
    QStringList order;
    manager->dispatch = [&](const QString &line) {
        // Records how many lines had been announced when this one was dispatched. If both were
        // announced before any dispatch, the entry for "a" would say "after 2".
        order << QStringLiteral("dispatch ") + line + QStringLiteral(" after %1").arg(events.lines.size());
        return true;
    };
    ConnectToServer();
    Deliver("a\r\nb\r\n");
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(events.lines, (QStringList{"a", "b"}));
    EXPECT_EQ(order, (QStringList{"dispatch a after 1", "dispatch b after 2"}));
}

} // namespace

// Paced by the frame loop, a frame stops taking lines once its work reaches its target: the
// rest wait in order for the next frames, at least one line goes each frame, and a backlog past
// its bound is taken whole.
TEST_F(Connection, PacedFramesTakeWhatFitsAndTheRestInOrderAfter)
{
    std::vector<QString> seen;
    manager->dispatch = [&](const QString &line) {
        seen.push_back(line);
        QElapsedTimer spent;
        spent.start();
        while (spent.nsecsElapsed() < 2'000'000) {
            // a line that costs 2 ms
        }
        return true;
    };
    engine.SetIntakeBudgetSeconds(0.006);
    // Fills the queue directly, without a connection: dispatching does not depend on an open
    // socket.
    for (int i = 0; i < 40; ++i) {
        manager->messageQueue.push_back(QString::number(i));
    }
    engine.Step(kFrame);
    EXPECT_GE(seen.size(), 1u);
    // The bounds are loose because the lines burn real time: the first frame must take something,
    // but clearly not all 40.
    EXPECT_LT(seen.size(), 10u) << "a 12 ms frame holds about 5 lines of 2 ms";
    int frames = 1;
    while (!manager->messageQueue.empty() && frames < 100) {
        engine.Step(kFrame);
        ++frames;
    }
    ASSERT_EQ(seen.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(seen[std::size_t(i)], QString::number(i));
    }

    // The first line uses the whole frame; what waits past the bound is still taken.
    seen.clear();
    manager->dispatch = [&](const QString &line) {
        // True for the first line alone, since seen was just cleared and grows after the wait. Its
        // 13 ms overrun the 6 ms budget.
        if (seen.empty()) {
            QElapsedTimer spent;
            spent.start();
            while (spent.nsecsElapsed() < 13'000'000) {
            }
        }
        seen.push_back(line);
        return true;
    };
    // Ten more than may wait: the first line and nine others are taken in spite of the spent
    // budget, which leaves exactly MAX_BACKLOG_LINES for later frames.
    const std::size_t many = SocketManager::MAX_BACKLOG_LINES + 10;
    for (std::size_t i = 0; i < many; ++i) {
        manager->messageQueue.push_back(QStringLiteral("x"));
    }
    engine.Step(kFrame);
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(manager->messageQueue.size(), SocketManager::MAX_BACKLOG_LINES);
    engine.SetIntakeBudgetSeconds(0);
}
