/*
 * Sends broken, split, pipelined and abandoned requests to a running world and checks that it
 * answers properly and goes on serving. Exchange sends raw bytes and gathers the reply until the
 * connection closes, StatusOf cuts out the status code, and Serving makes one ordinary request to
 * prove the world still works. Further tests cover the connection cap, stopping by signal and a
 * port already taken. Each test starts its own world, so damage done by one cannot hide in
 * another.
 */
#include "WorldHttp.h"
#include "WorldProcess.h"
#include "support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpSocket>

namespace {

// Writes `bytes` on a fresh connection and collects what comes back until the world closes it
// (or `closeAfterWrite` closes it from our side first).
QByteArray Exchange(quint16 port, const QByteArray &bytes, bool closeAfterWrite = false)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) {
        // This text has no status line, so StatusOf turns it into an empty status and the caller's
        // comparison fails.
        return "no connection";
    }
    socket.write(bytes);
    if (closeAfterWrite) {
        // Pushes the bytes out first, since abort drops whatever is still in the socket's write
        // buffer.
        socket.flush();
        socket.abort();
        return {};
    }
    QByteArray reply;
    // Ends when the world closes the connection or after ten seconds. A request that leaves the
    // connection open would therefore use up the whole wait, which is why the well-formed ones ask
    // for "Connection: close".
    TestSupport::PumpUntil(
        [&] {
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return reply + socket.readAll();
}

QByteArray StatusOf(const QByteArray &reply)
{
    // The prefix is nine characters long, so "HTTP/1.1 404 Not Found" gives "404"; anything else
    // gives an empty status.
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3) : QByteArray();
}

// Needs both the HTTP status and the code inside the JSON to be 200, because this service also
// reports errors under HTTP 200.
bool Serving(const WorldProcess &world)
{
    const auto reply
        = WorldHttp::Get(world.AccountPort(), QStringLiteral("/api/users/latest-version"));
    return reply.status == 200 && reply.Json()[QStringLiteral("code")].toInt() == 200;
}

struct MalformedCase
{
    // Free text; the suite below turns it into a valid test name.
    const char *name;
    QByteArray bytes;
    QByteArray status; // empty: any answer or none (the peer may be reset while still writing)
    bool closeAfterWrite = false;
};

