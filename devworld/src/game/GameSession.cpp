#include "GameSession.h"

#include "AccountStore.h"
#include "CharacterSheet.h"
#include "Envelope.h"
#include "Esc.h"
#include "GameServer.h"
#include "LoginLine.h"
#include "Screens.h"
#include "WorldConfig.h"
#include "WorldContent.h"
#include "WorldLog.h"
#include "WorldOptions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>

namespace MudWorld {

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

constexpr qint64 kMaxPendingOutput = 4 * 1024 * 1024; // a client that stops reading is dropped
constexpr int kMaxLoginAttempts = 3;
constexpr int kRespawnMs = 60000;

const QStringList &Compass()
{
    static const QStringList names{S("north"),
                                   S("northeast"),
                                   S("east"),
                                   S("southeast"),
                                   S("south"),
                                   S("southwest"),
                                   S("west"),
                                   S("northwest")};
    return names;
}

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

QString DirectionName(const QString &direction)
{
    static const QHash<QString, QString> names{{S("north"), S("北")},
                                               {S("south"), S("南")},
                                               {S("east"), S("东")},
                                               {S("west"), S("西")},
                                               {S("northeast"), S("东北")},
                                               {S("northwest"), S("西北")},
                                               {S("southeast"), S("东南")},
                                               {S("southwest"), S("西南")},
                                               {S("up"), S("上")},
                                               {S("down"), S("下")},
                                               {S("enter"), S("里")},
                                               {S("out"), S("外")}};
    return names.value(direction, direction);
}

QString Name(const QString &name)
{
    return Esc::Color(S("1;37"), name);
}

} // namespace

GameSession::GameSession(GameServer &server, QTcpSocket *socket, QObject *parent)
    : QObject(parent), _server(server), _socket(socket), _reader(server.Options().maxLineBytes)
{
    _socket->setParent(this);
    // The socket keeps at most this much unread; the rest waits in the kernel.
    _socket->setReadBufferSize(64 * 1024);
    connect(_socket, &QTcpSocket::readyRead, this, &GameSession::OnReadyRead);
    connect(_socket, &QTcpSocket::disconnected, this, &GameSession::OnDisconnected);
    connect(&_fightTimer, &QTimer::timeout, this, &GameSession::OnFightRound);
    _fightTimer.setInterval(_server.Interval(2000));
    _loginTimer.setSingleShot(true);
    connect(&_loginTimer, &QTimer::timeout, this, [this] {
        if (_stage == Stage::LoggingIn || _stage == Stage::Creating) {
            Kick(S("登录超时，连接已断开。"));
        }
    });
    _loginTimer.start(_server.Interval(120000));
    WorldLog::Info(
        QStringLiteral("game: connection from %1").arg(_socket->peerAddress().toString()));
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
    if (_socket->bytesToWrite() > kMaxPendingOutput) {
        WorldLog::Warning(QStringLiteral("game: dropping a connection that does not read"));
        _stage = Stage::Closed;
        _socket->abort();
        return;
    }
    _socket->write(line);
}

void GameSession::Kick(const QString &reason)
{
    Text(Esc::Color(S("1;31"), reason));
    Save();
    _stage = Stage::Closed;
    _fightTimer.stop();
    _socket->disconnectFromHost();
}

void GameSession::Save()
{
    if (_accountId != 0 && !_player.name.isEmpty()
        && !_server.Store().SaveCharacter(_accountId, _player.ToJson())) {
        WorldLog::Error(
            QStringLiteral("game: cannot save the character of account %1").arg(_accountId));
    }
}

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
    for (int dropped = _reader.TakeDroppedCount(); dropped > 0; --dropped) {
        Notice(S("输入过长，已忽略。"));
    }
    for (const QString &line : lines) {
        if (_stage == Stage::Closed) {
            return;
        }
        OnLine(line);
    }
}

void GameSession::OnDisconnected()
{
    if (_stage == Stage::Playing) {
        Save();
        for (GameSession *other : _server.PlayersIn(_player.room, this)) {
            other->Write(Envelope::Object(
                QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                            {QStringLiteral("cmd"), S("look_player ") + _player.name}}));
            other->Write(Envelope::Text(Name(_player.name) + S("离开了游戏。")));
        }
    }
    _stage = Stage::Closed;
    _fightTimer.stop();
    deleteLater();
}

