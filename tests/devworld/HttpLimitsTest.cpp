#include "HttpListener.h"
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
        listener->Route("GET", QStringLiteral("/big"), [this, replyBytes](const auto &) {
            ++served;
            HttpListener::Reply reply;
            reply.contentType = "application/octet-stream";
            reply.body = QByteArray(replyBytes, 'x');
            return reply;
        });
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
    const auto watch = [&] { peak = qMax(peak, listener->PendingOutputBytes()); };
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
            watch();
            return listener->StalledConnectionCount() == 1 || served == kRequests;
        },
        10000));
    EXPECT_EQ(listener->StalledConnectionCount(), 1);
    EXPECT_LT(served, kRequests) << "the world stopped serving a peer that does not read";
    EXPECT_LE(peak, limits.maxPendingOutputBytes + kReply + 1024);

    // Once the peer reads, every request is answered, and the cap still holds.
    peer.setReadBufferSize(0);
    qint64 received = 0;
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
            watch();
            received += peer.readAll().size();
            return served == kRequests && listener->PendingOutputBytes() == 0
                   && peer.bytesAvailable() == 0 && received >= kRequests * kReply;
        },
        30000))
        << served << " served, " << received << " bytes received";
    EXPECT_LE(peak, limits.maxPendingOutputBytes + kReply + 1024);
    EXPECT_EQ(listener->StalledConnectionCount(), 0);
}

} // namespace
