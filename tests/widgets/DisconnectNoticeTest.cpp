#include "account/GameLoginLine.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"
#include "net/handlers/Handler0.h"
#include "platform/device/RandomSource.h"
#include "platform/storage/CredentialStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/Toast.h"
#include "widgets/DisconnectNotice.h"
#include "widgets/MainScreenFixture.h"

#include <cmath>
#include <sys/socket.h>

namespace {

using Manager::SocketManager;
using State = DisconnectNotice::State;

// The play scene with the notice from its template, an account stored for the log-in line, and
// the test's game server: the first connection is the one the play began on.
class DisconnectNoticeTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        Platform::RandomSource::SetSeed(7);
        Platform::PreferenceStore::SetString(QStringLiteral("Username"), QStringLiteral("hero01"));
        // The test session's one keyring serves every test running beside this one: slow at times.
        Platform::CredentialStore::SetWaitLimitMs(5000);
        Platform::CredentialStore::Write(QStringLiteral("Password"), QStringLiteral("pass9999"));
        MainScreenFixture::SetUp();
        DisconnectNotice::RegisterTemplate();
        LogManager::RegisterTemplates();
        LoadHome();
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, playRoot);
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, playRoot);
        Platform::ScreenObject *host
            = Platform::Templates::Instantiate(DisconnectNotice::TEMPLATE_NAME, playRoot);
        notice = host->GetComponent<DisconnectNotice>();
        ASSERT_NE(notice, nullptr);
        notice->logIn = [] { return GameLoginLine::Send(GameLoginLine::Path::ServerSelect); };
        notice->loginScene = QStringLiteral("LoginScene");
        Step();
        ASSERT_FALSE(Shown());
    }

    void TearDown() override
    {
        Platform::CredentialStore::Delete(QStringLiteral("Password"));
        Platform::PreferenceStore::DeleteKey(QStringLiteral("Username"));
        MainScreenFixture::TearDown();
    }

    [[nodiscard]] bool Shown() const { return notice->panel && notice->panel->ActiveInHierarchy(); }
    [[nodiscard]] QString Status() const { return notice->statusText->text(); }

    // The play's connection ends from the server's side.
    void Drop()
    {
        // The close only starts here, so the engine is stepped until the client has seen it. The
        // notice may not have reacted yet when this returns, which is why tests step once more
        // before looking at it.
        peer->disconnectFromHost();
        ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] { return !socket->IsConnected(); }));
    }

    // Steps (delivering Qt's events) until the client connects again; the new connection's
    // log-in line, without its LF.
    QByteArray NextLogin(int frames = 200)
    {
        // The limit is in frames: 70 of them cover a wait of 1 s (60 frames) with ten to spare.
        if (!TestSupport::StepUntil(
                *engine,
                [&] { return server.hasPendingConnections(); },
                frames,
                1)) {
            ADD_FAILURE() << "no new connection";
            return {};
        }
        // From here on Answer and Drop act on the new connection. Commands recorded from the old
        // one are dropped with it.
        peer = server.nextPendingConnection();
        received.clear();
        QByteArray line;
        EXPECT_TRUE(TestSupport::PumpUntil([&] {
            // TCP may deliver the line in pieces, so they are joined until an LF comes last. This
            // relies on the client sending nothing after its log-in line until it is answered.
            line += peer->readAll();
            return line.endsWith('\n');
        }));
        line.chop(1);
        return line;
    }

    void Answer(const QByteArray &line)
    {
        // This returns once the bytes have left the server's socket; the client handles them only
        // in later steps.
        peer->write(line + "\r\n");
        ASSERT_TRUE(peer->waitForBytesWritten(2000));
    }

    QStringList Toasts() const
    {
        QStringList out;
        // Toasts may hang under any root and may be inactive, so both are searched. Those already
        // marked for destruction are left out, as they would spoil the count.
        for (Platform::ScreenObject *root : engine->Roots()) {
            std::vector<Toast *> toasts;
            root->GetComponentsInChildren<Toast>(toasts, Platform::IncludeInactive::Yes);
            for (Toast *toast : toasts) {
                if (!toast->gameObject()->IsPendingDestroy() && toast->messageText) {
                    out << toast->messageText->text();
                }
            }
        }
        return out;
    }

    // Points into the play scene and is not owned; it must not be used once another scene is
    // loaded.
    DisconnectNotice *notice = nullptr;
};

