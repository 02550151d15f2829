/*
 * Runs one client connection from its first line to its end. OnReadyRead feeds bytes to the line
 * reader, OnLine hands each line to the log-in, character or command handler according to _stage,
 * and answers go out through Write. The stage moves from LoggingIn, by way of Creating when the
 * account has no character, to Playing and finally Closed. Kick, Drop and OnDisconnected end a
 * playing session: the first to run saves, announces the departure and sets Closed, so a later
 * disconnected signal just cleans up.
 */
#include "GameSession.h"

#include "AccountStore.h"
#include "CharacterSheet.h"
#include "Envelope.h"
#include "Esc.h"
#include "GameServer.h"
#include "GameSessionText.h"
#include "LoginLine.h"
#include "LoginThrottle.h"
#include "WorldConfig.h"
#include "WorldLog.h"
#include "WorldOptions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>

namespace MudWorld {

using namespace SessionText;

namespace {

constexpr qint64 kMaxPendingOutput = 4 * 1024 * 1024; // a client that stops reading is dropped
// Counts per connection and for every kind of refusal; the throttle is told of failures per user
// name.
constexpr int kMaxLoginAttempts = 3;

// A word without a long form comes back unchanged, as value() falls back to its second argument.
QString Alias(const QString &word)
{
    static const QHash<QString, QString> aliases{{S("n"), S("north")},
                                                 {S("s"), S("south")},
                                                 {S("e"), S("east")},
                                                 {S("w"), S("west")},
                                                 {S("ne"), S("northeast")},
                                                 {S("nw"), S("northwest")},
                                                 {S("se"), S("southeast")},
                                                 {S("sw"), S("southwest")},
                                                 {S("u"), S("up")},
                                                 {S("d"), S("down")},
                                                 {S("l"), S("look")}};
    return aliases.value(word, word);
}

} // namespace

// The peer address is copied here because a socket no longer reports it once disconnected, while
// GameServer still counts this session by it.
GameSession::GameSession(GameServer &server, QTcpSocket *socket, QObject *parent)
    : QObject(parent), _server(server), _socket(socket), _peer(socket->peerAddress()),
      _reader(server.Options().maxLineBytes)
{
    _socket->setParent(this);
    // The socket keeps at most this much unread; the rest waits in the kernel.
    _socket->setReadBufferSize(64 * 1024);
    connect(_socket, &QTcpSocket::readyRead, this, &GameSession::OnReadyRead);
    connect(_socket, &QTcpSocket::disconnected, this, &GameSession::OnDisconnected);
    connect(&_fightTimer, &QTimer::timeout, this, &GameSession::OnFightRound);
    _fightTimer.setInterval(_server.Interval(2000));
    // One deadline of 120 seconds (4 in fast mode) covers log-in and character creation together;
    // EnterWorld stops it. Kick leaves the timer running, hence the stage test when it fires.
    _loginTimer.setSingleShot(true);
    connect(&_loginTimer, &QTimer::timeout, this, [this] {
        if (_stage == Stage::LoggingIn || _stage == Stage::Creating) {
            Kick(S("登录超时，连接已断开。"));
        }
    });
    _loginTimer.start(_server.Interval(120000));
    WorldLog::Info(
        QStringLiteral("game: connection from %1").arg(_socket->peerAddress().toString()));
    // Bytes that arrived before readyRead was connected may raise no further signal. The call is
    // queued so that GameServer has put the session in its list before the first line is handled.
    if (_socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &GameSession::OnReadyRead, Qt::QueuedConnection);
    }
}

GameSession::~GameSession() = default;

