/*
 * Drives a TcpClient against a real loopback listener and checks its states, writes, reads,
 * failures and closing. The connecting tests first pump the event loop until the client is
 * connected and the listener has stored its peer, then talk through both ends. Waiting is done by
 * polling a condition through PumpUntil, since state and data arrive through events that run only
 * while the loop is pumped.
 */
#include "platform/net/TcpClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

using namespace Platform;
using TestSupport::PumpUntil;

namespace {

// A loopback listener that keeps the server side of the one connection the test makes.
class Listener
{
public:
    Listener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Each new connection replaces this pointer. The socket remains a child of the server,
            // so it lives until the listener goes, unless deleted earlier.
            peer = server.nextPendingConnection();
        });
    }
    [[nodiscard]] int Port() const { return server.serverPort(); }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
};

// A port on which nothing listens, held for the whole test process.
int ClosedPort()
{
    static TestSupport::RefusedPort refused;
    return refused.port();
}

QByteArray Pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // 4096 is not a multiple of 26 (the remainder is 14), so neighbouring 4096-byte blocks
        // start on different letters and swapped blocks would fail the comparison.
        bytes[i] = char('a' + i % 26);
    }
    return bytes;
}

} // namespace

TEST(TcpClient, ConnectsWritesAndReadsAtMostTheAskedCount)
{
    Listener listener;
    TcpClient client;
    EXPECT_EQ(client.GetState(), TcpClient::State::Idle);
    EXPECT_FALSE(client.Write("early")) << "nothing to write to yet";
    client.ConnectAsync("127.0.0.1", listener.Port());
    EXPECT_EQ(client.GetState(), TcpClient::State::Connecting);
    // Both halves are needed: the client can be connected before the listener's newConnection
    // handler has run, and peer would still be null.
    ASSERT_TRUE(PumpUntil([&] { return client.IsConnected() && listener.peer; }));
    EXPECT_TRUE(client.ErrorText().isEmpty());

    ASSERT_TRUE(client.Write("look\r\n"));
    // TCP may deliver the bytes in pieces, so the test waits for all 6 before reading them.
    ASSERT_TRUE(PumpUntil([&] { return listener.peer->bytesAvailable() >= 6; }));
    EXPECT_EQ(listener.peer->readAll(), "look\r\n");

    listener.peer->write("0123456789");
    ASSERT_TRUE(PumpUntil([&] { return client.BytesAvailable() == 10; }));
    EXPECT_EQ(client.Read(4), "0123");
    EXPECT_EQ(client.BytesAvailable(), 6);
    EXPECT_EQ(client.Read(0), "");
    // Asking for more than is there gives what is left: 10 arrived, 4 were read, 6 remain.
    EXPECT_EQ(client.Read(100), "456789");
    EXPECT_EQ(client.Read(100), "");
}

TEST(TcpClient, FailedConnectsEndInFailedWithAReason)
{
    struct Case
    {
        const char *name;
        QString host;
        int port;
    };
    // 70000 lies above 65535, the largest TCP port, and names under .invalid are reserved so that
    // they do not resolve.
    const Case cases[] = {{"refused", "127.0.0.1", ClosedPort()},
                          {"port zero", "127.0.0.1", 0},
                          {"port too large", "127.0.0.1", 70000},
                          {"unknown host", "no-such-host.invalid", 4000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TcpClient client;
        client.ConnectAsync(c.host, c.port);
        // Failure is awaited rather than expected at once, and the long limit leaves time for the
        // host lookup.
        ASSERT_TRUE(
            PumpUntil([&] { return client.GetState() == TcpClient::State::Failed; }, 10000));
        EXPECT_FALSE(client.ErrorText().isEmpty());
        EXPECT_FALSE(client.Write("x"));
    }
}

TEST(TcpClient, BytesSentBeforeThePeerClosedCanStillBeRead)
{
    Listener listener;
    TcpClient client;
    client.ConnectAsync("127.0.0.1", listener.Port());
    ASSERT_TRUE(PumpUntil([&] { return client.IsConnected() && listener.peer; }));
    listener.peer->write("goodbye\r\n");
    listener.peer->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return client.GetState() == TcpClient::State::Disconnected; }));
    // Even an orderly close by the peer leaves a reason, and the bytes that came before it stay
    // readable in the Disconnected state.
    EXPECT_FALSE(client.ErrorText().isEmpty());
    EXPECT_EQ(client.Read(4096), "goodbye\r\n");
    EXPECT_FALSE(client.Write("anyone?"));
}

TEST(TcpClient, ReadBufferStaysBoundedAndFlowControlHoldsTheSender)
{
    constexpr qint64 kTotal = 32 * 1024 * 1024; // far beyond what the kernels buffer
    Listener listener;
    TcpClient client;
    client.ConnectAsync("127.0.0.1", listener.Port());
    ASSERT_TRUE(PumpUntil([&] { return client.IsConnected() && listener.peer; }));
    const QByteArray sent = Pattern(kTotal);
    // The whole block is queued in the peer's own write buffer; it leaves only as the event loop
    // runs and the client's side accepts it.
    listener.peer->write(sent);

    // The game does not read for a while: the client holds at most its 64 KiB.
    PumpUntil([] { return false; }, 300);
    // The pump above has a condition that is never true, so it runs its full 300 ms and gives the
    // sender time to fill the buffers.
    EXPECT_LE(client.BytesAvailable(), 64 * 1024);
    EXPECT_GT(listener.peer->bytesToWrite(), 0) << "the sender is held back by the full window";

    // Reading as the game does (4096 per turn) gets everything, in order.
    QByteArray received;
    received.reserve(kTotal);
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Drains in small reads. The limit is checked after each one, because space freed by a
            // read may be filled again.
            while (client.BytesAvailable() > 0) {
                received += client.Read(4096);
                EXPECT_LE(client.BytesAvailable(), 64 * 1024);
            }
            return received.size() >= kTotal;
        },
        20000));
    EXPECT_TRUE(received == sent);
}

TEST(TcpClient, CloseEndsTheConnectionAndAllowsAnotherConnect)
{
    Listener listener;
    TcpClient client;
    client.ConnectAsync("127.0.0.1", listener.Port());
    ASSERT_TRUE(PumpUntil([&] { return client.IsConnected() && listener.peer; }));
    ASSERT_TRUE(client.Write("quit\r\n"));
    client.Close();
    EXPECT_EQ(client.GetState(), TcpClient::State::Idle);
    QTcpSocket *first = listener.peer;
    QByteArray lastWords;
    // The client is Idle straight after Close, yet the peer may not have received the last bytes.
    // They are gathered on each poll, as they can arrive before the socket reports the end.
    ASSERT_TRUE(PumpUntil([&] {
        lastWords += first->readAll();
        return first->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(lastWords, "quit\r\n") << "queued bytes go out before the close";
    EXPECT_EQ(client.GetState(), TcpClient::State::Idle);

    // Cleared so that the wait below is met by the second connection and not by the old pointer.
    listener.peer = nullptr;
    client.ConnectAsync("127.0.0.1", listener.Port());
    ASSERT_TRUE(PumpUntil([&] { return client.IsConnected() && listener.peer; }));
}
