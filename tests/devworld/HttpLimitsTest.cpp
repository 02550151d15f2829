/*
 * Checks that limits on unread output, request time and connection count hold, and that
 * well-behaved peers are still served. The output test runs a listener inside the test process,
 * where it can read the listener's counters while it pumps the event loop. The deadline and
 * connection tests start a world with small limits given as options. They talk to it through raw
 * sockets, which can send part of a request and then stall.
 */
#include "HttpListener.h"
#include "WorldHttp.h"
#include "WorldProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

namespace {

using MudWorld::HttpListener;

// A listener in this process with one route whose replies are `replyBytes` long.
class BigReplies : public ::testing::Test
{
protected:
    void Start(HttpListener::Limits limits, qsizetype replyBytes)
    {
        listener = std::make_unique<HttpListener>(QStringLiteral("test"), limits);
        // A request counts as served when its reply is built, not when the peer has read it, so
        // `served` can run ahead of the bytes received.
        listener->Route("GET", QStringLiteral("/big"), [this, replyBytes](const auto &) {
            ++served;
            HttpListener::Reply reply;
            reply.contentType = "application/octet-stream";
            reply.body = QByteArray(replyBytes, 'x');
            return reply;
        });
        // Port 0 leaves the choice to the system, so the test cannot collide with a port in use;
        // the value returned is the one to connect to.
        port = listener->Listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }

    std::unique_ptr<HttpListener> listener;
    quint16 port = 0;
    int served = 0;
};

TEST_F(BigReplies, APeerThatNeverReadsHoldsAtMostTheCapOfRepliesUntilItReads)
{
    HttpListener::Limits limits;
    limits.maxPendingOutputBytes = 64 * 1024;
    constexpr qsizetype kReply = 32 * 1024;
    constexpr int kRequests = 2000; // 64 MiB of replies: far more than the kernel buffers hold
    Start(limits, kReply);

    QTcpSocket peer;
    peer.setReadBufferSize(4096); // reads (almost) nothing: the kernel's buffers fill up
    peer.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(peer.waitForConnected(5000));
    QByteArray pipeline;
    for (int i = 0; i < kRequests; ++i) {
        pipeline += "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    peer.write(pipeline);

    qint64 peak = 0;
    // The peak is sampled whenever a wait below evaluates its condition, so both waits have to
    // call this.
    const auto watch = [&] { peak = qMax(peak, listener->PendingOutputBytes()); };
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
            watch();
            // Serving everything also ends the wait, so a listener that ignores the cap fails the
            // checks below at once instead of running into the timeout.
            return listener->StalledConnectionCount() == 1 || served == kRequests;
        },
        10000));
    EXPECT_EQ(listener->StalledConnectionCount(), 1);
    EXPECT_LT(served, kRequests) << "the world stopped serving a peer that does not read";
    // One reply may go over the cap, with 1 KiB left for headers: 65536 + 32768 + 1024 = 99328
    // bytes.
    EXPECT_LE(peak, limits.maxPendingOutputBytes + kReply + 1024);

    // Once the peer reads, every request is answered, and the cap still holds.
    peer.setReadBufferSize(0);
    qint64 received = 0;
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
            watch();
            received += peer.readAll().size();
            // The bodies alone make 2000 * 32768 = 65536000 bytes, and headers come on top, hence
            // "at least". The other conditions make sure nothing is left on either side.
            return served == kRequests && listener->PendingOutputBytes() == 0
                   && peer.bytesAvailable() == 0 && received >= kRequests * kReply;
        },
        30000))
        << served << " served, " << received << " bytes received";
    EXPECT_LE(peak, limits.maxPendingOutputBytes + kReply + 1024);
    EXPECT_EQ(listener->StalledConnectionCount(), 0);
}

// Slow peers, through the real world with short deadlines: one byte every 40 ms keeps any
// idle timer from firing, but not a deadline for the whole head or body.
struct DripCase
{
    // Becomes the test name suffix as it stands, so it may hold only letters, digits and
    // underscores.
    const char *name;
    QByteArray atOnce;  // sent first, in one go
    QByteArray dripped; // then one byte at a time
};