void GameSession::OnLine(const QString &raw)
{
    const QString line = raw.trimmed();
    // The log-in line of the creation path ends with LF CR LF, which leaves an empty line.
    if (line.isEmpty()) {
        return;
    }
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

void GameSession::OnLoginLine(const QString &line)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    LoginLine::Fields fields;
    const LoginLine::Fault fault = LoginLine::Check(line, _server.Config().loginLine, now, &fields);
    QString refusal;
    std::optional<AccountStore::Account> account;
    if (fault != LoginLine::Fault::None) {
        refusal = LoginLine::Describe(fault);
        WorldLog::Warning(QStringLiteral("game: log-in line refused (fault %1)").arg(int(fault)));
    } else if (!_server.ClaimToken(
                   QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256),
                   now)) {
        refusal = LoginLine::Describe(LoginLine::Fault::Digest);
        WorldLog::Warning(QStringLiteral("game: a log-in token was used twice"));
    } else if (!(account = _server.Store().Authenticate(fields.username, fields.password))) {
        refusal = S("账号或密码错误");
        WorldLog::Warning(QStringLiteral("game: wrong password for a log-in line"));
    } else if (!account->verified) {
        refusal = S("用户未实名认证");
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
    _server.TakeOver(_accountId, this);
    const std::optional<QJsonObject> character = _server.Store().LoadCharacter(_accountId);
    if (!character) {
        _stage = Stage::Creating;
        Send(S("200"), S("建立角色"));
        return;
    }
    _player = PlayerState::FromJson(*character);
    Send(S("200"), S("登录成功"));
    EnterWorld();
}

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
    if (!_server.Store().CreateCharacter(_accountId, player.name, player.ToJson())) {
        Send(S("405"), S("角色创建失败，请稍后再试"));
        return;
    }
    WorldLog::Info(QStringLiteral("game: account %1 created a character").arg(_accountId));
    _player = player;
    Send(S("200"), S("登录成功"));
    EnterWorld();
}

void GameSession::EnterWorld()
{
    _stage = Stage::Playing;
    _loginTimer.stop();
    Text(S("欢迎来到") + Esc::Color(S("1;33"), S("江湖")) + S("，") + Name(_player.name)
         + S("！$br#输入 ") + Esc::Link(S("help"), S("help")) + S(" 查看常用指令。"));
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        other->Write(Envelope::Data(S("world_object_button"), QJsonArray{PeopleEntry()}));
        other->Write(Envelope::Text(Name(_player.name) + S("连线进入这个世界。")));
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

QString GameSession::NpcCmd(const QString &id) const
{
    return S("look_npc ") + id;
}

bool GameSession::IsPresent(const QString &npcId) const
{
    const WorldContent::Room *room = WorldContent::FindRoom(_player.room);
    if (room == nullptr || !room->spawns.contains(npcId)) {
        return false;
    }
    return _beaten.value(npcId, 0) <= QDateTime::currentMSecsSinceEpoch();
}

void GameSession::ShowRoom()
{
    const WorldContent::Room *room = WorldContent::FindRoom(_player.room);
    Send(S("002"), Esc::Color(S("1;37"), room->name));
    QStringList exits;
    QStringList links;
    QStringList map;
    for (const WorldContent::Exit &exit : room->exits) {
        exits.append(exit.direction + QLatin1Char(':') + Esc::Color(S("1;32"), exit.label));
        links.append(Esc::Link(exit.direction, DirectionName(exit.direction)));
        map.append(DirectionName(exit.direction) + S("：") + exit.label);
    }
    Send(S("003"), exits.join(S("$zj#")));
    // The map line uses the short form: ESC, the three-digit code, then the text.
    Write((Esc::ESC + S("004") + Esc::Color(S("1;36"), S("【%1】").arg(room->region))
           + map.join(S("  ")))
              .toUtf8()
          + "\r\n");
    QJsonArray present;
    for (const QString &id : room->spawns) {
        const WorldContent::Npc *npc = WorldContent::FindNpc(id);
        if (npc == nullptr || !IsPresent(id)) {
            continue;
        }
        present.append(
            QJsonObject{{QStringLiteral("name"),
                         Esc::Color(npc->type == S("item") ? S("37") : S("1;36"), npc->name)},
                        {QStringLiteral("cmd"), NpcCmd(id)},
                        {QStringLiteral("other_info"), npc->gender},
                        {QStringLiteral("type"), npc->type}});
    }
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        present.append(other->PeopleEntry());
    }
    Write(Envelope::Data(S("world_object_button"), present));
    Text(Esc::Size(30) + Esc::Color(S("1;37"), room->name) + S(" - ")
         + Esc::Color(S("36"), room->region) + S("$br#") + S("    ") + room->description + S("$br#")
         + S("这里明显的出口有：") + links.join(S("、")) + S("。"));
    Write(Screens::Status(_player));
    if (!_storyShown && _player.questStep < WorldContent::Story().size()) {
        _storyShown = true;
        Write(Screens::StoryPassage(_player.questStep));
    }
}

