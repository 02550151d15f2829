/*
 * Accepts game connections and holds the state their sessions share. Each accepted socket gets a
 * GameSession owned by this object through Qt parentage; the list holds QPointers, which turn null
 * when a session is deleted and are swept out at the next new connection. Other loops over the
 * list therefore test each pointer, and closing a session inside such a loop does not change the
 * list. Sessions call back for room neighbours, take-overs, resumption and stock, while a timer
 * broadcasts chatter.
 */
#include "GameServer.h"

#include "Envelope.h"
#include "Esc.h"
#include "GameSession.h"
#include "LoginLine.h"
#include "WorldContent.h"
#include "WorldLog.h"
#include "WorldOptions.h"

#include <algorithm>

#include <QDateTime>
#include <QTcpSocket>

namespace MudWorld {

GameServer::GameServer(AccountStore &store,
                       const WorldConfig &config,
                       const WorldOptions &options,
                       QObject *parent)
    : QObject(parent), _store(store), _config(config), _options(options)
{
    connect(&_server, &QTcpServer::newConnection, this, &GameServer::OnNewConnection);
    connect(&_chatter, &QTimer::timeout, this, &GameServer::OnChatter);
    _chatter.setInterval(Interval(45000));
    for (const WorldContent::Item &item : WorldContent::Items()) {
        // Goods without a price never enter the stock, so TakeFromStock and ReturnToStock both
        // pass them by.
        if (item.price > 0) {
            _stock.insert(item.id, item.stock);
        }
    }
}

bool GameServer::TakeFromStock(const QString &itemId)
{
    const auto it = _stock.find(itemId);
    if (it == _stock.end() || it.value() <= 0) {
        return false;
    }
    // An entry that reaches 0 stays in the table, which lets ReturnToStock find it and raise it
    // again.
    --it.value();
    return true;
}

void GameServer::ReturnToStock(const QString &itemId)
{
    if (const auto it = _stock.find(itemId); it != _stock.end()) {
        ++it.value();
    }
}

GameServer::~GameServer()
{
    // The sessions are children of this object and are deleted after this body, so the last save
    // happens while the server's members still exist.
    for (const QPointer<GameSession> &session : _sessions) {
        if (session) {
            session->Save();
        }
    }
}

quint16 GameServer::Listen(const QHostAddress &address, quint16 port)
{
    // Queued connections beyond the cap are refused in OnNewConnection, not left waiting.
    if (!_server.listen(address, port)) {
        WorldLog::Error(QStringLiteral("game server: cannot listen on %1:%2: %3")
                            .arg(address.toString())
                            .arg(port)
                            .arg(_server.errorString()));
        return 0;
    }
    _chatter.start();
    WorldLog::Info(QStringLiteral("game server: listening on %1:%2")
                       .arg(address.toString())
                       .arg(_server.serverPort()));
    // With port 0 the system chooses, so the real port is read back from the socket.
    return _server.serverPort();
}

int GameServer::ConnectionCount() const
{
    int count = 0;
    for (const QPointer<GameSession> &session : _sessions) {
        count += session ? 1 : 0;
    }
    return count;
}

int GameServer::Interval(int milliseconds) const
{
    // Fast mode turns 45000 into 1500 and 2000 into 66; the floor of 10 ms keeps short intervals
    // from collapsing to 0.
    return _options.fast ? qMax(10, milliseconds / 30) : milliseconds;
}

bool GameServer::IsLineUsed(const QByteArray &useKey) const
{
    return _usedLines.contains(useKey);
}

void GameServer::UseLine(const QByteArray &useKey, qint64 nowSeconds)
{
    // Lines older than the accepted clock skew are refused anyway, so they can be forgotten.
    for (auto it = _usedLines.begin(); it != _usedLines.end();) {
        it = nowSeconds - it.value() > 2 * LoginLine::MAX_CLOCK_SKEW_SECONDS ? _usedLines.erase(it)
                                                                             : std::next(it);
    }
    _usedLines.insert(useKey, nowSeconds);
}

QList<GameSession *> GameServer::PlayersIn(const QString &room, const GameSession *except) const
{
    QList<GameSession *> players;
    for (const QPointer<GameSession> &session : _sessions) {
        if (session && session != except && session->IsPlaying() && session->Room() == room) {
            players.append(session.data());
        }
    }
    return players;
}

bool GameServer::TakeOver(int accountId, const GameSession *newSession)
{
    bool wasPlaying = false;
    for (const QPointer<GameSession> &session : _sessions) {
        if (session && session != newSession && session->AccountId() == accountId) {
            // IsPlaying has to be read before Kick, which closes the session.
            wasPlaying = wasPlaying || session->IsPlaying();
            session->Kick(QStringLiteral("你的账号在别处登录，连接已断开。"));
        }
    }
    return wasPlaying;
}

void GameServer::NoteInterrupted(int accountId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Sweeping here keeps accounts that do not come back from piling up.
    _interrupted.removeIf(
        [now](const auto &entry) { return now - entry.value() > RESUME_WINDOW_MS; });
    _interrupted.insert(accountId, now);
}

bool GameServer::TakeInterrupted(int accountId)
{
    // take() gives 0 for an unknown account and removes the entry even when it has expired.
    const qint64 when = _interrupted.take(accountId);
    return when != 0 && QDateTime::currentMSecsSinceEpoch() - when <= RESUME_WINDOW_MS;
}

void GameServer::Broadcast(const QByteArray &line)
{
    for (const QPointer<GameSession> &session : _sessions) {
        if (session && session->IsPlaying()) {
            session->Write(line);
        }
    }
}

void GameServer::OnNewConnection()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        // Null pointers go first: the count below dereferences each entry without a test, and
        // deleted sessions must not use up the limit.
        _sessions.removeIf([](const QPointer<GameSession> &session) { return session.isNull(); });
        const QHostAddress peer = socket->peerAddress();
        const auto fromPeer = std::count_if(
            _sessions.cbegin(),
            _sessions.cend(),
            [&peer](const QPointer<GameSession> &session) {
                // An IPv4 address and its IPv6-mapped form count as the same peer.
                return session->Peer().isEqual(peer, QHostAddress::ConvertV4MappedToIPv4);
            });
        if (_sessions.size() >= _options.maxConnections
            || fromPeer >= _options.maxPeerConnections) {
            WorldLog::Warning(QStringLiteral("game server: connection limit reached, refusing %1")
                                  .arg(peer.toString()));
            socket->write(Envelope::Text(QStringLiteral("服务器人数已满，请稍后再试。")));
            // Pending bytes are sent before the socket closes, so the refusal still goes out.
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        _sessions.append(new GameSession(*this, socket, this));
    }
}

void GameServer::OnChatter()
{
    const QList<QStringList> &rumours = WorldContent::Rumours();
    // The counter walks the rumours in order and wraps around; the list must not be empty, and
    // each rumour needs two strings.
    const QStringList &rumour = rumours[_rumour++ % rumours.size()];
    Broadcast(Envelope::Message(QStringLiteral("100"),
                                Esc::Color(QStringLiteral("1;32"), QStringLiteral("【闲聊】"))
                                    + Esc::Color(QStringLiteral("1;37"), rumour[0])
                                    + QStringLiteral("：") + rumour[1]));
}

} // namespace MudWorld
