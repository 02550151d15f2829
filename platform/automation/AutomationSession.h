#pragma once

#include "platform/automation/AutomationChannel.h"
#include "platform/automation/AutomationServer.h"
#include "platform/automation/StdinLineReader.h"

#include <memory>

#include <QObject>
#include <QString>

namespace Platform {

class Engine;

// The automation channel as the client runs it: commands from standard input (replies on
// standard output, nothing else goes there) and, when a port is given, from a loopback socket.
// The application loop runs only Qt events; frames advance by the commands alone.
class AutomationSession final : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        bool readStdin = true;
        int port = -1; // -1: no socket; 0: any free port
        // Token a socket client must present; empty: a random one, written to tokenFile.
        QString token;
        QString tokenFile;
    };

    AutomationSession(Engine &engine, Options options, QObject *parent = nullptr);
    ~AutomationSession() override;

    [[nodiscard]] AutomationChannel &Channel() { return _channel; }
    // Opens the transports; false (reason logged) when the socket cannot listen.
    [[nodiscard]] bool Start();
    // The socket's port once started, or 0.
    [[nodiscard]] quint16 Port() const;

signals:
    // "quit" was answered, the game quit, or standard input ended without a socket to serve.
    void finished(int exitCode);

private:
    [[nodiscard]] bool PrepareToken();

    Engine &_engine;
    Options _options;
    AutomationChannel _channel;
    std::unique_ptr<StdinLineReader> _stdin;
    std::unique_ptr<AutomationServer> _server;
    bool _tokenGenerated = false;
};

} // namespace Platform