void GameSession::Move(const QString &target, const QString &leaving)
{
    if (_fight) {
        Notice(S("你正在战斗中，无法离开！"));
        return;
    }
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        other->Write(Envelope::Object(
            QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                        {QStringLiteral("cmd"), S("look_player ") + _player.name}}));
        other->Write(Envelope::Text(Name(_player.name) + leaving));
    }
    _player.room = target;
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        other->Write(Envelope::Data(S("world_object_button"), QJsonArray{PeopleEntry()}));
        other->Write(Envelope::Text(Name(_player.name) + S("走了过来。")));
    }
    ShowRoom();
}

void GameSession::LookAt(const QString &id)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(id);
    if (npc == nullptr || !IsPresent(id)) {
        Notice(S("这里没有这个人。"));
        return;
    }
    QString card = Esc::Color(S("1;36"), npc->name);
    if (!npc->title.isEmpty()) {
        card = Esc::Color(S("33"), S("「%1」").arg(npc->title)) + card;
    }
    card += S("$br#") + npc->description;
    Send(S("007"), card);
    QStringList buttons;
    if (npc->type == S("item")) {
        if (!npc->takeItem.isEmpty()) {
            buttons.append(S("拾取:get ") + id);
        }
        buttons.append(S("查看:lookat ") + id);
    } else {
        buttons.append(S("交谈:ask ") + id);
        if (npc->fightable) {
            buttons.append(Esc::Color(S("1;31"), S("战斗")) + S(":fight ") + id);
        }
        Write(Envelope::Data(S("man_base_info"),
                             QJsonObject{{QStringLiteral("title"), npc->title},
                                         {QStringLiteral("gender"), npc->gender},
                                         {QStringLiteral("per"), npc->per},
                                         {QStringLiteral("type"), npc->type},
                                         {QStringLiteral("state"), S("other")},
                                         {QStringLiteral("nickname"), npc->nickname},
                                         {QStringLiteral("vip"), npc->vip},
                                         {QStringLiteral("base_id"), id}}));
    }
    Send(S("008"), S("$1#") + buttons.join(S("$zj#")));
}

void GameSession::Ask(const QString &id)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(id);
    if (npc == nullptr || !IsPresent(id) || npc->type == S("item")) {
        Notice(S("这里没有这个人。"));
        return;
    }
    if (id == S("shuoshuren")) {
        Send(S("009"),
             S("$1,2#听书:ask shuoshuren about story$zj#打听:") + Esc::ESC + S("020")
                 + S("打听身世|ask shuoshuren about yupei$z2#打听武馆|ask shuoshuren about wuguan")
                 + S("$zj#离开:bye"));
    } else if (id == S("xiaoer")) {
        Write(Screens::QuickDialog(
            Name(npc->name) + S("笑道：「客官是要住店，还是打听消息？」"),
            {{S("住店(十两)"), S("sleep")}, {S("打听"), S("ask xiaoer about news")}}));
    } else if (id == S("zhanggui")) {
        Write(Screens::Shop(QString()));
    } else if (id == S("shizhe")) {
        Write(Screens::SectList());
    } else {
        Text(Name(npc->name) + S("说道：「") + (npc->talk.isEmpty() ? S("……") : npc->talk.first())
             + S("」"));
    }
}

