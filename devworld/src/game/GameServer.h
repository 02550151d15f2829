#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

namespace MudWorld {

class AccountStore;
class GameSession;
class WorldConfig;
struct WorldOptions;

// The game server: TCP lines on one port, one `GameSession` per connection, and what the
// sessions share (who is where, the chat channel, the town's chatter, used log-in lines).
class GameServer final : public QObject
{
    Q_OBJECT

public:
    GameServer(AccountStore &store,
               const WorldConfig &config,
               const WorldOptions &options,
               QObject *parent = nullptr);
    ~GameServer() override;

    // Starts listening; returns the bound port, or 0 when the port cannot be had.
    [[nodiscard]] quint16 Listen(const QHostAddress &address, quint16 port);
    [[nodiscard]] int ConnectionCount() const;

    [[nodiscard]] AccountStore &Store() { return _store; }
    [[nodiscard]] const WorldConfig &Config() const { return _config; }
    [[nodiscard]] const WorldOptions &Options() const { return _options; }
    // A world timer's interval; the fast option runs the world about thirty times faster.
    [[nodiscard]] int Interval(int milliseconds) const;
    // Whether a log-in line with this use key (`LoginLine::UseKey`) was accepted before: a line
    // works once, however its other fields are changed.
    [[nodiscard]] bool IsLineUsed(const QByteArray &useKey) const;
    void UseLine(const QByteArray &useKey, qint64 nowSeconds);

    [[nodiscard]] QList<GameSession *> PlayersIn(const QString &room,
                                                 const GameSession *except) const;
    // Ends an earlier session of the same account, so one account plays once at a time; true
    // when one of them was playing.
    bool TakeOver(int accountId, const GameSession *newSession);
    // A playing session of the account ended without a goodbye (lost, or cut on purpose).
    void NoteInterrupted(int accountId);
    // Whether that happened within RESUME_WINDOW_MS; forgets it.
    [[nodiscard]] bool TakeInterrupted(int accountId);

    static constexpr qint64 RESUME_WINDOW_MS = 10 * 60 * 1000;
    // Sends one line to every player in the world.
    void Broadcast(const QByteArray &line);

    // The shop's goods, shared by every player: item id to how many are left.
    [[nodiscard]] const QHash<QString, int> &ShopStock() const { return _stock; }
    // Takes one from the stock; false when none is left.
    bool TakeFromStock(const QString &itemId);
    // A sold item goes back on the shelf when the shop sells its kind.
    void ReturnToStock(const QString &itemId);

private:
    void OnNewConnection();
    void OnChatter();

    AccountStore &_store;
    const WorldConfig &_config;
    const WorldOptions &_options;
    QTcpServer _server;
    QList<QPointer<GameSession>> _sessions;
    QHash<QByteArray, qint64> _usedLines; // use key to the time it was used
    QHash<int, qint64> _interrupted;      // account id to when its session was cut, in ms
    QTimer _chatter;
    int _rumour = 0;
    QHash<QString, int> _stock;
};

} // namespace MudWorld
