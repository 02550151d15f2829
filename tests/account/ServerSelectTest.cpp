/*
 * Tests the server list screen against a scripted HTTP service and local TCP listeners: how the
 * fetched list becomes toggles, which server gets preselected and saved, and how the enter-game
 * button behaves while a connection is made, answered, refused or dropped. ServerList holds the
 * engine and HTTP service, and its Open waits until the list is fetched. Entering builds on it and
 * goes on to the log-in line, which GameEnd reads at the other end. List answers and stored
 * preferences have to be in place before the screen opens, because it fetches and chooses on its
 * own from then on.
 */
#include "account/ServerSelect.h"

#include "account/BusyButton.h"
#include "account/CreateCharacterUI.h"

#include "EntryScene.h"
#include "ScriptedHttpServer.h"
#include "net/SocketManager.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"
#include "support/TestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

using Platform::Engine;
using Platform::PreferenceStore;
using UI::Example::ServerSelect;

namespace {

// The text goes into the JSON unescaped, so a name with a quote or backslash would break the
// entry. A name must not hold a marker such as %3 either, since the arguments are filled in one
// after another and the port would land inside it.
QByteArray Server(int id, const char *name, int port, bool active, const char *openTime)
{
    return QStringLiteral(
               R"({"id":%1,"name":"%2","ip":"127.0.0.1","port":%3,"openTime":"%4","isActive":%5})")
        .arg(id)
        .arg(QString::fromUtf8(name))
        .arg(port)
        .arg(QString::fromLatin1(openTime))
        .arg(active ? "true" : "false")
        .toUtf8();
}

QByteArray List(const QList<QByteArray> &servers)
{
    QByteArray joined;
    for (const QByteArray &s : servers) {
        // The comma goes in front of the second and later entries only, so an empty list gives a
        // valid "data":[].
        joined += (joined.isEmpty() ? "" : ",") + s;
    }
    return R"({"code":200,"message":"ok","data":[)" + joined + "]}";
}

// Fixture with one active server in the list by default. A test that needs another list sets the
// same path again before opening the screen. Googletest builds a new fixture for each test, so
// answers and recorded requests do not carry over.
class ServerList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.Set(QStringLiteral("/api/servers/list"),
                   200,
                   List({Server(1, "扬州城", 4000, true, "2024-03-01T10:00:00")}));
    }

    // A scene with a game connection manager and the server list open, its list built.
    ServerSelect *Open(EntryScene &scene)
    {
        {
            // The connection manager and its line dispatch are set up before the screen opens, so
            // lines from the game server have somewhere to go by the time a test presses the
            // button.
            Engine::ConstructionScope construct;
            Platform::ScreenObject::Create("SocketManager")
                ->AddComponent<Manager::SocketManager>()
                ->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
        }
        ServerSelect *screen
            = scene.Open(engine, AccountTemplates::kServerSelect)->GetComponent<ServerSelect>();
        // An ASSERT cannot be used in a function that returns a value, so a missing screen is only
        // recorded here and comes back as null. Callers have to check the pointer before using it.
        EXPECT_TRUE(screen && WaitForTask(engine, screen->listTask()));
        return screen;
    }

    // A toggle without an "Active" child counts as unmarked, so a test expecting the marker fails
    // instead of crashing.
    static bool MarkerShown(Platform::Toggle *toggle)
    {
        Platform::ScreenObject *marker
            = toggle->gameObject()->FindInDescendants(QStringLiteral("Active"));
        return marker && marker->ActiveSelf();
    }

    Engine engine;
    ScriptedHttpServer server;
};

struct PreselectCase
{
    const char *name;
    int remembered;     // "LastSelectedServerId", -1 absent
    // Position i stands for id i + 1, so index 1 in "chosen" and id 2 in "savedId" mean the same
    // server.
    QList<bool> active; // servers with ids 1, 2, ...
    int chosen;         // index switched on, -1 none
    bool enterEnabled;
    int savedId; // "LastSelectedServerId" afterwards, -1 absent
};

// ServerList already derives from the googletest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class Preselection : public ServerList, public ::testing::WithParamInterface<PreselectCase>
{
};