void GameSession::Write(const QByteArray &line)
{
    if (_stage == Stage::Closed && _socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    // The limit is tested before the line is added, so the buffer may pass it by one line.
    if (_socket->bytesToWrite() > kMaxPendingOutput) {
        WorldLog::Warning(QStringLiteral("game: dropping a connection that does not read"));
        _stage = Stage::Closed;
        _socket->abort();
        return;
    }
    _socket->write(line);
}

// Ends the session on purpose. The account is not noted as interrupted, so after "quit" the next
// log-in is an ordinary one; TakeOver reports a kicked player through its return value instead.
void GameSession::Kick(const QString &reason)
{
    Text(Esc::Color(S("1;31"), reason));
    Save();
    if (_stage == Stage::Playing) {
        Leave();
    }
    // Closed must be set before disconnecting: the disconnected signal may come at once, and
    // OnDisconnected would otherwise announce the departure again and note an interruption.
    _stage = Stage::Closed;
    _fightTimer.stop();
    _socket->disconnectFromHost();
}

// Does nothing without an account and a named character. A failed write is logged and the session
// goes on.
void GameSession::Save()
{
    if (_accountId != 0 && !_player.name.isEmpty()
        && !_server.Store().SaveCharacter(_accountId, _player.ToJson())) {
        WorldLog::Error(
            QStringLiteral("game: cannot save the character of account %1").arg(_accountId));
    }
}

// The "cmd" text identifies the player's button; Leave builds the same text to remove it, so the
// two must change together.
QJsonObject GameSession::PeopleEntry() const
{
    return QJsonObject{
        {QStringLiteral("name"), Esc::Color(S("1;33"), _player.name)},
        {QStringLiteral("cmd"), S("look_player ") + _player.name},
        {QStringLiteral("other_info"), _player.gender == S("女") ? S("女性") : S("男性")},
        {QStringLiteral("type"), S("player")}};
}

void GameSession::OnReadyRead()
{
    const QStringList lines = _reader.Feed(_socket->readAll());
    // One notice goes out per discarded line, ahead of the answers to the lines that came with it.
    for (int dropped = _reader.TakeDroppedCount(); dropped > 0; --dropped) {
        Notice(S("输入过长，已忽略。"));
    }
    const int dropAfter = _server.Options().dropAfterLines;
    for (const QString &line : lines) {
        // An earlier line of the same batch may have closed the session, for example "quit"; what
        // follows it is ignored.
        if (_stage == Stage::Closed) {
            return;
        }
        OnLine(line);
        // With a limit of 3, the log-in line and two commands are answered and then the connection
        // is cut. Blank lines do not count.
        if (dropAfter > 0 && _linesHandled >= dropAfter && _stage != Stage::Closed) {
            Drop();
            return;
        }
    }
}

// Imitates a lost connection: no reason is sent, and a playing account is noted so that its next
// log-in can resume.
void GameSession::Drop()
{
    WorldLog::Info(
        QStringLiteral("game: cutting a session after %1 lines, as asked").arg(_linesHandled));
    if (_stage == Stage::Playing) {
        Save();
        Leave();
        _server.NoteInterrupted(_accountId);
    }
    _stage = Stage::Closed;
    _fightTimer.stop();
    // What was answered still reaches the client; whatever it sent after is not read.
    _socket->readAll();
    _socket->disconnectFromHost();
}

void GameSession::Leave()
{
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        other->Write(Envelope::Object(
            QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                        {QStringLiteral("cmd"), S("look_player ") + _player.name}}));
        other->Write(Envelope::Text(Name(_player.name) + S("离开了游戏。")));
    }
}

void GameSession::OnDisconnected()
{
    if (_stage == Stage::Playing) {
        // Lost without a goodbye: the next log-in of this account picks up where it was.
        Save();
        Leave();
        _server.NoteInterrupted(_accountId);
    }
    _stage = Stage::Closed;
    _fightTimer.stop();
    // Deletion waits for the event loop because this slot runs inside a signal of the socket,
    // which is a child of this object.
    deleteLater();
}

void GameSession::OnLine(const QString &raw)
{
    const QString line = raw.trimmed();
    // The log-in line of the creation path ends with LF CR LF, which leaves an empty line.
    if (line.isEmpty()) {
        return;
    }
    ++_linesHandled;
    switch (_stage) {
    case Stage::LoggingIn:
        OnLoginLine(line);
        break;
    case Stage::Creating:
        OnCharacterLine(line);
        break;
    case Stage::Playing:
        OnCommand(line);
        break;
    case Stage::Closed:
        break;
    }
}