// The length is counted in bytes, so bodies with invalid UTF-8 are still framed correctly and the
// fault lies in the JSON alone.
QByteArray Post(const QByteArray &body)
{
    return "POST /api/users/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
           "Content-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Faults in the HTTP itself expect an HTTP error status. Faults in the JSON expect 200, with the
// error code inside the body.
const MalformedCase kMalformed[] = {
    {"2 MiB without a line end", QByteArray(2 * 1024 * 1024, 'a'), ""},
    {"header over the limit",
     "GET /api/users/latest-version HTTP/1.1\r\nX-Long: " + QByteArray(20000, 'b') + "\r\n\r\n",
     "431"},
    {"not HTTP", "hello there\r\n\r\n", "400"},
    {"unknown version", "GET /api/users/latest-version HTTP/9.9\r\n\r\n", "505"},
    {"header without colon", "GET /api/users/latest-version HTTP/1.1\r\nnonsense\r\n\r\n", "400"},
    {"invalid UTF-8 in the path", "GET /\xff\xfe\xc0 HTTP/1.1\r\nConnection: close\r\n\r\n", "404"},
    {"negative length", "POST /api/users/login HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "400"},
    {"huge length", "POST /api/users/login HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "413"},
    {"chunked body",
     "POST /api/users/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
     "411"},
    {"JSON garbage", Post("{\"username\": [1, 2,"), "200"},
    {"invalid UTF-8 in JSON", Post("{\"username\":\"\xff\xfe\",\"password\":\"\xc3\x28\"}"), "200"},
    {"JSON array", Post("[\"username\", \"password\"]"), "200"},
    {"closed mid-body",
     "POST /api/users/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"username\":\"ab",
     "",
     true},
    {"closed mid-header", "GET /api/users/latest-vers", "", true},
};

class MalformedHttp : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedHttp, IsRefusedAndTheWorldKeepsServing)
{
    const MalformedCase &c = GetParam();
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    const QByteArray reply = Exchange(world.AccountPort(), c.bytes, c.closeAfterWrite);
    if (!c.status.isEmpty()) {
        EXPECT_EQ(StatusOf(reply), c.status) << reply.left(200).constData();
    }
    // Here 200 only means that the HTTP part was sound; the bad body has to be reported as code
    // 400 in the JSON.
    if (c.status == "200") {
        EXPECT_TRUE(reply.contains("\"code\":400")) << reply.constData();
    }
    // Asks over a new connection, since the broken one may have been closed or reset.
    EXPECT_TRUE(Serving(world));
    EXPECT_TRUE(world.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Requests,
                         MalformedHttp,
                         ::testing::ValuesIn(kMalformed),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so "not
                             // HTTP" becomes "not_HTTP". Case names must stay distinct after this
                             // change.
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(HttpConnections, PipelinedRequestsAreAnsweredInOrder)
{
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    // Only the second request asks to close, so both replies come back on one connection and
    // Exchange ends soon after the second.
    const QByteArray reply = Exchange(world.AccountPort(),
                                      "GET /api/users/latest-version HTTP/1.1\r\nHost: x\r\n\r\n"
                                      "GET /api/servers/list HTTP/1.1\r\nHost: x\r\n"
                                      "Connection: close\r\n\r\n");
    // "versionCode" marks the first answer and "isActive" the second, so their positions show the
    // order of the replies.
    const qsizetype first = reply.indexOf("versionCode");
    const qsizetype second = reply.indexOf("isActive");
    EXPECT_EQ(reply.count("HTTP/1.1 200"), 2);
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
}

TEST(HttpConnections, ABodyArrivingInPiecesIsServedWhole)
{
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    const QByteArray body = R"({"username":"pieces12","password":"pieces12"})";
    // The cuts fall where a parser can slip: inside a header name, between the last CR and LF, and
    // inside the body. The last piece also carries a whole second request right behind the first
    // body.
    const QList<QByteArray> pieces = {
        "POST /api/users/register HTTP/1.1\r\nContent-Le",
        "ngth: " + QByteArray::number(body.size()) + "\r\nExpect: 100-continue\r\n\r",
        "\n" + body.left(10),
        body.mid(10) + "POST /api/users/login HTTP/1.1\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body,
    };
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, world.AccountPort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    QByteArray reply;
    for (const QByteArray &piece : pieces) {
        socket.write(piece);
        socket.flush();
        if (piece.startsWith("\n")) {
            // The header is complete only now; the world asks for the body before it comes.
            EXPECT_TRUE(TestSupport::PumpUntil(
                [&] {
                    reply += socket.readAll();
                    return reply.contains("100 Continue");
                },
                5000));
        }
    }
    TestSupport::PumpUntil(
        [&] {
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    // The interim reply must come first, ahead of the final answer to the registration.
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 100 Continue\r\n\r\n")) << reply.constData();
    EXPECT_TRUE(reply.contains("\"username\":\"pieces12\"")) << "registered";
    // The message says that the user has not verified their identity, which the log-in can only
    // report for an account it has found.
    EXPECT_TRUE(reply.contains("用户未实名认证")) << "and the pipelined log-in saw the account";
}

TEST(HttpConnections, ConnectionsOverTheCapAreTurnedAwayUntilOneCloses)
{
    WorldProcess world({QStringLiteral("--max-connections"), QStringLiteral("2")});
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    QTcpSocket idle[2];
    for (QTcpSocket &socket : idle) {
        socket.connectToHost(QHostAddress::LocalHost, world.AccountPort());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("GET /api/users/lat"); // a request that never ends
        socket.flush();
    }
    // The world has taken both once the third is refused; until then it may still be accepting.
    QByteArray refused;
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
            // Each try opens a new connection, because a refusal closes the one it was sent on.
            refused
                = Exchange(world.AccountPort(),
                           "GET /api/users/latest-version HTTP/1.1\r\nConnection: close\r\n\r\n");
            return StatusOf(refused) == "503";
        },
        5000))
        << refused.constData();

    // Frees one of the two places. The world needs a moment to notice, so the next check is
    // repeated until it succeeds.
    idle[0].abort();
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return Serving(world); }, 5000));
}

class StopSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(StopSignal, StopsCleanlyAndSaysSoInItsLog)
{
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    // Also puts the request into the log that is looked for at the end.
    ASSERT_TRUE(Serving(world));
    EXPECT_EQ(world.Stop(GetParam()), 0) << world.Output().toStdString();
    // Read after the world has stopped, so that its closing line is already there.
    QFile log(world.DataDir() + QStringLiteral("/mudworld.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("mudworld stopped"));
    EXPECT_TRUE(text.contains("account: GET /api/users/latest-version -> 200"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT));

TEST(WorldStart, AnOccupiedPortEndsTheSecondWorldWithAnError)
{
    WorldProcess first;
    ASSERT_TRUE(first.Start()) << first.Output().toStdString();
    WorldProcess second({QStringLiteral("--account-port"), QString::number(first.AccountPort())});
    EXPECT_FALSE(second.Start());
    // The second world ended by itself, so the result is its error code 1 and not the 0 of a clean
    // stop.
    EXPECT_EQ(second.Stop(SIGTERM), 1) << second.Output().toStdString();
    EXPECT_TRUE(Serving(first));
}

} // namespace