// Killed mid-play: the notice is there at once with the reason; commands bring one toast; the
// automatic attempt logs in with a fresh line and play goes on in the same log.
TEST_F(DisconnectNoticeTest, DropShowsTheNoticeAndTheAutomaticAttemptResumesPlay)
{
    Answer("入城之前");
    Step(3);
    LogTypeManager *channels = LogTypeManager::Instance();
    ASSERT_NE(channels, nullptr);
    // Kept to compare after the reconnect: the same object means that the scene was not built
    // anew.
    Platform::ScreenObject *logRoot = channels->gameObject();
    const std::size_t before = channels->normalLogs.size();
    ASSERT_EQ(before, 1u);

    Drop();
    Step();
    EXPECT_TRUE(Shown()) << "at once";
    EXPECT_EQ(notice->reasonText->text(), QStringLiteral("原因：服务器断开了连接，或网络已中断"));
    EXPECT_EQ(notice->state(), State::Waiting);
    EXPECT_EQ(Status(), QStringLiteral("1 秒后自动重新连接…"));

    for (const char *command : {"west", "west", "north"}) {
        EXPECT_FALSE(SocketManager::SendCommand(QString::fromLatin1(command)));
    }
    EXPECT_EQ(Toasts(), QStringList{QStringLiteral("连接已断开，指令没有发出")})
        << "one toast for a burst of taps";

    const QByteArray login = NextLogin(70); // within the first wait of at most 1 s
    // The escape \x91 ends at "p" because that is no hexadecimal digit. A test password beginning
    // with a digit or a to f would be swallowed by the escape, and the literal would have to be
    // split.
    EXPECT_TRUE(login.startsWith("hero01\xE2\x95\x91pass9999")) << login.toStdString();
    EXPECT_EQ(notice->state(), State::LoggingIn);
    Answer(R"({"code":"200","msg":"登录成功"})");
    ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] { return !Shown(); }, 60, 1));
    EXPECT_EQ(notice->state(), State::Hidden);
    EXPECT_EQ(notice->attempts(), 1);
    EXPECT_TRUE(socket->IsConnected());
    EXPECT_TRUE(Received().isEmpty()) << "the taps while disconnected were not kept";

    EXPECT_TRUE(SocketManager::SendCommand(QStringLiteral("north")));
    EXPECT_EQ(Received(), QStringList{"north"}) << "a command after the reconnect reaches it";
    Answer("出了城门");
    Step(2);
    EXPECT_EQ(LogTypeManager::Instance()->gameObject(), logRoot) << "the same log goes on";
    // One line from before the drop and one after make 2, so the log-in answer itself must not
    // land in this list.
    EXPECT_EQ(LogTypeManager::Instance()->normalLogs.size(), before + 1);
}

// A log-in the server refuses ends the retries and says why; nothing more is tried.
TEST_F(DisconnectNoticeTest, RefusedLogInStopsTheRetriesAndSaysWhy)
{
    Drop();
    NextLogin(70);
    Answer(R"({"code":"405","msg":"账号或密码错误"})");
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return notice->state() == State::Stopped; },
        60,
        1));
    EXPECT_EQ(Status(), QStringLiteral("服务器拒绝登录：账号或密码错误"));
    EXPECT_TRUE(Shown());
    // The state is asked first because waitForDisconnected returns false on a socket that is
    // already closed.
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
        return peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(5);
    })) << "the refused connection is closed";
    // 2400 frames are 40 s, longer than the longest wait of 30 s, so a retry still scheduled would
    // show up here.
    TestSupport::StepFrames(*engine, 60 * 40);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(notice->attempts(), 1);
}