// Tests run from the line itself to the password: a malformed, used or locked-out line is refused
// before Authenticate, and only a wrong password is recorded against the user name. An accepted
// account then replaces its earlier session and goes on to the world or to character creation.
void GameSession::OnLoginLine(const QString &line)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    LoginLine::Fields fields;
    const LoginLine::Fault fault = LoginLine::Check(line, _server.Config().loginLine, now, &fields);
    LoginThrottle &throttle = _server.Store().Throttle();
    QString refusal;
    std::optional<AccountStore::Account> account;
    if (fault != LoginLine::Fault::None) {
        refusal = LoginLine::Describe(fault);
        WorldLog::Warning(QStringLiteral("game: log-in line refused (fault %1)").arg(int(fault)));
    } else if (_server.IsLineUsed(LoginLine::UseKey(fields))) {
        // A repeated line gets the same words as a digest fault; the log tells the two apart.
        refusal = LoginLine::Describe(LoginLine::Fault::Digest);
        WorldLog::Warning(QStringLiteral("game: a log-in line was used twice"));
    } else if (throttle.IsLocked(fields.username, now * 1000)) {
        refusal = S("登录失败次数过多，请稍后再试");
        WorldLog::Warning(QStringLiteral("game: log-in to a locked account refused"));
    } else if (!(account = _server.Store().Authenticate(fields.username, fields.password))) {
        throttle.RecordFailure(fields.username, now * 1000);
        refusal = S("账号或密码错误");
        WorldLog::Warning(QStringLiteral("game: wrong password for a log-in line"));
    } else {
        // Only a line that proved the password uses up its user name and time: anyone can make
        // lines with a wrong one.
        throttle.RecordSuccess(fields.username);
        _server.UseLine(LoginLine::UseKey(fields), now);
        // A correct password on an unverified account uses up the line and is recorded as a
        // success, yet still counts as a refused attempt on this connection.
        if (!account->verified) {
            refusal = S("用户未实名认证");
        }
    }
    if (!refusal.isEmpty()) {
        Send(S("405"), refusal);
        Text(Esc::Color(S("1;31"), refusal));
        if (++_loginAttempts >= kMaxLoginAttempts) {
            Kick(S("登录失败次数过多，连接已断开。"));
        }
        return;
    }
    _accountId = account->id;
    // The take-over must precede LoadCharacter: Kick saves the earlier session's state, and that
    // is what gets loaded below.
    const bool tookOver = _server.TakeOver(_accountId, this);
    // TakeInterrupted stands first so that it runs in either case; behind tookOver the || would
    // skip it and leave a stale entry.
    const bool resumed = _server.TakeInterrupted(_accountId) || tookOver;
    const std::optional<QJsonObject> character = _server.Store().LoadCharacter(_accountId);
    if (!character) {
        _stage = Stage::Creating;
        Send(S("200"), S("建立角色"));
        return;
    }
    _player = PlayerState::FromJson(*character);
    Send(S("200"), S("登录成功"));
    EnterWorld(resumed ? Resumed::Yes : Resumed::No);
}

// A refusal leaves the stage at Creating, so the client may send another line until the log-in
// timer runs out.
void GameSession::OnCharacterLine(const QString &line)
{
    QString reason;
    const std::optional<CharacterSheet> sheet = CharacterSheet::Parse(line, &reason);
    if (!sheet) {
        Send(S("405"), reason);
        return;
    }
    if (_server.Store().IsCharacterNameTaken(sheet->name)) {
        Send(S("405"), S("这个名字已经有人用了，请换一个"));
        return;
    }
    PlayerState player = PlayerState::FromSheet(*sheet);
    // Creation can fail even after the name test. _player is filled after success, so Save has no
    // half-made character to write.
    if (!_server.Store().CreateCharacter(_accountId, player.name, player.ToJson())) {
        Send(S("405"), S("角色创建失败，请稍后再试"));
        return;
    }
    WorldLog::Info(QStringLiteral("game: account %1 created a character").arg(_accountId));
    _player = player;
    Send(S("200"), S("登录成功"));
    EnterWorld(Resumed::No);
}

// Needs _player filled, since its room decides who is told. Once the stage is Playing, Leave is
// the counterpart of the two lines sent to the others here.
void GameSession::EnterWorld(Resumed resumed)
{
    _stage = Stage::Playing;
    _loginTimer.stop();
    Text(S("欢迎来到") + Esc::Color(S("1;33"), S("江湖")) + S("，") + Name(_player.name)
         + S("！$br#输入 ") + Esc::Link(S("help"), S("help")) + S(" 查看常用指令。"));
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        other->Write(Envelope::Data(S("world_object_button"), QJsonArray{PeopleEntry()}));
        other->Write(Envelope::Text(Name(_player.name) + S("连线进入这个世界。")));
    }
    if (resumed == Resumed::Yes) {
        // The client may already be in its play scene and will not ask: show where it is.
        ShowRoom();
    }
}

void GameSession::Text(const QString &text)
{
    Write(Envelope::Text(text));
}

void GameSession::Notice(const QString &text)
{
    Send(S("405"), text);
}