void GameSession::Take(const QString &id)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(id);
    if (npc == nullptr || !IsPresent(id) || npc->takeItem.isEmpty()) {
        Notice(S("这里没有这样东西可以拿。"));
        return;
    }
    _beaten.insert(id, QDateTime::currentMSecsSinceEpoch() + _server.Interval(kRespawnMs));
    Write(Envelope::Object(QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                                       {QStringLiteral("cmd"), NpcCmd(id)}}));
    const QString uid = _player.Give(npc->takeItem, 1);
    Write(Screens::ItemChange(_player, *_player.FindCarried(uid)));
    Text(S("你捡起") + Screens::ItemLabel(npc->takeItem) + S("。"));
}

void GameSession::ChangedItem(const QString &uid, const PlayerState::Carried &before)
{
    if (PlayerState::Carried *carried = _player.FindCarried(uid)) {
        Write(Screens::ItemChange(_player, *carried));
        return;
    }
    PlayerState::Carried gone = before;
    gone.amount = 0;
    Write(Screens::ItemChange(_player, gone));
}

void GameSession::Use(const QString &uid, int count)
{
    PlayerState::Carried *carried = _player.FindCarried(uid);
    const WorldContent::Item *item = carried ? WorldContent::FindItem(carried->itemId) : nullptr;
    if (item == nullptr || carried->inv != S("beibao")) {
        Notice(S("你身上没有这样东西。"));
        return;
    }
    if (item->heal <= 0) {
        Notice(S("这东西不能吃也不能用。"));
        return;
    }
    count = qBound(1, count, carried->amount);
    const PlayerState::Carried before = *carried;
    _player.Take(uid, count);
    _player.hp = qMin(_player.maxHp, _player.hp + item->heal * count);
    ChangedItem(uid, before);
    Text(S("你用了%1%2，感觉好多了。").arg(count).arg(Screens::ItemLabel(item->id)));
    Write(Screens::Status(_player));
}

void GameSession::Drop(const QString &uid, int count)
{
    PlayerState::Carried *carried = _player.FindCarried(uid);
    if (carried == nullptr) {
        Notice(S("你身上没有这样东西。"));
        return;
    }
    count = qBound(1, count, carried->amount);
    const PlayerState::Carried before = *carried;
    _player.Take(uid, count);
    ChangedItem(uid, before);
    Text(S("你丢下了%1件%2。").arg(count).arg(Screens::ItemLabel(before.itemId)));
}

void GameSession::Store(const QString &uid, const QString &inv)
{
    PlayerState::Carried *carried = _player.FindCarried(uid);
    if (carried == nullptr || carried->inv == inv) {
        Notice(S("没有这样东西。"));
        return;
    }
    if (uid == _player.weapon || uid == _player.armor) {
        Notice(S("先把它卸下来再说。"));
        return;
    }
    carried->inv = inv;
    Write(Screens::ItemChange(_player, *carried));
    Text(inv == S("cangku") ? S("你把%1存进了仓库。").arg(Screens::ItemLabel(carried->itemId))
                            : S("你从仓库取出了%1。").arg(Screens::ItemLabel(carried->itemId)));
}

void GameSession::Wield(const QString &uid, bool wield)
{
    if (uid == S("all")) {
        _player.weapon.clear();
        _player.armor.clear();
        Text(S("你卸下了全身的装备。"));
        Write(Screens::Equipment(_player, S("weapon")));
        return;
    }
    PlayerState::Carried *carried = _player.FindCarried(uid);
    const WorldContent::Item *item = carried ? WorldContent::FindItem(carried->itemId) : nullptr;
    if (item == nullptr || item->slot.isEmpty() || carried->inv != S("beibao")) {
        Notice(S("你身上没有可以装备的这样东西。"));
        return;
    }
    QString &slot = item->slot == S("weapon") ? _player.weapon : _player.armor;
    slot = wield ? uid : QString();
    Text((wield ? S("你装备了") : S("你卸下了")) + Screens::ItemLabel(item->id) + S("。"));
    Write(Screens::ItemChange(_player, *carried));
    Write(Screens::Equipment(_player, item->slot));
}

void GameSession::Buy(const QString &itemId)
{
    const WorldContent::Item *item = WorldContent::FindItem(itemId);
    if (item == nullptr || item->price <= 0) {
        Notice(S("这里不卖这样东西。"));
        return;
    }
    if (_player.silver < item->price) {
        Notice(S("你的银子不够。"));
        return;
    }
    _player.silver -= item->price;
    const QString uid = _player.Give(itemId, 1);
    Write(Screens::ItemChange(_player, *_player.FindCarried(uid)));
    Text(S("你花了%1两银子买下了%2。").arg(item->price).arg(Screens::ItemLabel(itemId)));
}

