/*
 * Gives a test a running engine whose SocketManager talks over real TCP to a server in the same
 * process. SetUp builds the objects but opens no connection; Connect does that and fills peer, so
 * it must come before a test writes to peer or calls Received.
 */
#pragma once

#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "net/SocketManager.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback game server written for the tests, the real connection to it, a launcher whose
// debug switch is on, and the engine log.
class PlayConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Log::SetStderrEnabled(false);
        _handle
            = Platform::Log::AddListener([this](const Platform::LogEntry &e) { log << e.message; });
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        Platform::Engine::ConstructionScope scope;
        auto *launcher
            = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = true;
        launcher->_gameConfig = config;
        socket = Platform::ScreenObject::Create("SocketManager")
                     ->AddComponent<Manager::SocketManager>();

        socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
    }
    void TearDown() override
    {
        // The listener writes into log, which is destroyed before engine, so it must be gone
        // before the members are torn down.
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }

    // A failed assertion ends only this method, not the calling test, and leaves peer null.
    void Connect()
    {
        // Empty means no answer yet, which keeps waiting apart from a reported failure.
        std::optional<bool> outcome;
        Platform::ScreenObject *caller = Platform::ScreenObject::Create("Caller");
        caller->DontDestroyOnLoad();
        caller->StartTask(socket->ConnectToServerCoroutine("127.0.0.1",
                                                           server.serverPort(),
                                                           [&outcome](bool ok) { outcome = ok; }));
        ASSERT_TRUE(TestSupport::StepUntil(
            engine,
            [&] { return outcome.has_value(); },
            600,
            1));
        ASSERT_TRUE(*outcome);
        // The client can report success before this process has accepted the connection.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
    }

    // What the server has received so far, after letting the bytes arrive.
    QByteArray Received(int ms = 200)
    {
        // The condition is never true, so the full time passes; that lets a test show that nothing
        // more was sent.
        TestSupport::PumpUntil([] { return false; }, ms);
        received += peer->readAll();
        return received;
    }

    Platform::Engine engine;
    QTcpServer server;
    // Owned by the server, as a socket from nextPendingConnection is its child.
    QTcpSocket *peer = nullptr;
    Manager::SocketManager *socket = nullptr;
    QByteArray received;
    QStringList log;

private:
    int _handle = 0;
};