void GameSession::Send(const QString &code, const QString &msg)
{
    Write(Envelope::Message(code, msg));
}

// Some verbs share a handler, such as "store" and "fetch"; the Command passed along carries the
// verb.
const QHash<QString, GameSession::VerbHandler> &GameSession::Verbs()
{
    static const QHash<QString, VerbHandler> verbs{
        {S("look"), &GameSession::OnLook},
        {S("look_npc"), &GameSession::OnLookNpc},
        {S("lookat"), &GameSession::OnLookNpc},
        {S("look_player"), &GameSession::OnLookPlayer},
        {S("ask"), &GameSession::OnAsk},
        {S("bye"), &GameSession::OnBye},
        {S("get"), &GameSession::OnGet},
        {S("fight"), &GameSession::OnFight},
        {S("kill"), &GameSession::OnFight},
        {S("perform"), &GameSession::OnPerform},
        {S("halt"), &GameSession::OnHalt},
        {S("score"), &GameSession::OnScore},
        {S("hp"), &GameSession::OnScore},
        {S("new_myscore"), &GameSession::OnMyScore},
        {S("day_quest"), &GameSession::OnDayQuest},
        {S("new_skills"), &GameSession::OnSkills},
        {S("zhaoshi"), &GameSession::OnMoves},
        {S("practice"), &GameSession::OnPractice},
        {S("new_inventory_beibao"), &GameSession::OnInventory},
        {S("i"), &GameSession::OnInventory},
        {S("use"), &GameSession::OnUse},
        {S("drop"), &GameSession::OnDrop},
        {S("store"), &GameSession::OnStore},
        {S("fetch"), &GameSession::OnStore},
        {S("wield"), &GameSession::OnWield},
        {S("unwield"), &GameSession::OnWield},
        {S("look_item"), &GameSession::OnLookItem},
        {S("equip_ui"), &GameSession::OnEquipment},
        {S("game_shop"), &GameSession::OnShop},
        {S("buy"), &GameSession::OnBuy},
        {S("sell"), &GameSession::OnSell},
        {S("new_family"), &GameSession::OnFamily},
        {S("join_family"), &GameSession::OnJoinFamily},
        {S("family_go"), &GameSession::OnFamilyVisit},
        {S("family_ask"), &GameSession::OnFamilyVisit},
        {S("quest"), &GameSession::OnQuest},
        {S("common_order"), &GameSession::OnCommonOrder},
        {S("big_map"), &GameSession::OnBigMap},
        {S("goto"), &GameSession::OnGoto},
        {S("sleep"), &GameSession::OnSleep},
        {S("rename"), &GameSession::OnRename},
        {S("chat"), &GameSession::OnChat},
        {S("help"), &GameSession::OnHelp},
        {S("quit"), &GameSession::OnQuit},
    };
    return verbs;
}

void GameSession::OnCommand(const QString &line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    Command command;
    command.line = line;
    // For "buy sword 2" the verb is "buy", rest is "sword 2" and args holds "sword" and "2"; for
    // "n" the verb is "north" and the other two are empty.
    command.verb = Alias(space < 0 ? line : line.left(space));
    command.rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    command.args = command.rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The room's own exits come first: a room may name an exit like any verb.
    if (TryExit(command)) {
        return;
    }
    const VerbHandler handler = Verbs().value(command.verb, nullptr);
    if (handler == nullptr) {
        Unknown(command);
        return;
    }
    (this->*handler)(command);
}

void GameSession::Unknown(const Command &command)
{
    // The verb is echoed with its markup made inert and cut to 16 characters.
    Text(S("什么？这里没有「%1」这个指令。").arg(Esc::PlayerText(command.verb, 16)));
}

void GameSession::OnHelp(const Command &)
{
    // Tapping a link sends its verb back as an ordinary command line, so each one needs an entry
    // in Verbs.
    Text(S("常用指令：") + Esc::Link(S("look"), S("观察")) + S("、")
         + Esc::Link(S("score"), S("状态")) + S("、") + Esc::Link(S("common_order"), S("常用"))
         + S("、") + Esc::Link(S("big_map"), S("地图")) + S("、")
         + Esc::Link(S("rename"), S("喊话")) + S("、") + Esc::Link(S("quit"), S("退出")));
}

void GameSession::OnQuit(const Command &)
{
    Kick(S("欢迎下次再来！"));
}

} // namespace MudWorld
