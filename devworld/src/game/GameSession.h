#pragma once

#include "LineReader.h"
#include "PlayerState.h"

#include <optional>

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace MudWorld {

class GameServer;

// One game connection: the log-in line, character creation, then the player's commands.
class GameSession final : public QObject
{
    Q_OBJECT

public:
    GameSession(GameServer &server, QTcpSocket *socket, QObject *parent);
    ~GameSession() override;

    [[nodiscard]] bool IsPlaying() const { return _stage == Stage::Playing; }
    [[nodiscard]] int AccountId() const { return _accountId; }
    [[nodiscard]] QString Room() const { return _player.room; }
    [[nodiscard]] const PlayerState &Player() const { return _player; }
    // Queues one complete line (already ended by CR LF) for the client.
    void Write(const QByteArray &line);
    // Says why and closes the connection.
    void Kick(const QString &reason);
    // Stores the character, when there is one.
    void Save();
    // This player's entry in another player's people list.
    [[nodiscard]] QJsonObject PeopleEntry() const;

private:
    enum class Stage
    {
        LoggingIn,
        Creating,
        Playing,
        Closed
    };

    struct Fight
    {
        QString npc; // id
        int hp = 0;
        int maxHp = 0;
        int round = 0;
    };

    void OnReadyRead();
    void OnDisconnected();
    void OnLine(const QString &line);
    void OnLoginLine(const QString &line);
    void OnCharacterLine(const QString &line);
    void EnterWorld();
    void OnCommand(const QString &line);

    void Text(const QString &text);
    void Notice(const QString &text);
    void Send(const QString &code, const QString &msg);
    void ShowRoom();
    void Move(const QString &target, const QString &leaving);
    void LookAt(const QString &id);
    void Ask(const QString &id);
    void Take(const QString &id);
    void Use(const QString &uid, int count);
    void Drop(const QString &uid, int count);
    void Store(const QString &uid, const QString &inv);
    void Wield(const QString &uid, bool wield);
    void Buy(const QString &itemId);
    void Sell(const QString &itemId);
    void Join(const QString &sect);
    void StartFight(const QString &id);
    void OnFightRound();
    void Strike(int damage, const QString &text);
    void EndFight(bool won);
    void ChangedItem(const QString &uid, const PlayerState::Carried &before);
    [[nodiscard]] bool IsPresent(const QString &npcId) const;
    [[nodiscard]] QString NpcCmd(const QString &id) const;

    GameServer &_server;
    QTcpSocket *_socket;
    LineReader _reader;
    Stage _stage = Stage::LoggingIn;
    int _accountId = 0;
    int _loginAttempts = 0;
    PlayerState _player;
    std::optional<Fight> _fight;
    QHash<QString, qint64> _beaten; // npc id to when it comes back, in ms since the epoch
    QTimer _fightTimer;
    QTimer _loginTimer; // a connection that never logs in is closed
    bool _storyShown = false;
};

} // namespace MudWorld
