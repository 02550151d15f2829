#pragma once

#include "LineReader.h"
#include "PlayerState.h"

#include <optional>

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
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
    [[nodiscard]] QHostAddress Peer() const { return _peer; }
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
        int hp = 0; // a training dummy's: the moves it still takes
        int maxHp = 0;
        int round = 0;
        bool training = false; // no rounds; only moves count
    };

    // One command line, cut once: the verb (after its short forms), what follows it, and that
    // split at spaces.
    struct Command
    {
        QString line;
        QString verb;
        QString rest;
        QStringList args;
    };
    using VerbHandler = void (GameSession::*)(const Command &);

    void OnReadyRead();
    void OnDisconnected();
    // Cuts the connection as a network loss would (the test control `dropAfterLines`).
    void Drop();
    // Tells the others in the room that this player is gone.
    void Leave();
    void OnLine(const QString &line);
    void OnLoginLine(const QString &line);
    void OnCharacterLine(const QString &line);
    enum class Resumed
    {
        No,
        Yes // the account's previous session was cut off, or taken over, while playing
    };
    void EnterWorld(Resumed resumed);
    void OnCommand(const QString &line);
    // Verb to handler, built once for all sessions.
    [[nodiscard]] static const QHash<QString, VerbHandler> &Verbs();

    void Text(const QString &text);
    void Notice(const QString &text);
    void Send(const QString &code, const QString &msg);
    void Unknown(const Command &command);

    // Room and movement (GameSessionRoom.cpp).
    [[nodiscard]] bool TryExit(const Command &command);
    void ShowRoom();
    void Move(const QString &target, const QString &leaving);
    void LookAt(const QString &id);
    void Ask(const QString &id);
    [[nodiscard]] bool IsPresent(const QString &npcId) const;
    [[nodiscard]] QString NpcCmd(const QString &id) const;
    void OnLook(const Command &command);
    void OnLookNpc(const Command &command);
    void OnAsk(const Command &command);
    void OnBye(const Command &command);
    void OnBigMap(const Command &command);
    void OnGoto(const Command &command);
    void OnSleep(const Command &command);

    // Items, inventory and trade (GameSessionItems.cpp).
    void Take(const QString &id);
    void Use(const QString &uid, int count);
    void Drop(const QString &uid, int count);
    // `count` 0 moves the whole stack.
    void Store(const QString &uid, const QString &inv, int count);
    void Wield(const QString &uid, bool wield);
    void Buy(const QString &itemId);
    void Sell(const QString &what); // a stack's unique id, or an item id
    void ChangedItem(const QString &uid, const PlayerState::Carried &before);
    void OnGet(const Command &command);
    void OnInventory(const Command &command);
    void OnUse(const Command &command);
    void OnDrop(const Command &command);
    void OnStore(const Command &command);
    void OnWield(const Command &command);
    void OnLookItem(const Command &command);
    void OnEquipment(const Command &command);
    void OnShop(const Command &command);
    void OnBuy(const Command &command);
    void OnSell(const Command &command);

    // Fights (GameSessionFight.cpp).
    void StartFight(const QString &id);
    void OnFightRound();
    void Strike(int damage, const QString &text);
    void EndFight(bool won);
    void OnFight(const Command &command);
    void OnPerform(const Command &command);
    void OnHalt(const Command &command);

    // The character: status, skills, sect, story (GameSessionCharacter.cpp).
    void Join(const QString &sect);
    void OnScore(const Command &command);
    void OnMyScore(const Command &command);
    void OnDayQuest(const Command &command);
    void OnSkills(const Command &command);
    void OnMoves(const Command &command);
    void OnPractice(const Command &command);
    void OnFamily(const Command &command);
    void OnJoinFamily(const Command &command);
    void OnFamilyVisit(const Command &command);
    void OnQuest(const Command &command);
    void OnCommonOrder(const Command &command);

    // Other players: looking at them and chat (GameSessionChat.cpp).
    void OnLookPlayer(const Command &command);
    void OnRename(const Command &command);
    void OnChat(const Command &command);

    void OnHelp(const Command &command);
    void OnQuit(const Command &command);

    GameServer &_server;
    QTcpSocket *_socket;
    QHostAddress _peer; // kept: the socket forgets it once closed
    LineReader _reader;
    Stage _stage = Stage::LoggingIn;
    int _accountId = 0;
    int _loginAttempts = 0;
    int _linesHandled = 0; // non-empty lines from the client, the log-in line included
    PlayerState _player;
    std::optional<Fight> _fight;
    QHash<QString, qint64> _beaten; // npc id to when it comes back, in ms since the epoch
    QTimer _fightTimer;
    QTimer _loginTimer; // a connection that never logs in is closed
    bool _storyShown = false;
};

} // namespace MudWorld