TEST_P(Preselection, ChoosesSavesAndEnablesAsTheListSays)
{
    const PreselectCase &c = GetParam();
    QList<QByteArray> servers;
    for (int i = 0; i < c.active.size(); ++i) {
        // Entries differ only in id, port and active flag, so the choice can depend on nothing
        // else.
        servers << Server(i + 1, "服", 4000 + i, c.active[i], "2024-03-01T10:00:00");
    }
    server.Set(QStringLiteral("/api/servers/list"), 200, List(servers));
    EntryScene scene(server.Port());
    // -1 leaves the key unwritten, which is a different starting point from a stored id that
    // matches no server. The write has to come before Open, during which the screen makes its
    // choice.
    if (c.remembered >= 0) {
        PreferenceStore::SetInt(QStringLiteral("LastSelectedServerId"), c.remembered);
    }
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen);
    const auto toggles = screen->ServerToggles();
    ASSERT_EQ(int(toggles.size()), int(c.active.size()));
    for (int i = 0; i < int(toggles.size()); ++i) {
        // Going through the whole row also proves that no second toggle is on and no marker is
        // left on another server.
        EXPECT_EQ(toggles[size_t(i)]->isOn(), i == c.chosen) << i;
        EXPECT_EQ(MarkerShown(toggles[size_t(i)]), i == c.chosen) << i;
        // Whether a toggle can be tapped follows the active flag alone. In
        // RememberedInactiveStillPreselected the second toggle is on and yet cannot be tapped.
        EXPECT_EQ(toggles[size_t(i)]->interactable(), c.active[i]) << i;
    }
    EXPECT_EQ(screen->selectedServer.has_value(), c.chosen >= 0);
    if (c.chosen >= 0) {
        EXPECT_EQ(screen->selectedServer->id, c.chosen + 1);
    }
    EXPECT_EQ(screen->enterGameButton->interactable(), c.enterEnabled);
    // The fallback -1 makes "nothing saved" visible: OneActiveIsPreselectedWithoutSaving fails
    // here if the preselection writes id 1.
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("LastSelectedServerId"), -1), c.savedId);
    EXPECT_EQ(screen->serverCount, int(c.active.size()));
}

// A lone server is chosen only if active, and without saving. Among several, a remembered id found
// in the list wins even when inactive; otherwise the first active one is switched on and saved. In
// the last row the remembered 9 matches neither id 1 nor id 2, so index 0 is switched on and 1
// replaces the 9.
const PreselectCase kPreselectCases[] = {
    {"OneInactiveSelectsNothing", -1, {false}, -1, false, -1},
    {"OneActiveIsPreselectedWithoutSaving", -1, {true}, 0, true, -1},
    {"RememberedInactiveStillPreselected", 2, {true, false}, 1, true, 2},
    {"RememberedActiveAmongThree", 3, {true, true, true}, 2, true, 3},
    {"FirstInactiveSoSecondIsSwitchedOnAndSaved", -1, {false, true}, 1, true, 2},
    {"UnknownRememberedFallsToFirstActive", 9, {true, true}, 0, true, 1},
};

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Table,
                         Preselection,
                         ::testing::ValuesIn(kPreselectCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerList, CaptionShowsTheOpeningDateWithTwoDigitMonthAndDay)
{
    // Needs no open screen: the entry goes through the JSON parser and FromJson just as text.
    // Month 3 and day 1 are both single digits, so a caption without padding would show up.
    const ServerSelect::ServerInfo info = ServerSelect::ServerInfo::FromJson(
        QJsonDocument::fromJson(Server(5, "扬州城", 4000, true, "2024-03-01T10:00:00")).object());
    EXPECT_EQ(ServerSelect::ButtonCaption(info), QStringLiteral("扬州城\n2024年03月01日开服"));
    EXPECT_EQ(info.port, 4000);
    EXPECT_TRUE(info.isActive);
}