// The player's retries wait 1, 2, 4, 8, 16, 30, 30 s of frame time (shortened by the jitter),
// count down in view, and never overlap: one connection per attempt, the button resting while
// an attempt runs. The server closes every new connection at once.
TEST_F(DisconnectNoticeTest, RetriesBackOffInFrameTimeUpToThirtySeconds)
{
    int accepted = 0;
    int overlapping = 0;
    // Runs on each check while stepping. Finding two connections in one call means that two
    // attempts were under way together, which counts as one overlap.
    const auto acceptAndClose = [&] {
        int pending = 0;
        while (QTcpSocket *s = server.nextPendingConnection()) {
            ++pending;
            ++accepted;
            s->abort();
        }
        overlapping += pending > 1 ? 1 : 0;
    };
    Drop();
    // The automatic attempt fails; the player is asked.
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] {
            acceptAndClose();
            return notice->state() == State::Stopped;
        },
        600,
        1));
    EXPECT_TRUE(Status().endsWith(QStringLiteral("请点「重新连接」再试"))) << Status().toStdString();
    EXPECT_EQ(notice->attempts(), 1);

    Tap(notice->reconnectButton->gameObject());
    EXPECT_EQ(notice->attempts(), 2) << "the player's first attempt is made at once";
    EXPECT_FALSE(notice->reconnectButton->interactable()) << "one attempt at a time";
    notice->Reconnect(); // ignored while the attempt runs
    EXPECT_EQ(notice->attempts(), 2);

    // The doubling would give 32 after 16, so the cap makes it 30, and the second 30 shows that it
    // stays there. The first wait is 1 s again although the automatic attempt failed too: that
    // failure does not lengthen the player's waits.
    const double bases[] = {1, 2, 4, 8, 16, 30, 30};
    std::uint64_t lastStart = engine->frameCount();
    int attempts = notice->attempts();
    bool countedDown = false;
    for (double base : bases) {
        SCOPED_TRACE(base);
        // Zero means that the wait has not been seen yet; the first frame in Waiting sets it.
        std::uint64_t waitStart = 0;
        ASSERT_TRUE(TestSupport::StepUntil(
            *engine,
            [&] {
                acceptAndClose();
                if (notice->state() == State::Waiting && waitStart == 0) {
                    waitStart = engine->frameCount();
                }
                countedDown = countedDown || Status().endsWith(QStringLiteral(" 秒后再试…"));
                return notice->attempts() > attempts;
            },
            int(base * 60) + 200,
            0));
        // Frames become seconds, with 0.05 s (three frames) of tolerance. At a base of 8 and a
        // jitter of a quarter, 5.95 to 8.05 s pass.
        const double waited = double(engine->frameCount() - waitStart) / 60;
        EXPECT_GE(waited, base * (1 - DisconnectNotice::JITTER) - 0.05);
        EXPECT_LE(waited, base + 0.05);
        // Measured from attempt to attempt, so the failed attempt and its wait together may exceed
        // the full base by less than half a second.
        EXPECT_LT(engine->frameCount() - lastStart, std::uint64_t(base * 60) + 30);
        lastStart = engine->frameCount();
        attempts = notice->attempts();
    }
    EXPECT_TRUE(countedDown);
    // The last attempt has only just begun; without these frames its connection might not be
    // counted and accepted would be one short.
    TestSupport::StepFrames(*engine, 5);
    acceptAndClose();
    EXPECT_EQ(overlapping, 0);
    EXPECT_EQ(accepted, notice->attempts());
}

// The cap comes before the jitter: six failures give 32, cut to 30, then shortened by up to a
// quarter. One failure with 0.5 gives 1 * (1 - 0.125) = 0.875. Zero failures count as one, and a
// random value of 1.5 is held to 1, so 4 s become 3.
TEST(DisconnectNoticeBackoff, DoublesFromOneSecondUpToThirtyShortenedByTheJitter)
{
    const struct
    {
        int failures;
        double random01;
        double seconds;
    } cases[] = {{1, 0, 1},    {2, 0, 2},    {3, 0, 4},     {4, 0, 8},      {5, 0, 16},
                 {6, 0, 30},   {40, 0, 30},  {1, 0.5, 0.875}, {6, 0.999, 30 * (1 - 0.25 * 0.999)},
                 {0, 0, 1},    {3, 1.5, 3}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(DisconnectNotice::BackoffSeconds(c.failures, c.random01), c.seconds)
            << c.failures << " " << c.random01;
    }
}

// "返回登录" closes the connection and loads the log-in scene; nothing reconnects afterwards.
TEST_F(DisconnectNoticeTest, BackToLoginClosesAndLoadsTheLoginScene)
{
    Drop();
    Step();
    ASSERT_TRUE(Shown());
    Tap(notice->backToLoginButton->gameObject());
    Step(2);
    EXPECT_EQ(engine->ActiveSceneName(), QStringLiteral("LoginScene"));
    EXPECT_FALSE(socket->IsConnected());
    // 120 frames are 2 s, past the first wait of at most 1 s, so an automatic attempt that had
    // survived would have connected by now.
    TestSupport::StepFrames(*engine, 120);
    EXPECT_FALSE(server.hasPendingConnections()) << "the automatic attempt died with the scene";
}

} // namespace
