#pragma once

#include "app/HomeScene.h"
#include "app/TemplateCatalogue.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// The real play screen "HomeScene" with the application's whole template catalogue, fed by a
// loopback game server written for the tests through the real connection, handler registry and
// event system. Screens are judged by the rectangles of their controls against the screen's
// safe area, and taps and drags go through the event system as a finger's would.
class PlayScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override { Start(QRectF()); }

    // `safeArea` in screen pixels, y up; empty: the whole 1080 x 1920 screen.
    void Start(const QRectF &safeArea)
    {
        Platform::Screen::Reset();
        Platform::Screen::SetSafeArea(safeArea);
        Platform::PreferenceStore::DeleteKey(QStringLiteral("Show_Player_Toggle"));
        // A returning player: the first-run guide, read before, leaves the screen to the test.
        Platform::PreferenceStore::SetInt(QStringLiteral("HasOpenedBefore"), 1);
        Platform::Log::SetStderrEnabled(false);
        _logHandle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { log << e.message; });
        engine = std::make_unique<Platform::Engine>();
        TemplateCatalogue::RegisterAll();
        ASSERT_TRUE(server.isListening() || server.listen(QHostAddress::LocalHost));
        config = std::make_shared<GameConfig>();
        config->_isDebugMode = true;
        {
            Platform::Engine::ConstructionScope scope;
            auto *launcher
                = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
            launcher->_gameConfig = config;
            launcher->gameObject()->DontDestroyOnLoad();
            Platform::Templates::Instantiate(QStringLiteral("MainThreadDispatcher"))
                ->DontDestroyOnLoad();
            socket = Platform::Templates::Instantiate(QStringLiteral("SocketManager"))
                         ->GetComponent<Manager::SocketManager>();
            socket->gameObject()->DontDestroyOnLoad();
            Platform::Templates::Instantiate(PopupTemplates::kPopupManager)->DontDestroyOnLoad();
        }
        Platform::EventSystem::Ensure();
        HomeScene::Register(*engine, config);
        Connect();
        engine->LoadScene(QString::fromLatin1(HomeScene::kSceneName));
        Step(3);
        ASSERT_EQ(engine->ActiveSceneName(), QString::fromLatin1(HomeScene::kSceneName));
        Received();
        received.clear();
    }

    void TearDown() override
    {
        engine.reset();
        Platform::Log::RemoveListener(_logHandle);
        Platform::Log::SetStderrEnabled(true);
        Platform::Screen::Reset();
    }

    void Connect()
    {
        bool done = false;
        bool ok = false;
        Platform::ScreenObject *caller = Platform::ScreenObject::Create("Caller");
        caller->DontDestroyOnLoad();
        (void)caller->StartTask(
            socket->ConnectToServerCoroutine("127.0.0.1", server.serverPort(), [&](bool up) {
                done = true;
                ok = up;
            }));
        ASSERT_TRUE(TestSupport::StepUntil(
            *engine,
            [&] { return done; },
            600,
            1));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
    }

    void Step(int frames = 1) { TestSupport::StepFrames(*engine, frames); }

    // The server writes one line; frames run until the client has read it, then `settle` more
    // (the popups' opening animation takes 15).
    void Serve(const QString &line, int settle = 40)
    {
        peer->write(line.toUtf8() + "\r\n");
        peer->flush();
        const QString marker = QStringLiteral("Handler: ");
        const int seen = int(log.filter(marker).size());
        TestSupport::PumpUntil(
            [&] {
                TestSupport::PumpAndStep(*engine);
                return int(log.filter(marker).size()) > seen;
            },
            3000);
        Step(settle);
    }
    void Serve(const QJsonObject &envelope, int settle = 40)
    {
        Serve(QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)), settle);
    }
    static QJsonObject Message(const char *code, const QString &msg)
    {
        return {{"code", QString::fromUtf8(code)}, {"msg", msg}};
    }

    // Every command line the server has received since the last clear, without line ends.
    QStringList Received(int ms = 100)
    {
        TestSupport::PumpUntil([] { return false; }, ms);
        received += peer->readAll();
        QStringList lines = QString::fromUtf8(received).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    // The safe area in screen pixels (y up).
    static QRectF SafeArea() { return Platform::Screen::safeArea(); }

    // A control a thumb can use: shown, wholly inside the safe area, and the topmost object
    // under its centre (not clipped by a scroll view, not covered by another window).
    static bool Reachable(Platform::ScreenObject *control)
    {
        if (!control || !control->ActiveInHierarchy() || control->IsPendingDestroy()) {
            return false;
        }
        Platform::Canvas::ForceUpdateCanvases();
        const QRectF rect = Platform::RectUtility::ScreenRect(control);
        if (rect.isEmpty() || !SafeArea().adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) {
            return false;
        }
        Platform::ScreenObject *hit = Platform::EventSystem::current()->RaycastObject(rect.center());
        for (Platform::ScreenObject *o = hit; o; o = o->Parent()) {
            if (o == control) {
                return true;
            }
        }
        return false;
    }

    // The whole rectangle of `object` lies in the safe area.
    static bool InsideSafeArea(Platform::ScreenObject *object)
    {
        Platform::Canvas::ForceUpdateCanvases();
        return SafeArea()
            .adjusted(-0.5, -0.5, 0.5, 0.5)
            .contains(Platform::RectUtility::ScreenRect(object));
    }

    // A tap through the event system at the centre of the control.
    void Tap(Platform::ScreenObject *control)
    {
        ASSERT_NE(control, nullptr);
        Platform::Canvas::ForceUpdateCanvases();
        Platform::EventSystem::current()->Tap(
            Platform::RectUtility::ScreenRect(control).center());
        Step(2);
    }

    // A finger dragging from `from` by `by` (screen pixels, y up) in small moves, one per frame.
    void Drag(QPointF from, QPointF by)
    {
        Platform::EventSystem *events = Platform::EventSystem::current();
        events->PointerDown(from);
        Step();
        constexpr int kMoves = 12;
        for (int i = 1; i <= kMoves; ++i) {
            events->PointerMove(from + by * (double(i) / kMoves));
            Step();
        }
        events->PointerUp(from + by);
        Step(2);
    }

    // Drags the view (a scroll view's viewport) upwards, bringing what is below into sight,
    // until `control` is reachable or `maxDrags` drags have been made; the drags made, or -1.
    int DragUntilReachable(Platform::ScreenObject *view, Platform::ScreenObject *control,
                           int maxDrags = 40)
    {
        for (int drags = 0; drags <= maxDrags; ++drags) {
            if (Reachable(control)) {
                return drags;
            }
            Platform::Canvas::ForceUpdateCanvases();
            const QRectF rect = Platform::RectUtility::ScreenRect(view);
            const double length = rect.height() * 0.6;
            Drag(QPointF(rect.center().x(), rect.center().y() - length / 2), QPointF(0, length));
        }
        return -1;
    }

    void Shot(const QString &file)
    {
        const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        Step(2);
        EXPECT_TRUE(Platform::CanvasRenderer::SaveScreenshot(QDir(dir).filePath(file),
                                                             QSize(1080, 1920)));
    }

    [[nodiscard]] int Count(const QString &part) const { return int(log.filter(part).size()); }
    [[nodiscard]] Platform::ScreenObject *Popup(const char *key) const
    {
        return PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(key));
    }
    [[nodiscard]] Platform::ScreenObject *Find(const QString &path) const
    {
        return engine->FindByPath(path);
    }

    std::unique_ptr<Platform::Engine> engine;
    std::shared_ptr<GameConfig> config;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    Manager::SocketManager *socket = nullptr;
    QByteArray received;
    QStringList log;

private:
    int _logHandle = 0;
};
