#pragma once

#include <optional>

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace MudWorld {

// What the command line selects: folders, addresses, ports and the test switches.
struct WorldOptions final
{
    QString configPath; // empty: config/game.json found upwards
    QString dataDir;    // accounts, characters and the log live here
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 gamePort = 4000; // 0 picks a free port
    quint16 accountPort = 10080;
    quint16 contentPort = 8080;
    int pbkdf2Iterations = 120000; // tests lower it to stay fast
    bool fast = false;             // world timers run about thirty times faster
    int maxConnections = 64;       // connections at once, per service
    int maxPeerConnections = 16;   // the same, per peer address
    int httpHeadTimeoutMs = 10000; // whole deadline of an HTTP request's head
    int httpBodyTimeoutMs = 30000; // and of its body
    int maxLineBytes = 8192;       // longer input lines are dropped
    // Test control: every game session is cut, as by a network loss, right after it has
    // handled this many lines from its client (the log-in line included); 0 never.
    int dropAfterLines = 0;

    // Reads the arguments; on failure returns nothing and fills `error`.
    [[nodiscard]] static std::optional<WorldOptions> Parse(const QStringList &arguments,
                                                           QString *error);
};

} // namespace MudWorld