void GameSession::Sell(const QString &itemId)
{
    for (const PlayerState::Carried &carried : _player.items) {
        if (carried.itemId == itemId && carried.inv == S("beibao")) {
            const PlayerState::Carried before = carried;
            _player.Take(before.uid, 1);
            _player.silver += 8;
            ChangedItem(before.uid, before);
            Text(S("你卖掉了%1，得到八两银子。").arg(Screens::ItemLabel(itemId)));
            return;
        }
    }
    Notice(S("你身上没有这样东西。"));
}

void GameSession::Join(const QString &sectName)
{
    if (WorldContent::FindSect(sectName) == nullptr) {
        Notice(S("没有这个门派。"));
        return;
    }
    if (!_player.sect.isEmpty()) {
        Notice(S("你已经是%1弟子了。").arg(_player.sect));
        return;
    }
    _player.sect = sectName;
    Save();
    Text(S("恭喜你拜入") + Esc::Color(S("1;33"), sectName) + S("！从此你便是本门弟子了。"));
    Write(Screens::SectResidence(sectName));
}

void GameSession::StartFight(const QString &id)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(id);
    if (npc == nullptr || !IsPresent(id)) {
        Notice(S("这里没有这个人。"));
        return;
    }
    if (!npc->fightable) {
        Notice(S("这里不准打架。"));
        return;
    }
    if (_fight) {
        Notice(S("你已经在战斗中了！"));
        return;
    }
    _fight = Fight{id, npc->maxHp, npc->maxHp, 0};
    Send(S("fight_start"), npc->name);
    Text(Esc::Color(S("1;31"), S("你对着%1大喝一声：「看招！」").arg(npc->name)));
    Send(S("022"), NpcCmd(id) + S("$zj#%1:%1:%2").arg(_fight->hp).arg(_fight->maxHp));
    _fightTimer.start();
}

void GameSession::Strike(int damage, const QString &text)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(_fight->npc);
    QString line = text;
    line.replace(S("$N"), S("你")).replace(S("$n"), npc->name);
    _fight->hp = qMax(0, _fight->hp - damage);
    Text(line + Esc::Color(S("1;31"), S("（%1点伤害）").arg(damage)));
    Send(S("022"),
         NpcCmd(_fight->npc)
             + S("$zj#%1:%2:%3").arg(_fight->hp).arg(_fight->maxHp).arg(_fight->maxHp));
}

void GameSession::OnFightRound()
{
    if (!_fight) {
        _fightTimer.stop();
        return;
    }
    const WorldContent::Npc *npc = WorldContent::FindNpc(_fight->npc);
    ++_fight->round;
    Strike(_player.Attack() / 2 + _fight->round % 3, S("$N一拳打向$n，正中要害！"));
    if (_fight->hp <= 0) {
        EndFight(true);
        return;
    }
    const int hurt = qMax(1, npc->attack - _player.Defence() + _fight->round % 4);
    _player.hp = qMax(0, _player.hp - hurt);
    Text(Esc::Color(S("31"), S("%1扑了上来，你躲闪不及，受了%2点伤。").arg(npc->name).arg(hurt)));
    Write(Screens::Status(_player));
    if (_player.hp <= _player.maxHp / 10) {
        EndFight(false);
    }
}

void GameSession::EndFight(bool won)
{
    _fightTimer.stop();
    const Fight fight = *_fight;
    _fight.reset();
    const WorldContent::Npc *npc = WorldContent::FindNpc(fight.npc);
    Send(S("fight_end"), npc->name);
    if (!won) {
        Text(Esc::Color(S("1;31"), S("你眼前一黑，败下阵来……"))
             + S("$br#醒来时，你已躺在醉仙楼的客房里。"));
        _player.hp = _player.maxHp / 2;
        Move(WorldContent::RestRoom(), S("被人抬走了。"));
        return;
    }
    _player.exp += npc->exp;
    _player.potential += npc->exp / 2;
    _player.silver += npc->silver;
    Text(Esc::Color(S("1;33"), S("%1倒在地上，再也爬不起来了。").arg(npc->name))
         + S("$br#你获得了%1点经验、%2点潜能。").arg(npc->exp).arg(npc->exp / 2));
    _beaten.insert(fight.npc, QDateTime::currentMSecsSinceEpoch() + _server.Interval(kRespawnMs));
    Write(Envelope::Object(QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                                       {QStringLiteral("cmd"), NpcCmd(fight.npc)}}));
    if (!npc->drop.isEmpty()) {
        const QString uid = _player.Give(npc->drop, 1);
        Write(Screens::ItemChange(_player, *_player.FindCarried(uid)));
        Text(S("你从%1身上搜出了%2。").arg(npc->name, Screens::ItemLabel(npc->drop)));
    }
    Write(Screens::Status(_player));
    Save();
}

