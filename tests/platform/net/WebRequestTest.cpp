/*
 * Checks WebRequest over real loopback connections. Service supplies well-formed replies, while
 * RawHttpServer supplies silence, endless bodies and oversized ones. Most tests start a request,
 * pump the event loop until IsDone and then read the outcome, which separates a complete reply
 * with an error status from a transport failure, where no usable reply came. The last tests cover
 * ownership, where dropping the last pointer ends the connection, and a frame task that awaits a
 * request while the engine keeps stepping.
 */
#include "platform/net/WebRequest.h"

#include "RawHttpServer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <ostream>

#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

using namespace Platform;
using TestSupport::PumpUntil;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A real HTTP server on loopback with the routes the cases below ask for.
class Service
{
public:
    Service()
    {
        server.route("/hello", [] {
            QHttpServerResponse response("text/plain; charset=utf-8", QByteArray("你好，江湖"));
            response.addHeader("X-Server-Note", "first");
            return response;
        });
        server.route("/echo", QHttpServerRequest::Method::Post, [](const QHttpServerRequest &r) {
            QJsonObject answer{{"contentType", QString::fromUtf8(r.value("Content-Type"))},
                               {"body", QString::fromUtf8(r.body())}};
            // QJsonObject keeps its keys sorted, so "body" is written before "contentType"
            // although it is inserted second. The expected text of the echo case relies on that
            // order.
            return QHttpServerResponse(answer);
        });
        server.route("/missing", [] {
            return QHttpServerResponse("text/plain",
                                       QByteArray("no such page"),
                                       QHttpServerResponse::StatusCode::NotFound);
        });
        server.route("/broken", [] {
            return QHttpServerResponse("application/json",
                                       QByteArray(R"({"code":500})"),
                                       QHttpServerResponse::StatusCode::InternalServerError);
        });
        // Port 0 lets the system pick a free port, and the result goes into each Url. A result of
        // 0 means that listening failed, which the reply cases check first.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString Url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
    }

    QHttpServer server;
    int port = 0;
};

struct ReplyCase
{
    const char *name;
    const char *path;
    const char *body; // nullptr: GET
    int status;
    bool success;
    QString text;
};

// GoogleTest finds this by its name and signature and prints the case's name on failure instead of
// the struct's raw bytes.
void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class WebRequestReplies : public ::testing::TestWithParam<ReplyCase>
{
};

// Gives false when the time runs out first, so callers wrap it in ASSERT_TRUE before they read the
// outcome.
bool Finish(const std::shared_ptr<WebRequest> &request, int ms = 10000)
{
    return PumpUntil([&] { return request->IsDone(); }, ms);
}

} // namespace

TEST_P(WebRequestReplies, ReportStatusTextAndOutcome)
{
    const ReplyCase &c = GetParam();
    Service service;
    ASSERT_NE(service.port, 0);
    // A null body selects GET. A case with a body is posted as JSON, and the echo route sends the
    // content type back to prove that it went out unchanged.
    const auto request = c.body ? WebRequest::Post(service.Url(c.path),
                                                   QString::fromUtf8(c.body),
                                                   "application/json; charset=utf-8")
                                : WebRequest::Get(service.Url(c.path));
    // The event loop has not run since the request was made, so no reply can have been handled
    // yet.
    EXPECT_FALSE(request->IsDone());
    ASSERT_TRUE(Finish(request));
    EXPECT_EQ(request->StatusCode(), c.status);
    EXPECT_EQ(request->IsSuccess(), c.success);
    EXPECT_FALSE(request->IsTransportFailure()) << "a complete reply with an error status";
    // An HTTP error status such as 404 gives an error text too, although the transport worked and
    // the body is still readable through Text().
    EXPECT_EQ(request->ErrorText().isEmpty(), c.success);
    EXPECT_EQ(request->Text(), c.text);
}

