/*
 * Runs the server process from start to stop. Options and configuration are read first, then the
 * data folder, the log and the account database are opened, and only then do the game, account and
 * content services start listening. Each step needs the ones before it, so a failed one ends the
 * process with a non-zero exit status. The three services then run on one event loop until a stop
 * signal makes it quit, and they are closed before the log.
 */
#include "AccountService.h"
#include "AccountStore.h"
#include "ContentService.h"
#include "HttpListener.h"
#include "SignalWatcher.h"
#include "WorldConfig.h"
#include "WorldLog.h"
#include "WorldOptions.h"

#include "game/GameServer.h"

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>

namespace {

void Announce(const char *service, const QHostAddress &address, quint16 port)
{
    // Tests that asked for port 0 read these lines to learn the ports.
    const QByteArray line = QStringLiteral("mudworld: %1 %2:%3\n")
                                .arg(QString::fromLatin1(service), address.toString())
                                .arg(port)
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // A piped stdout is buffered in full, so without the flush a waiting test would not see the
    // port while the server runs.
    std::fflush(stdout);
}

// Returns the exit status so that main can write "return Fail(...)". Configuration errors arrive
// here before OpenFile has run, so Error and Close must also work with no log file open.
int Fail(const QString &message)
{
    MudWorld::WorldLog::Error(message);
    MudWorld::WorldLog::Close();
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace MudWorld;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mudworld"));

    QString error;
    const auto parsed = WorldOptions::Parse(QCoreApplication::arguments(), &error);
    if (!parsed) {
        // An empty result covers help as well as bad options, and error holds the text for both.
        // Help goes to stdout with status 0, the rest to stderr with status 2.
        const bool help = QCoreApplication::arguments().contains(QStringLiteral("--help"))
                          || QCoreApplication::arguments().contains(QStringLiteral("-h"));
        std::fprintf(help ? stdout : stderr, "%s\n", qPrintable(error));
        return help ? 0 : 2;
    }
    const WorldOptions options = *parsed;

    QString configPath = options.configPath;
    if (configPath.isEmpty()) {
        // The executable's folder is tried before the current one, and neither is searched when
        // the options name a path.
        configPath = WorldConfig::FindUpwards(QCoreApplication::applicationDirPath());
    }
    if (configPath.isEmpty()) {
        configPath = WorldConfig::FindUpwards(QDir::currentPath());
    }
    if (configPath.isEmpty()) {
        return Fail(QStringLiteral("no config/game.json found; name one with --config"));
    }
    const auto loaded = WorldConfig::Load(configPath, &error);
    if (!loaded) {
        return Fail(error);
    }
    const WorldConfig config = *loaded;

    const QDir dataDir(options.dataDir);
    // Must come before the log and the database, which both live in this folder. mkpath also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(dataDir.path())) {
        return Fail(QStringLiteral("cannot create the data folder %1").arg(dataDir.path()));
    }
    if (!WorldLog::OpenFile(dataDir.filePath(QStringLiteral("mudworld.log")))) {
        return Fail(QStringLiteral("cannot write the log in %1").arg(dataDir.path()));
    }
    WorldLog::Info(QStringLiteral("mudworld starting; data in %1, configuration %2")
                       .arg(dataDir.path(), configPath));

    AccountStore store(dataDir.filePath(QStringLiteral("world.sqlite")), options.pbkdf2Iterations);
    if (!store.Open(&error)) {
        return Fail(error);
    }

    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::stopRequested, &app, [](int signalNumber) {
        WorldLog::Info(QStringLiteral("signal %1: stopping").arg(signalNumber));
        QCoreApplication::quit();
    });

    HttpListener::Limits limits;
    limits.maxConnections = options.maxConnections;
    limits.maxConnectionsPerPeer = options.maxPeerConnections;
    limits.headTimeoutMs = options.httpHeadTimeoutMs;
    limits.bodyTimeoutMs = options.httpBodyTimeoutMs;

    // Held by pointer so that shutdown can destroy it at a chosen moment, while store and the log
    // are still open.
    auto game = std::make_unique<GameServer>(store, config, options);
    const quint16 gamePort = game->Listen(options.listen, options.gamePort);
    if (gamePort == 0) {
        return Fail(
            QStringLiteral("the game server cannot listen on port %1").arg(options.gamePort));
    }
    Announce("game", options.listen, gamePort);

    AccountService accounts(store, config, limits);
    // Passes the port really bound: with gamePort 0 in the options, only the value Listen returned
    // is usable.
    accounts.SetGameServer(options.listen, gamePort);
    const quint16 accountPort = accounts.Listen(options.listen, options.accountPort);
    if (accountPort == 0) {
        return Fail(QStringLiteral("the account service cannot listen on port %1")
                        .arg(options.accountPort));
    }
    Announce("account", options.listen, accountPort);

    ContentService content(limits);
    const quint16 contentPort = content.Listen(options.listen, options.contentPort);
    if (contentPort == 0) {
        return Fail(QStringLiteral("the content service cannot listen on port %1")
                        .arg(options.contentPort));
    }
    Announce("content", options.listen, contentPort);
    std::fputs("mudworld: ready\n", stdout);
    std::fflush(stdout);

    const int code = QCoreApplication::exec();
    content.Close();
    accounts.Close();
    game.reset();
    WorldLog::Info(QStringLiteral("mudworld stopped"));
    WorldLog::Close();
    return code;
}