void GameSession::OnCommand(const QString &line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString verb = Alias(space < 0 ? line : line.left(space));
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const WorldContent::Room *room = WorldContent::FindRoom(_player.room);

    for (const WorldContent::Exit &exit : room->exits) {
        if (exit.direction.compare(verb, Qt::CaseInsensitive) == 0) {
            Move(exit.target, S("往%1离开了。").arg(DirectionName(exit.direction)));
            return;
        }
    }
    if (Compass().contains(verb) || verb == S("up") || verb == S("down") || verb == S("enter")
        || verb == S("out")) {
        Notice(S("这个方向没有出路。"));
    } else if (verb == S("look")) {
        if (rest.isEmpty()) {
            ShowRoom();
        } else {
            LookAt(rest);
        }
    } else if (verb == S("look_npc") || verb == S("lookat")) {
        LookAt(rest);
    } else if (verb == S("look_player")) {
        Send(S("007"),
             Esc::Color(S("1;33"), rest) + S("$br#一位行走江湖的") + Esc::Color(S("36"), S("侠客"))
                 + S("。"));
    } else if (verb == S("ask")) {
        if (args.size() >= 3 && args[1] == S("about")) {
            Text(S("你向%1打听有关「%2」的消息。$br#")
                     .arg(args[0], Esc::PlayerText(args.mid(2).join(S(" ")), 20))
                 + S("对方想了想，说道：「这个嘛……你去") + Esc::Link(S("goto wuguan"), S("武馆"))
                 + S("看看吧。」"));
        } else {
            Ask(rest);
        }
    } else if (verb == S("bye")) {
        Text(S("你告辞离开。"));
    } else if (verb == S("get")) {
        Take(rest);
    } else if (verb == S("fight") || verb == S("kill")) {
        StartFight(rest);
    } else if (verb == S("perform")) {
        if (!_fight) {
            Notice(S("你不在战斗中。"));
            return;
        }
        for (auto it = _player.skills.begin(); it != _player.skills.end(); ++it) {
            for (const WorldContent::Perform &perform :
                 WorldContent::FindSkill(it.key())->performs) {
                if (perform.command == line) {
                    if (_player.force < perform.forceCost) {
                        Notice(S("你的内力不够。"));
                        return;
                    }
                    _player.force -= perform.forceCost;
                    Strike(perform.damage + it.value() / 2, Esc::Color(S("1;35"), perform.text));
                    if (_fight->hp <= 0) {
                        EndFight(true);
                    }
                    return;
                }
            }
        }
        Notice(S("你不会这一招。"));
    } else if (verb == S("score") || verb == S("hp")) {
        Write(Screens::Status(_player));
        Text(S("【%1】气血 %2/%3  内力 %4/%5  经验 %6  银两 %7")
                 .arg(_player.name)
                 .arg(_player.hp)
                 .arg(_player.maxHp)
                 .arg(_player.force)
                 .arg(_player.maxForce)
                 .arg(_player.exp)
                 .arg(_player.silver));
    } else if (verb == S("new_myscore")) {
        Write(Screens::Score(_player));
    } else if (verb == S("day_quest")) {
        Write(Screens::DayQuest());
    } else if (verb == S("new_skills")) {
        Write(Screens::SkillPage(_player, rest));
    } else if (verb == S("zhaoshi")) {
        Write(Screens::SkillList(_player));
    } else if (verb == S("practice")) {
        if (!_player.skills.contains(rest) || _player.potential < 10) {
            Notice(S("你的潜能不够，或者不会这门功夫。"));
            return;
        }
        _player.potential -= 10;
        ++_player.skills[rest];
        Text(S("你练习了一会儿%1，觉得有所进步。").arg(WorldContent::FindSkill(rest)->name));
        Write(Screens::Status(_player));
    } else if (verb == S("new_inventory_beibao") || verb == S("i")) {
        Write(Screens::Inventory(_player));
    } else if (verb == S("use") && args.size() == 2) {
        Use(args[1], args[0].toInt());
    } else if (verb == S("drop") && args.size() == 2) {
        Drop(args[1], args[0].toInt());
    } else if (verb == S("store") || verb == S("fetch")) {
        Store(rest, verb == S("store") ? S("cangku") : S("beibao"));
    } else if (verb == S("wield") || verb == S("unwield")) {
        Wield(rest, verb == S("wield"));
    } else if (verb == S("look_item")) {
        PlayerState::Carried *carried = _player.FindCarried(rest);
        if (carried == nullptr) {
            Notice(S("你身上没有这样东西。"));
        } else {
            Text(Screens::ItemLabel(carried->itemId) + S("：")
                 + WorldContent::FindItem(carried->itemId)->description);
        }
    } else if (verb == S("equip_ui")) {
        Write(Screens::Equipment(_player, rest));
    } else if (verb == S("game_shop")) {
        Write(Screens::Shop(rest));
    } else if (verb == S("buy")) {
        Buy(rest);
    } else if (verb == S("sell")) {
        Sell(rest);
    } else if (verb == S("new_family")) {
        Write(_player.sect.isEmpty() ? Screens::SectList() : Screens::SectResidence(_player.sect));
    } else if (verb == S("join_family")) {
        Join(rest);
    } else if (verb == S("family_go") || verb == S("family_ask")) {
        Text(S("你在%1四处看了看，同门弟子正在用功。").arg(Esc::PlayerText(rest, 12)));
    } else if (verb == S("quest")) {
        if (_player.questStep + 1 < WorldContent::Story().size()) {
            ++_player.questStep;
            Write(Screens::StoryPassage(_player.questStep));
        } else {
            _player.questStep = int(WorldContent::Story().size());
            Text(S("序章已经结束，你的江湖路才刚刚开始。"));
        }
    } else if (verb == S("common_order")) {
        Send(S("020"),
             S("$1#状态|score$zj#技能|new_skills$zj#背包|new_inventory_beibao$zj#每日|day_quest$zj#"
               "地图|big_map"));
    } else if (verb == S("big_map")) {
        Write(Screens::Navigation(rest));
    } else if (verb == S("goto")) {
        if (WorldContent::FindRoom(rest) == nullptr) {
            Notice(S("没有这个地方。"));
        } else {
            Move(rest, S("匆匆离去。"));
        }
    } else if (verb == S("sleep")) {
        if (!room->restful) {
            Notice(S("这里不是睡觉的地方。"));
        } else if (_player.silver < 10) {
            Notice(S("你的银子不够。"));
        } else {
            _player.silver -= 10;
            _player.hp = _player.maxHp;
            _player.force = _player.maxForce;
            Text(S("你美美地睡了一觉，精神饱满。"));
            Write(Screens::Status(_player));
        }
    } else if (verb == S("rename")) {
        Send(S("001"), S("请输入你想对大家说的话$zj#chat $txt#"));
    } else if (verb == S("chat")) {
        const QString said = Esc::PlayerText(rest, 120);
        if (said.isEmpty()) {
            Notice(S("你想说什么？"));
            return;
        }
        _server.Broadcast(Envelope::Message(S("100"),
                                            Esc::Color(S("1;32"), S("【闲聊】"))
                                                + Esc::Color(S("1;33"), _player.name) + S("：")
                                                + said));
    } else if (verb == S("help")) {
        Text(S("常用指令：") + Esc::Link(S("look"), S("观察")) + S("、")
             + Esc::Link(S("score"), S("状态")) + S("、") + Esc::Link(S("common_order"), S("常用"))
             + S("、") + Esc::Link(S("big_map"), S("地图")) + S("、")
             + Esc::Link(S("rename"), S("喊话")) + S("、") + Esc::Link(S("quit"), S("退出")));
    } else if (verb == S("quit")) {
        Kick(S("欢迎下次再来！"));
    } else {
        Text(S("什么？这里没有「%1」这个指令。").arg(Esc::PlayerText(verb, 16)));
    }
}

} // namespace MudWorld