// The last argument turns each case's name into part of the test's name, so these names must be
// unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Routes,
    WebRequestReplies,
    ::testing::Values(
        ReplyCase{"Get", "/hello", nullptr, 200, true, QStringLiteral("你好，江湖")},
        ReplyCase{"PostEchoesBodyAndContentType",
                  "/echo",
                  R"({"username":"张三"})",
                  200,
                  true,
                  QStringLiteral(R"({"body":"{\"username\":\"张三\"}",)"
                                 R"("contentType":"application/json; charset=utf-8"})")},
        ReplyCase{"NotFound", "/missing", nullptr, 404, false, QStringLiteral("no such page")},
        ReplyCase{"ServerError",
                  "/broken",
                  nullptr,
                  500,
                  false,
                  QStringLiteral(R"({"code":500})")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WebRequest, ReplyHeadersAreKeptAndFoundWithoutRegardToCase)
{
    Service service;
    const auto request = WebRequest::Get(service.Url("/hello"));
    ASSERT_TRUE(Finish(request));
    EXPECT_EQ(request->ReplyHeader("x-server-note"), "first");
    EXPECT_EQ(request->ReplyHeader("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(request->ReplyHeader("X-Absent"), "");
    // Lookup above ignores case, whereas here the listed name is compared exactly as the server
    // wrote it.
    bool listed = false;
    for (const auto &[name, value] : request->ReplyHeaders()) {
        listed = listed || (name == "X-Server-Note" && value == "first");
    }
    EXPECT_TRUE(listed);
}

TEST(WebRequest, AddressesThatCannotBeRequestedFailAtOnce)
{
    for (const char *url : {"", "not a url", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        const auto request = WebRequest::Get(QString::fromUtf8(url));
        // Nothing pumps the event loop here, so the failure must already be set when Get returns.
        EXPECT_TRUE(request->IsDone());
        EXPECT_TRUE(request->IsTransportFailure());
        EXPECT_FALSE(request->ErrorText().isEmpty());
    }
}

TEST(WebRequest, RefusedConnectionIsATransportFailure)
{
    // Kept alive for the whole test, so the port stays reserved while the request tries it.
    const TestSupport::RefusedPort refused;
    const quint16 port = refused.port();
    const auto request
        = WebRequest::Get(QStringLiteral("http://127.0.0.1:%1/api/servers/list").arg(port));
    ASSERT_TRUE(Finish(request));
    EXPECT_TRUE(request->IsTransportFailure());
    // No reply arrived, so there is no HTTP status to report and the code stays 0.
    EXPECT_EQ(request->StatusCode(), 0);
    EXPECT_FALSE(request->ErrorText().isEmpty());
}

// Servers that never finish: the deadline counts from the start, so trickling bytes do not
// keep the request alive.
TEST(WebRequest, SilentAndDrippingServersEndAtTheDeadline)
{
    struct Case
    {
        const char *name;
        RawHttpServer::Responder responder;
    };
    // A null responder still accepts the connection and reads the request, but answers nothing.
    const Case cases[] = {
        {"silent", nullptr},
        {"dripping",
         [](QTcpSocket *socket) {
             socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
             // The socket owns the timer, so the dripping ends at the latest when the server
             // destroys the socket.
             auto *drip = new QTimer(socket);
             QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("."); });
             // A byte every 20 ms gives about 15 within the 300 ms deadline. A limit that started
             // anew with each byte would never be reached.
             drip->start(20);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server(c.responder);
        WebRequest::Limits limits;
        limits.deadlineMs = 300;
        QElapsedTimer clock;
        clock.start();
        const auto request = WebRequest::Get(server.Url("/slow"), limits);
        ASSERT_TRUE(Finish(request, 5000));
        // 50 ms below the deadline leaves room for a timer that fires a little early, yet still
        // shows that the request did not fail at once.
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_TRUE(request->IsTransportFailure());
        EXPECT_FALSE(request->IsSuccess());
        EXPECT_FALSE(request->ErrorText().isEmpty());
        // A second connection would mean that the request had been tried again.
        EXPECT_EQ(server.Accepted(), 1);
        EXPECT_TRUE(PumpUntil([&] { return server.ClosedByClient() == 1; }))
            << "the connection is given up, not left open";
    }
}

TEST(WebRequest, DefaultDeadlineIsThirtySeconds)
{
    EXPECT_EQ(WebRequest::Limits{}.deadlineMs, 30000);
    EXPECT_EQ(WebRequest::Limits{}.maxReplyBytes, 16 * kMiB);
}

TEST(WebRequest, RepliesAboveSixteenMebibytesAreAbortedAsFailures)
{
    struct Case
    {
        const char *name;
        qint64 bodyBytes;
        bool announced; // Content-Length sent; otherwise the body ends with the connection
        bool success;
    };
    // One byte more than 16 MiB, 16777217, must fail, while exactly 16777216 must pass, so the
    // limit itself is allowed.
    const Case cases[] = {{"announced too large", 16 * kMiB + 1, true, false},
                          {"streamed too large", 16 * kMiB + 1, false, false},
                          {"exactly the limit", 16 * kMiB, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case is captured by value, so the responder keeps its own copy of the size and flag.
        RawHttpServer server([c](QTcpSocket *socket) {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
            head += c.announced ? "Content-Length: " + QByteArray::number(c.bodyBytes) + "\r\n"
                                : QByteArray("Connection: close\r\n");
            socket->write(head + "\r\n");
            socket->write(QByteArray(c.bodyBytes, 'x'));
            if (!c.announced) {
                // Without a Content-Length the end of the connection marks the end of the body.
                // disconnectFromHost sends what is queued before it closes, so the reply at the
                // limit arrives whole.
                socket->disconnectFromHost();
            }
        });
        const auto request = WebRequest::Get(server.Url("/big"));
        ASSERT_TRUE(Finish(request, 20000));
        EXPECT_EQ(request->IsSuccess(), c.success) << request->ErrorText().toStdString();
        EXPECT_EQ(request->IsTransportFailure(), !c.success);
        // Holds for the failed cases too: an aborted reply does not leave more than the limit in
        // memory.
        EXPECT_LE(request->Bytes().size(), 16 * kMiB);
    }
}

TEST(WebRequest, DroppingTheLastReferenceAbortsTheRequest)
{
    RawHttpServer server(nullptr);
    auto request = WebRequest::Get(server.Url("/never"));
    // Waits for the connection first, so that there is one to close when the pointer is dropped.
    ASSERT_TRUE(PumpUntil([&] { return server.Accepted() == 1; }));
    request.reset();
    EXPECT_TRUE(PumpUntil([&] { return server.ClosedByClient() == 1; }));
}

namespace {

// The request is taken by value, so the suspended coroutine shares its ownership and keeps it
// alive. The two output pointers must stay valid until the task has finished.
FrameTask AwaitReply(std::shared_ptr<WebRequest> request, int *frameOfResume, QString *text)
{
    co_await request;
    *frameOfResume = int(Engine::Current().frameCount());
    *text = request->Text();
}

} // namespace

TEST(WebRequest, FrameTaskAwaitsTheReplyWhileFramesGoOn)
{
    Service service;
    Engine engine;
    ScreenObject *host = ScreenObject::Create("Host");
    int resumedAt = -1;
    QString text;
    const auto request = WebRequest::Get(service.Url("/hello"));
    const TaskHandle task = host->StartTask(AwaitReply(request, &resumedAt, &text));
    // Starting the task runs no further than the await, so the marker is unchanged.
    EXPECT_EQ(resumedAt, -1);
    int frames = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // Each poll handles pending events and runs one frame, so the reply can arrive between
        // frames and the task can go on.
        TestSupport::PumpAndStep(engine);
        ++frames;
        return task.IsDone();
    }));
    EXPECT_GE(frames, 1);
    // The loop stops on the poll in which the task finishes, before another frame runs, so the
    // recorded frame number still equals the engine's.
    EXPECT_EQ(resumedAt, int(engine.frameCount()));
    EXPECT_EQ(text, QStringLiteral("你好，江湖"));
}