TEST_F(ServerList, TappingAServerSavesItAndMovesTheMarker)
{
    server.Set(QStringLiteral("/api/servers/list"),
               200,
               List({Server(1, "扬州城", 4001, true, "2024-03-01T10:00:00"),
                     Server(2, "洛阳城", 4002, true, "2025-01-01T10:00:00")}));
    EntryScene scene(server.Port());
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen);
    auto toggles = screen->ServerToggles();
    ASSERT_EQ(toggles.size(), 2u);
    // With nothing remembered, the first server starts out selected. Switching the second on
    // therefore has to turn the first off as well, which the next checks look at.
    toggles[1]->SetIsOn(true);
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_FALSE(MarkerShown(toggles[0]));
    EXPECT_TRUE(MarkerShown(toggles[1]));
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("LastSelectedServerId")), 2);
    // Name, address and port are saved along with the id. The two entries differ in name and port,
    // so leftovers from the preselected first server would be noticed.
    EXPECT_EQ(PreferenceStore::GetString(QStringLiteral("SelectedServerName")),
              QStringLiteral("洛阳城"));
    EXPECT_EQ(PreferenceStore::GetString(QStringLiteral("SelectedServerIP")),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("SelectedServerPort")), 4002);
}

TEST_F(ServerList, FailedFetchesShowTheirToast)
{
    // The two ways a fetch can fail: the HTTP status itself is an error, or HTTP says 200 while
    // the "code" inside the JSON does not. Each has its own toast.
    const struct
    {
        int status;
        const char *body;
        const char *toast;
    } cases[] = {{500, "{}", "网络连接失败，请检查网络设置"},
                 {200, R"({"code":401,"message":"no"})", "获取服务器列表失败"}};
    for (const auto &c : cases) {
        // Each round has its own engine and scene, so the first round's toast cannot appear in the
        // second. That is also why Open, which is tied to the fixture's engine, is not used here.
        Engine local;
        server.Set(QStringLiteral("/api/servers/list"), c.status, c.body);
        EntryScene scene(server.Port());
        {
            Engine::ConstructionScope construct;
            Platform::ScreenObject::Create("SocketManager")
                ->AddComponent<Manager::SocketManager>()
                ->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
        }
        auto *screen
            = scene.Open(local, AccountTemplates::kServerSelect)->GetComponent<ServerSelect>();
        ASSERT_TRUE(WaitForTask(local, screen->listTask()));
        // Compares the whole list: exactly one toast, with no second message beside it.
        EXPECT_EQ(scene.Toasts(), QStringList{QString::fromUtf8(c.toast)});
        EXPECT_TRUE(screen->ServerToggles().empty());
    }
}

TEST_F(ServerList, EnteringUnverifiedOpensVerificationAndDoesNotConnect)
{
    EntryScene scene(server.Port());
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen && screen->selectedServer);
    // "IsVerified" is not set in this test, and the default list has already preselected its one
    // active server, so only the missing verification can hold the entry back.
    screen->enterGameButton->Press();
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("请先完成实名认证")));
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kVerify));
    // Read straight after the press with no frame stepped in between: a connection attempt under
    // way would leave the task unfinished.
    EXPECT_TRUE(screen->connectTask().IsDone());
    EXPECT_FALSE(screen->isConnectingOrConnected);
}

TEST_F(ServerList, RefusedConnectionReenablesTheButton)
{
    const TestSupport::RefusedPort refused;
    const quint16 closedPort = refused.port();
    server.Set(QStringLiteral("/api/servers/list"),
               200,
               List({Server(1, "扬州城", closedPort, true, "2024-03-01T10:00:00")}));
    EntryScene scene(server.Port());
    PreferenceStore::SetInt(QStringLiteral("IsVerified"), 1);
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen && screen->selectedServer);
    // Has to be read before the press, which greys the image; the end of the test compares with
    // it.
    const QColor original = screen->originalButtonColor;
    screen->enterGameButton->Press();
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("正在进入扬州城...")));
    // No frame has run since the press, so the button must be locked and greyed within the press
    // itself. Otherwise a quick second press could start another connection.
    EXPECT_FALSE(screen->enterGameButton->interactable());
    EXPECT_EQ(screen->enterGameButtonImage->color(), QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f));
    ASSERT_TRUE(WaitForTask(engine, screen->connectTask()));
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("连接服务器失败，请尝试选择其他服务器")));
    EXPECT_TRUE(screen->enterGameButton->interactable());
    EXPECT_EQ(screen->enterGameButtonImage->color(), original);
    EXPECT_FALSE(screen->isConnectingOrConnected);
    // Giving the button back must not attach its handler again: with two listeners, one press
    // would enter twice.
    EXPECT_EQ(screen->enterGameButton->onClick.ListenerCount(), 1);
}

