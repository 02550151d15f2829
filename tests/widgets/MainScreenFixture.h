/*
 * Boots an engine, a loopback TCP server and a play scene for each test, and takes them down again
 * afterwards. Build registers the scenes and opens the connection, LoadHome runs the registered
 * builder that creates the play screen, and from then on a test acts with Tap and reads what went
 * over the wire with Received. That order matters: peer is null until Build has connected, and the
 * place pointers are null until the home scene is built. The log listener starts before the
 * engine, so counts in a test also include what was logged during start-up.
 */
#pragma once

#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "launcher/MainThreadDispatcher.h"
#include "logview/MainPlay.h"
#include "net/SocketManager.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/Screen.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "support/TestSupport.h"
#include "widgets/MainNavigationBar.h"
#include "widgets/MainStatusBar.h"
#include "widgets/MapNavigator.h"
#include "widgets/NPCManager.h"
#include "widgets/WidgetTemplates.h"

#include <gtest/gtest.h>
#include <memory>

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// The main screen's widgets from their real templates in a 1080 x 1920 play scene "HomeScene"
// (with the play-scene root and its containers, the popup registry and the dispatcher), a real
// connection to a loopback game server written for the tests, and the engine log.
class MainScreenFixture : public ::testing::Test
{
protected:
    enum class Widgets
    {
        All,
        // The places are still created, so a test can instantiate a template into one of them.
        None // a test instantiates what it needs
    };

    void SetUp() override { Build(Widgets::All); }

    void Build(Widgets widgets)
    {
        // Screen state and preferences are reached through static calls and outlive a test, so
        // they are reset here as well as in TearDown. A stored player setting would change which
        // entries the people list accepts.
        Platform::Screen::Reset();
        Platform::PreferenceStore::DeleteKey(QLatin1String(NPCManager::SHOW_PLAYER_KEY));
        Platform::Log::SetStderrEnabled(false);
        // Added before the engine is created so that start-up messages are recorded too. The
        // lambda captures this, so the handle is kept for TearDown to remove the listener before
        // the fixture dies.
        _logHandle = Platform::Log::AddListener([this](const Platform::LogEntry &e) {
            log << e.message;
            levels << e.level;
        });
        engine = std::make_unique<Platform::Engine>();
        // Both sets must be registered before anything is instantiated by key: the popup manager a
        // few lines down, and the widgets when HomeScene is built.
        PopupTemplates::RegisterAll();
        WidgetTemplates::RegisterAll();
        // With no port given, listen picks a free one, which Connect reads back through
        // serverPort(). The isListening test comes first because listen fails on a server that is
        // already listening.
        ASSERT_TRUE(server.isListening() || server.listen(QHostAddress::LocalHost));
        {
            Platform::Engine::ConstructionScope scope;
            auto *launcher
                = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
            config = std::make_shared<GameConfig>();
            config->_isDebugMode = true;
            launcher->_gameConfig = config;
            // The launcher and the three objects created after it must survive scene changes:
            // LoadHome loads a scene after this point, and the tests go on using the socket and
            // the popup manager.
            launcher->gameObject()->DontDestroyOnLoad();
            Platform::ScreenObject *dispatcher
                = Platform::ScreenObject::Create("MainThreadDispatcher");
            dispatcher->AddComponent<MainThreadDispatcher>();
            dispatcher->DontDestroyOnLoad();
            socket = Platform::ScreenObject::Create("SocketManager")
                         ->AddComponent<Manager::SocketManager>();

            // Set before Connect, so the dispatcher is in place before the first line can arrive.
            socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
            socket->gameObject()->DontDestroyOnLoad();
            Platform::Templates::Instantiate(PopupTemplates::kPopupManager)->DontDestroyOnLoad();
        }
        Platform::EventSystem::Ensure();
        // The builder runs when the scene is loaded, not here. It therefore keeps widgets by
        // value, since Build has returned by then.
        engine->RegisterScene(QStringLiteral("HomeScene"), [this, widgets] {
            Platform::Engine::ConstructionScope scope;
            BuildPlayScreen(widgets);
        });
        // A scene with a single bare object, which gives tests somewhere to go when the play
        // screen has to disappear.
        engine->RegisterScene(QStringLiteral("LoginScene"),
                              [] { Platform::ScreenObject::Create(QStringLiteral("LoginRoot")); });
        Connect();
    }

    void TearDown() override
    {
        // The engine goes first, while the listener is still registered, so messages logged during
        // its destruction still find log and levels alive.
        engine.reset();
        Platform::Log::RemoveListener(_logHandle);
        Platform::Log::SetStderrEnabled(true);
        Platform::PreferenceStore::DeleteKey(QLatin1String(NPCManager::SHOW_PLAYER_KEY));
        Platform::Screen::Reset();
    }

    void LoadHome()
    {
        engine->LoadScene(QStringLiteral("HomeScene"));
        Step();
        ASSERT_EQ(engine->ActiveSceneName(), QStringLiteral("HomeScene"));
        // The play-scene root sends "look" one frame after it is created.
        Step(2);
        // Called for its side effect: it waits and drains the socket into the buffer, which is
        // then cleared. Without this the start-up "look" would show up in the first Received of a
        // test.
        Received();
        received.clear();
    }