// At 40 ms a byte the head (140 bytes) would take about 5.6 s and the body (100 bytes) about 4 s,
// both far beyond the 400 ms deadline. The body case sends its whole head at once, so only the
// body is late.
const DripCase kDrips[] = {
    {"head",
     "",
     "GET /api/users/latest-version HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(80, 'a')
         + "\r\n\r\n"},
    {"body",
     "POST /api/users/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n",
     QByteArray(100, ' ')},
};

class RequestDeadlines : public ::testing::TestWithParam<DripCase>
{
};

TEST_P(RequestDeadlines, ADrippedRequestIsCutOffAtItsDeadline)
{
    WorldProcess world({QStringLiteral("--http-head-timeout"),
                        QStringLiteral("400"),
                        QStringLiteral("--http-body-timeout"),
                        QStringLiteral("400")});
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, world.AccountPort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(GetParam().atOnce);
    const QByteArray &dripped = GetParam().dripped;
    QByteArray reply;
    qsizetype sent = 0;
    // Reads before looking at the state, so a reply that arrives together with the close is kept.
    const auto closed = [&] {
        reply += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    };
    for (; sent < dripped.size() && !closed(); ++sent) {
        socket.write(dripped.mid(sent, 1));
        socket.flush();
        // Sets the pace of the drip: it waits up to 40 ms before the next byte, but returns early
        // once the world has closed the connection.
        TestSupport::PumpUntil(closed, 40);
    }
    TestSupport::PumpUntil(closed, 5000);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 408 ")) << reply.constData();
    // 400 ms at 40 ms a byte: about ten bytes. Far fewer than all in any case.
    EXPECT_LT(sent, dripped.size() / 2) << "the world waited for " << sent << " bytes";
    // A fresh connection shows that cutting off the slow peer did not harm the service.
    EXPECT_EQ(
        WorldHttp::Get(world.AccountPort(), QStringLiteral("/api/users/latest-version")).status,
        200);
}

INSTANTIATE_TEST_SUITE_P(Parts,
                         RequestDeadlines,
                         ::testing::ValuesIn(kDrips),
                         [](const auto &info) { return std::string(info.param.name); });

// One address filling the connection limit must leave room for the others.
TEST(PeerLimits, OnePeerCannotTakeEveryConnection)
{
    // Eight sockets from one address meet a limit of four per peer: four are admitted, four
    // refused, and four of the eight places stay free for others.
    WorldProcess world({QStringLiteral("--max-connections"),
                        QStringLiteral("8"),
                        QStringLiteral("--max-peer-connections"),
                        QStringLiteral("4")});
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    std::vector<std::unique_ptr<QTcpSocket>> drippers;
    for (int i = 0; i < 8; ++i) {
        drippers.push_back(std::make_unique<QTcpSocket>());
        drippers.back()->connectToHost(QHostAddress::LocalHost, world.AccountPort());
        // Connecting succeeds even for sockets that will be refused, because the refusal comes as
        // a 503 reply on an open connection.
        ASSERT_TRUE(drippers.back()->waitForConnected(5000));
        drippers.back()->write("GET /api/users/lat"); // never finished
        drippers.back()->flush();
    }
    const auto turnedAway = [&] {
        int count = 0;
        for (const auto &socket : drippers) {
            // Only looks at the bytes without reading them; the loop below still needs them to
            // tell refused sockets from admitted ones.
            count += socket->bytesAvailable() > 0 ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return turnedAway() == 4; }, 5000))
        << turnedAway() << " turned away";
    std::vector<QTcpSocket *> admitted;
    for (const auto &socket : drippers) {
        if (socket->bytesAvailable() > 0) {
            EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 503 "));
        } else {
            admitted.push_back(socket.get());
        }
    }

    // Another address gets in and is served, on the same port.
    QTcpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    other.connectToHost(QHostAddress::LocalHost, world.AccountPort());
    ASSERT_TRUE(other.waitForConnected(5000));
    other.write("GET /api/users/latest-version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    TestSupport::PumpUntil(
        [&] {
            reply += other.readAll();
            return other.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 ")) << reply.constData();
    // The newcomer must not have cost the admitted sockets their places, nor should their
    // unfinished requests have been answered.
    for (QTcpSocket *socket : admitted) {
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(socket->bytesAvailable(), 0) << "still waiting for the rest of the request";
    }
}

} // namespace