TEST_F(ServerList, ConnectedEntrySendsTheLoginLineEndedByOneLineFeed)
{
    QTcpServer game;
    // No port is given, so the system picks a free one, and the list entry then carries it to the
    // screen.
    ASSERT_TRUE(game.listen(QHostAddress::LocalHost));
    server.Set(QStringLiteral("/api/servers/list"),
               200,
               List({Server(1, "扬州城", game.serverPort(), true, "2024-03-01T10:00:00")}));
    EntryScene scene(server.Port());
    PreferenceStore::SetInt(QStringLiteral("IsVerified"), 1);
    PreferenceStore::SetString(QStringLiteral("Username"), QStringLiteral("hero01"));
    Platform::CredentialStore::Write(QStringLiteral("Password"), QStringLiteral("pass9999"));
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen);
    screen->enterGameButton->Press();
    ASSERT_TRUE(WaitForTask(engine, screen->connectTask()));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return game.hasPendingConnections(); }));
    QTcpSocket *peer = game.nextPendingConnection();
    QByteArray received;
    // TCP may deliver the line in pieces, so the bytes are added up until the line feed is there.
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
        received += peer->readAll();
        return received.endsWith('\n');
    }));
    // Only the start is compared, because the fields behind it change from one log-in to the next.
    EXPECT_TRUE(received.startsWith(QStringLiteral("hero01║pass9999║20241108001║").toUtf8()));
    EXPECT_FALSE(received.endsWith("\r\n"));
    EXPECT_EQ(received.count('\n'), 1);
    EXPECT_FALSE(screen->enterGameButton->interactable()) << "stays grey until the answer";
    // The password has to travel in the line but must not turn up in the log.
    EXPECT_FALSE(scene.LoggedContaining(QStringLiteral("pass9999")));
}

// The game server end of an entry: accepts the client, reads its log-in lines, answers.
class GameEnd
{
public:
    GameEnd() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost)); }

    // Waits for the next connection and its log-in line (ended by LF); the line without it.
    QByteArray NextLogin()
    {
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }));
        // Replaces the peer of an earlier entry, so Send and ClosedByClient act on the latest
        // connection. The server owns the socket and deletes it along with itself.
        peer = server.nextPendingConnection();
        // The failed expectation above does not stop the function; without this return the read
        // below would go through a null pointer.
        if (!peer) {
            return {};
        }
        QByteArray received;
        EXPECT_TRUE(TestSupport::PumpUntil([&] {
            received += peer->readAll();
            return received.endsWith('\n');
        }));
        received.chop(1);
        return received;
    }
    // Needs a NextLogin that found a connection, since peer is null until then. Lines to the
    // client end in CR LF, while the client's own end in LF alone.
    void Send(const QByteArray &line)
    {
        peer->write(line + "\r\n");
        peer->flush();
    }
    // True once the client has closed its end.
    bool ClosedByClient()
    {
        return TestSupport::PumpUntil([&] {
            // The state is asked first because waitForDisconnected returns false for a socket that
            // is already closed. Otherwise it gives the socket up to 5 ms per turn to notice the
            // close.
            return peer->state() == QAbstractSocket::UnconnectedState
                   || peer->waitForDisconnected(5);
        });
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
};

// An entry that got as far as the log-in line, with the account stored.
class Entering : public ServerList
{
protected:
    // Runs an entry up to the point where the client waits for its answer. The list needs the port
    // of the listening game end, and verification and account must be stored before the press.
    // Returns null if the screen did not open.
    ServerSelect *Enter(EntryScene &scene)
    {
        server.Set(QStringLiteral("/api/servers/list"),
                   200,
                   List({Server(1, "扬州城", game.server.serverPort(), true, "2024-03-01T10:00:00")}));
        PreferenceStore::SetInt(QStringLiteral("IsVerified"), 1);
        PreferenceStore::SetString(QStringLiteral("Username"), QStringLiteral("hero01"));
        Platform::CredentialStore::Write(QStringLiteral("Password"), QStringLiteral("pass9999"));
        ServerSelect *screen = Open(scene);
        if (!screen) {
            return nullptr;
        }
        screen->enterGameButton->Press();
        EXPECT_TRUE(WaitForTask(engine, screen->connectTask()));
        firstLogin = game.NextLogin();
        // Being connected is not enough: the button stays locked until the server answers, which
        // the tests below build on.
        EXPECT_FALSE(screen->enterGameButton->interactable());
        return screen;
    }