    // A place of the phone screen, hanging from the top or standing on the bottom.
    Platform::ScreenObject *Place(const QString &name,
                                  QPointF anchorMin,
                                  QPointF anchorMax,
                                  QPointF offsetMin,
                                  QPointF offsetMax)
    {
        // Offsets are measured from the anchors, with y growing upwards. StatusBar, from {14,
        // -150} to {-14, 0} on the top edge, is 150 high and 28 narrower than the root; Exits
        // starts at -158, which leaves a gap of 8 below it.
        return Platform::Build::AddRect(playRoot,
                                        name,
                                        {.anchorMin = anchorMin,
                                         .anchorMax = anchorMax,
                                         .offsetMin = offsetMin,
                                         .offsetMax = offsetMax});
    }

    void BuildPlayScreen(Widgets widgets)
    {
        Platform::ScreenObject *canvasObject = Platform::ScreenObject::Create("Canvas");
        canvasObject->AddComponent<Platform::Canvas>();
        canvasObject->AddComponent<Platform::CanvasScaler>();
        playRoot = Platform::Build::AddRect(canvasObject, "MainPlay");
        statusPlace = Place("StatusBar", {0, 1}, {1, 1}, {14, -150}, {-14, 0});
        exitsPlace = Place("Exits", {0, 1}, {1, 1}, {14, -532}, {-14, -158});
        peoplePlace = Place("People", {1, 0}, {1, 1}, {-314, 502}, {-14, -540});
        tabPlace = Place("TabBar", {0, 0}, {1, 0}, {0, 0}, {0, 180});
        cover = Platform::Build::AddRect(playRoot, "CoverPlan");
        auto *play = playRoot->AddComponent<MainPlay>();
        // One container serves as all three plans, so a popup's parent can be compared with cover.
        play->coverPlan = cover->Ref();
        play->mainPlan = cover->Ref();
        play->topPlan = cover->Ref();
        if (widgets == Widgets::All) {
            InstantiateWidgets();
        }
    }

    void InstantiateWidgets()
    {
        Platform::Templates::Instantiate(WidgetTemplates::kMainStatusBar, statusPlace);
        Platform::Templates::Instantiate(WidgetTemplates::kMapNavigator, exitsPlace);
        Platform::Templates::Instantiate(WidgetTemplates::kNPCManager, peoplePlace);
        Platform::Templates::Instantiate(WidgetTemplates::kMainNavigationBar, tabPlace);
    }

    void Connect()
    {
        bool done = false;
        bool ok = false;
        Platform::ScreenObject *caller = Platform::ScreenObject::Create("Caller");
        caller->DontDestroyOnLoad();
        (void)caller->StartTask(
            socket->ConnectToServerCoroutine("127.0.0.1", server.serverPort(), [&](bool connected) {
                // The callback writes to locals of Connect, so the wait below must see done before
                // this function returns. done tells that the attempt ended, ok how it ended.
                done = true;
                ok = connected;
            }));
        ASSERT_TRUE(TestSupport::StepUntil(
            *engine,
            [&] { return done; },
            600,
            1));
        ASSERT_TRUE(ok);
        // The client can report success before the server side has seen the connection, so events
        // are pumped until it is pending. The socket returned next belongs to the server and is
        // not deleted here.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
    }

    void Step(int frames = 1) { TestSupport::StepFrames(*engine, frames); }

    // Every command line the server has received since the last clear, without line ends.
    QStringList Received(int ms = 100)
    {
        // The condition is never true, so this waits the full time. That is what lets an empty
        // result mean that nothing was sent within ms.
        TestSupport::PumpUntil([] { return false; }, ms);
        // The buffer grows from call to call; a test that compares several times clears received
        // in between.
        received += peer->readAll();
        // "look\r\n" splits into "look" and "", and dropping the last piece leaves one line. An
        // empty buffer splits into a single "" and gives an empty list; an unfinished line is left
        // out but stays in the buffer.
        QStringList lines = QString::fromUtf8(received).split(QStringLiteral("\r\n"));
        lines.removeLast(); // what follows the last line end
        return lines;
    }

    // A tap through the event system at the centre of the object's rectangle on screen.
    void Tap(Platform::ScreenObject *object)
    {
        ASSERT_NE(object, nullptr);
        // Brings the layout up to date first, because the tap goes to a position computed from the
        // object's rectangle.
        Platform::Canvas::ForceUpdateCanvases();
        Platform::EventSystem::current()->Tap(Platform::RectUtility::ScreenRect(object).center());
        Step();
    }

    // Matches whole messages exactly, whereas Logged accepts a part of one.
    [[nodiscard]] int Count(const QString &line) const { return int(log.count(line)); }
    [[nodiscard]] bool Logged(const QString &part) const
    {
        for (const QString &l : log) {
            if (l.contains(part)) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<Platform::Engine> engine;
    // Shared with the launcher, so a change made here by a test is seen there.
    std::shared_ptr<GameConfig> config;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    Manager::SocketManager *socket = nullptr;
    QByteArray received;
    Platform::ScreenObject *playRoot = nullptr;
    Platform::ScreenObject *statusPlace = nullptr;
    Platform::ScreenObject *exitsPlace = nullptr;
    Platform::ScreenObject *peoplePlace = nullptr;
    Platform::ScreenObject *tabPlace = nullptr;
    Platform::ScreenObject *cover = nullptr;
    QStringList log;
    // Runs parallel to log: entry i is the level of message i.
    QList<Platform::LogLevel> levels;

private:
    int _logHandle = 0;
};
