#pragma once

// The real client as the player has it, in the benchmark's process: every template, the
// scenes, the launcher with a release configuration (debug off), the developer's entry that
// connects to a game server and opens the play scene, and a shown window of `pixels` (offscreen
// with QT_QPA_PLATFORM=offscreen) that paints every frame as the application does.

#include "app/HomeScene.h"
#include "app/Scenes.h"
#include "app/TemplateCatalogue.h"
#include "launcher/GameConfig.h"
#include "logview/LogManager.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Presenter.h"

#include <memory>

#include <QCoreApplication>
#include <QString>

struct PlayClient
{
    explicit PlayClient(QSize pixels = QSize(1080, 1920))
    {
        Platform::Log::SetStderrEnabled(false);
        engine = std::make_unique<Platform::Engine>();
        TemplateCatalogue::RegisterAll();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = false;
        Scenes::RegisterAll(*engine, config);
        presenter = std::make_unique<Platform::Presenter>(*engine);
        presenter->resize(pixels);
        presenter->show();
    }
    ~PlayClient()
    {
        presenter.reset();
        engine.reset();
    }

    // Connects to HOST:PORT and opens the play scene; false when it did not within `frames`.
    bool Connect(const QString &host, int port, int frames = 1200)
    {
        HomeScene::SetDevConnectTarget(host, port);
        engine->LoadScene(QString::fromLatin1(HomeScene::kDevConnectScene));
        for (int i = 0; i < frames; ++i) {
            Step();
            if (LogManager::Instance() && Manager::SocketManager::Instance()
                && Manager::SocketManager::Instance()->IsConnected()) {
                for (int settle = 0; settle < 10; ++settle) {
                    Step();
                }
                return true;
            }
        }
        return false;
    }

    void Step(double dt = 1.0 / 60)
    {
        QCoreApplication::processEvents();
        engine->Step(dt);
    }

    // Whether the view shows an entry containing `text` as its newest, scrolled into sight.
    [[nodiscard]] static bool Shows(const QString &text)
    {
        const LogManager *view = LogManager::Instance();
        return view && !view->inMemoryLogs.empty()
               && view->inMemoryLogs.back().message.contains(text)
               && view->LastShown() == int(view->inMemoryLogs.size()) - 1;
    }

    std::unique_ptr<Platform::Engine> engine;
    std::unique_ptr<Platform::Presenter> presenter;
};