    // Steps frames (letting Qt deliver) until the enter-game button can be pressed again.
    bool StepUntilEnabled(ServerSelect *screen, int frames = 120)
    {
        return TestSupport::StepUntil(
            engine,
            [&] { return screen->enterGameButton->interactable(); },
            frames,
            1);
    }

    GameEnd game;
    // Kept so that a test can compare it with the line of a second entry.
    QByteArray firstLogin;
};

struct DropCase
{
    const char *name;
    QList<QByteArray> lines; // what the server sends after the log-in line, then it closes
    const char *toast;
};

class ClosedAfterTheLoginLine : public Entering, public ::testing::WithParamInterface<DropCase>
{
};

// The server closes the connection instead of answering: the button comes back with the reason,
// and the next press is a fresh connection with a fresh log-in line.
TEST_P(ClosedAfterTheLoginLine, ReenablesTheButtonWithTheReasonAndEntersAfresh)
{
    EntryScene scene(server.Port());
    ServerSelect *screen = Enter(scene);
    ASSERT_TRUE(screen);
    // The silent case has no lines, so there the close is the first thing the client sees after
    // its log-in line.
    for (const QByteArray &line : GetParam().lines) {
        game.Send(line);
    }
    // disconnectFromHost closes only after pending bytes are written, so the lines above still
    // reach the client ahead of the close.
    game.peer->disconnectFromHost();
    ASSERT_TRUE(StepUntilEnabled(screen));
    EXPECT_TRUE(scene.Toasts().contains(QString::fromUtf8(GetParam().toast))) << scene.Toasts().join(u'|').toStdString();
    EXPECT_FALSE(screen->isConnectingOrConnected);
    EXPECT_EQ(screen->enterGameButtonImage->color(), screen->originalButtonColor);

    // The first peer is gone by now, so this press has to bring a new connection, which NextLogin
    // waits for and takes as the new peer.
    screen->enterGameButton->Press();
    ASSERT_TRUE(WaitForTask(engine, screen->connectTask()));
    const QByteArray again = game.NextLogin();
    // The three escaped bytes are the UTF-8 form of the ║ that separates the fields.
    EXPECT_TRUE(again.startsWith("hero01\xE2\x95\x91pass9999"));
    EXPECT_NE(again, firstLogin) << "a fresh time and check string, never the same line";
    EXPECT_FALSE(screen->enterGameButton->interactable());
}

// With no word from the server the toast gives a general reason. In the second row it repeats the
// server's last line after the same opening words, with the colour codes (ESC [ ... m) removed.
const DropCase kDropCases[] = {
    {"Silently", {}, "连接已断开：服务器断开了连接，或网络已中断"},
    {"WithAWordFromTheServer",
     {"\x1b[1;31m登录失败次数过多，连接已断开。\x1b[2;37;0m"},
     "连接已断开：登录失败次数过多，连接已断开。"},
};

INSTANTIATE_TEST_SUITE_P(Ways,
                         ClosedAfterTheLoginLine,
                         ::testing::ValuesIn(kDropCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A refusal (a notice instead of "登录成功") shows why, closes the connection and lets the
// player try again.
TEST_F(Entering, RefusedLogInShowsWhyAndEnablesTheButton)
{
    EntryScene scene(server.Port());
    ServerSelect *screen = Enter(scene);
    ASSERT_TRUE(screen);
    game.Send(R"({"code":"405","msg":"账号或密码错误"})");
    // The game end has not closed anything here, so the button must come back because of the
    // notice alone.
    ASSERT_TRUE(StepUntilEnabled(screen));
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("账号或密码错误")));
    EXPECT_TRUE(game.ClosedByClient());
    EXPECT_FALSE(Manager::SocketManager::Instance()->IsConnected());
    // These words open the toasts for a connection dropped by the server. Here the client closes
    // by itself, and the player should see only the reason for the refusal.
    EXPECT_FALSE(scene.Toasts().join(u'|').contains(QStringLiteral("连接已断开")))
        << "its own close is no news to the player";
}

// A button without a label gives an empty caption, which matches none of the texts expected below.
QString EnterCaption(ServerSelect *screen)
{
    Platform::RichTextLabel *label = BusyButton::CaptionOf(screen->enterGameButton.Get());
    return label ? label->text() : QString();
}

// From the press to the answer the enter-game button says it is connecting; the answer gives
// its caption back (under character creation, still grey).
TEST_F(Entering, ConnectingShowsUntilTheAnswer)
{
    EntryScene scene(server.Port());
    ServerSelect *screen = Enter(scene);
    ASSERT_TRUE(screen);
    const QString connecting = QString::fromUtf8(ServerSelect::CONNECTING_TEXT);
    EXPECT_EQ(EnterCaption(screen), connecting) << "connected, the answer still to come";
    game.Send(R"({"code":"200","msg":"建立角色"})");
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return scene.IsOpen(AccountTemplates::kCreateCharacter); },
        120,
        1));
    // Caption and lock are separate: the answer restores the text, but the button remains locked
    // while character creation is open.
    EXPECT_EQ(EnterCaption(screen), QStringLiteral("进 入 游 戏"));
    EXPECT_FALSE(screen->enterGameButton->interactable());
}

TEST_F(ServerList, ConnectingShowsUntilTheFailureToast)
{
    const TestSupport::RefusedPort refused;
    server.Set(QStringLiteral("/api/servers/list"),
               200,
               List({Server(1, "扬州城", refused.port(), true, "2024-03-01T10:00:00")}));
    EntryScene scene(server.Port());
    PreferenceStore::SetInt(QStringLiteral("IsVerified"), 1);
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen);
    // Taken before the press, so the last check proves that the button's own text returns,
    // whatever it is.
    const QString own = EnterCaption(screen);
    screen->enterGameButton->Press();
    EXPECT_EQ(EnterCaption(screen), QString::fromUtf8(ServerSelect::CONNECTING_TEXT));
    ASSERT_TRUE(WaitForTask(engine, screen->connectTask()));
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("连接服务器失败，请尝试选择其他服务器")));
    EXPECT_EQ(EnterCaption(screen), own);
}

// An answer that never comes: after its limit of frame time the screen gives up.
TEST_F(Entering, UnansweredLogInGivesUpAfterFifteenSecondsOfFrames)
{
    EntryScene scene(server.Port());
    ServerSelect *screen = Enter(scene);
    ASSERT_TRUE(screen);
    int frames = 0;
    // The bound of 1200 frames, 20 seconds at 60 a second, ends the loop if the button never comes
    // back; the upper check below then fails.
    while (!screen->enterGameButton->interactable() && frames < 1200) {
        TestSupport::PumpAndStep(engine);
        ++frames;
    }
    // Allows one second either side of fifteen: 840 to 960 frames. The lower bound catches a
    // screen that gives up too early, the upper one a limit that does not fire.
    EXPECT_GE(frames, 14 * 60);
    EXPECT_LE(frames, 16 * 60);
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("服务器没有回应，请稍后再试")));
    EXPECT_TRUE(game.ClosedByClient());
}

// "建立角色" is an answer: the button stays grey under character creation, whose way back leads
// to the log-in page with the connection closed.
TEST_F(Entering, CharacterCreationLeadsBackToTheLoginPage)
{
    EntryScene scene(server.Port());
    // The log-in page is opened first, so it lies under the server list as in a normal entry.
    scene.Open(engine, AccountTemplates::kLogin);
    ServerSelect *screen = Enter(scene);
    ASSERT_TRUE(screen);
    game.Send(R"({"code":"200","msg":"建立角色"})");
    ASSERT_TRUE(TestSupport::StepUntil(
        engine,
        [&] { return scene.IsOpen(AccountTemplates::kCreateCharacter); },
        120,
        1));
    // Runs 30 frames past the answer limit. If the limit were still counting after the answer, the
    // button would be enabled again by now.
    TestSupport::StepFrames(engine, int(ServerSelect::ANSWER_TIMEOUT_SECONDS * 60) + 30);
    EXPECT_FALSE(screen->enterGameButton->interactable()) << "answered: no time limit any more";
    Platform::ScreenObject *creation = nullptr;
    for (const auto &ref : scene.manager->activePopups) {
        // Entries in the popup list can be empty, so each is tested before its name is read. The
        // popup is recognised by carrying its template's name.
        if (ref && ref->Name() == QString::fromUtf8(AccountTemplates::kCreateCharacter)) {
            creation = ref.Get();
        }
    }
    ASSERT_TRUE(creation);
    auto *ui = creation->GetComponent<CreateCharacterUI>();
    ASSERT_TRUE(ui && ui->backButton);
    ui->backButton->Press();
    TestSupport::StepFrames(engine, 3);
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kLogin));
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kCreateCharacter));
    // The way back passes over the server list: it has to close together with character creation,
    // and the connection with them.
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kServerSelect));
    EXPECT_TRUE(game.ClosedByClient());
}

// The list's way back: the server list closes and the log-in page shows again, also when the
// verification had closed it on the way here.
TEST_F(ServerList, CloseButtonLeadsBackToTheLoginPage)
{
    // Both rounds must end alike, whether the log-in page only has to reappear or has to be opened
    // anew. Each gets its own engine and scene, so the first round's pages cannot help the second.
    for (const bool loginStillOpen : {true, false}) {
        SCOPED_TRACE(loginStillOpen ? "login under the list" : "login closed on the way");
        Engine local;
        EntryScene scene(server.Port());
        {
            Engine::ConstructionScope construct;
            // No dispatch is set, because this test never connects to a game server.
            Platform::ScreenObject::Create("SocketManager")->AddComponent<Manager::SocketManager>();
        }
        if (loginStillOpen) {
            scene.Open(local, AccountTemplates::kLogin);
        }
        auto *screen
            = scene.Open(local, AccountTemplates::kServerSelect)->GetComponent<ServerSelect>();
        ASSERT_TRUE(screen && screen->backButton);
        ASSERT_TRUE(WaitForTask(local, screen->listTask()));
        screen->backButton->Press();
        TestSupport::StepFrames(local, 3);
        EXPECT_TRUE(scene.IsOpen(AccountTemplates::kLogin));
        EXPECT_FALSE(scene.IsOpen(AccountTemplates::kServerSelect));
    }
}

// A list that could not be fetched (the service answers 503) offers a retry, which fetches it
// again and builds it.
TEST_F(ServerList, FailedListOffersARetryThatRecovers)
{
    // The body is no JSON either, so the screen has to cope with the failure without reading
    // anything from it.
    server.Set(QStringLiteral("/api/servers/list"), 503, "Service Unavailable");
    EntryScene scene(server.Port());
    ServerSelect *screen = Open(scene);
    ASSERT_TRUE(screen && screen->retryButton);
    EXPECT_TRUE(screen->retryButton->gameObject()->ActiveSelf());
    EXPECT_FALSE(scene.Toasts().isEmpty());
    EXPECT_TRUE(screen->ServerToggles().empty());
    // Saves a picture for viewing only when the variable names a directory; a normal run skips
    // this and none of the checks depend on it.
    if (const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR"); !dir.isEmpty()) {
        TestSupport::StepFrames(engine, 30); // the window has finished opening
        Platform::CanvasRenderer::RenderToImage().save(dir + QStringLiteral("/server-list-retry.png"));
    }

    // The good answer has to be in place before the press, which starts the second fetch.
    server.Set(QStringLiteral("/api/servers/list"),
               200,
               List({Server(1, "扬州城", 4000, true, "2024-03-01T10:00:00")}));
    screen->retryButton->Press();
    // Checked before the fetch has finished: the retry button hides on the press itself, so it
    // cannot be pressed twice for one attempt.
    EXPECT_FALSE(screen->retryButton->gameObject()->ActiveSelf());
    ASSERT_TRUE(WaitForTask(engine, screen->listTask()));
    EXPECT_EQ(screen->ServerToggles().size(), 1u);
    EXPECT_TRUE(screen->enterGameButton->interactable());
    EXPECT_FALSE(screen->retryButton->gameObject()->ActiveSelf());
    // One request from opening and one from the retry. A higher count would mean that the screen
    // also fetches again by itself.
    EXPECT_EQ(server.CountFor(QStringLiteral("/api/servers/list")), 2);
}

} // namespace
