/*
 * Turns a player's commands to move, look, ask and sleep into changes of `_player` and messages
 * for the client. Leaving by an exit and `goto` both end in `Move`, which tells the old room,
 * changes `_player.room`, tells the new room and then draws it with `ShowRoom`. Looking at someone
 * and talking to them both depend on `IsPresent`, so whatever `_beaten` still holds back can be
 * neither seen nor addressed. The lists that are sent carry ready commands as text, so what a
 * button does is settled when the list is built.
 */
#include "Envelope.h"
#include "Esc.h"
#include "GameServer.h"
#include "GameSession.h"
#include "GameSessionText.h"
#include "Screens.h"
#include "WorldContent.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

// Where the player is: the room, its exits and people, moving, and talking to the world's own.
namespace MudWorld {

using namespace SessionText;

namespace {

// These words count as directions even where the room has no such exit, so that `TryExit` can
// answer them with a refusal.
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

// A direction missing from the table is returned as it stands, so an unusual exit still gets a
// name in links and messages.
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

} // namespace

// True means that the verb has been dealt with, which includes a direction that leads nowhere from
// here. False means that it is no direction at all. The room's own exits are tried first, so an
// exit may use a word that is in none of the fixed lists.
bool GameSession::TryExit(const Command &command)
{
    const WorldContent::Room *room = WorldContent::FindRoom(_player.room);
    for (const WorldContent::Exit &exit : room->exits) {
        if (exit.direction.compare(command.verb, Qt::CaseInsensitive) == 0) {
            // `Move` may refuse because of a fight, and the verb still counts as handled. The text
            // follows the player's name in the old room: leaving by `north` gives "往北离开了。".
            Move(exit.target, S("往%1离开了。").arg(DirectionName(exit.direction)));
            return true;
        }
    }
    const QString &verb = command.verb;
    if (Compass().contains(verb) || verb == S("up") || verb == S("down") || verb == S("enter")
        || verb == S("out")) {
        Notice(S("这个方向没有出路。"));
        return true;
    }
    return false;
}

QString GameSession::NpcCmd(const QString &id) const
{
    return S("look_npc ") + id;
}

// Two things are needed: the id is among the room's spawns, and the time stored for it in
// `_beaten` is not in the future. An id without an entry reads as 0 and is therefore present. No
// timer brings anybody back; the clock is simply compared again at each call.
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
    // One pass fills three lists, because each exit is shown in three forms: as a direction with
    // its label, as a link in the description, and as a piece of the map line.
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
        // The lookup comes first because a spawn id may have no entry in the world's table; such
        // an id is passed over, like one that is away for now.
        if (npc == nullptr || !IsPresent(id)) {
            continue;
        }
        present.append(QJsonObject{{QStringLiteral("name"),
                                    Esc::Color(npc->type == S("item")     ? S("37")
                                               : npc->type == S("animal") ? S("1;31")
                                                                          : S("1;36"),
                                               npc->name)},
                                   {QStringLiteral("cmd"), NpcCmd(id)},
                                   {QStringLiteral("other_info"), npc->gender},
                                   {QStringLiteral("type"), npc->type}});
    }
    // Players follow the world's own in the same array, so the client gets everybody in a single
    // message.
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        present.append(other->PeopleEntry());
    }
    Write(Envelope::Data(S("world_object_button"), present));
    Text(Esc::Size(30) + Esc::Color(S("1;37"), room->name) + S(" - ")
         + Esc::Color(S("36"), room->region) + S("$br#") + S("    ") + room->description + S("$br#")
         + S("这里明显的出口有：") + links.join(S("、")) + S("。"));
    Write(Screens::Status(_player));
    // The flag stops the passage from coming back with every redraw, and each completed move is a
    // redraw. The test of `questStep` is needed as well: `StoryPassage` clamps its step, so a
    // finished story would show its last passage again.
    if (!_storyShown && _player.questStep < WorldContent::Story().size()) {
        _storyShown = true;
        Write(Screens::StoryPassage(_player.questStep));
    }
}

// The order matters. The first loop runs while `_player.room` still names the old room and the
// second after it has changed, so each side hears the right news. The target has to be a known
// room id, because `ShowRoom` uses it at once; `OnGoto` checks this before it calls. A fight stops
// the move before anybody is told.
void GameSession::Move(const QString &target, const QString &leaving)
{
    if (_fight) {
        Notice(S("你正在战斗中，无法离开！"));
        return;
    }
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        // The entry to take away is named by its command, not by its place in the list, so this
        // text has to agree with the command under which the player was listed.
        other->Write(Envelope::Object(
            QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                        {QStringLiteral("cmd"), S("look_player ") + _player.name}}));
        other->Write(Envelope::Text(Name(_player.name) + leaving));
    }
    _player.room = target;
    for (GameSession *other : _server.PlayersIn(_player.room, this)) {
        // This is the message `ShowRoom` uses for the full list, here with an array of one.
        other->Write(Envelope::Data(S("world_object_button"), QJsonArray{PeopleEntry()}));
        other->Write(Envelope::Text(Name(_player.name) + S("走了过来。")));
    }
    ShowRoom();
}

// The id comes from a command and may name somebody in another room or already beaten, so presence
// is tested again here and not taken from the list sent earlier. The card goes out first and the
// buttons last.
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
    // Each button is a label, a colon and a command. A thing can be picked up only if it has a
    // `takeItem`. A person also brings `actions`, which are appended unchanged and so must already
    // have this form.
    QStringList buttons;
    if (npc->type == S("item")) {
        if (!npc->takeItem.isEmpty()) {
            buttons.append(S("拾取:get ") + id);
        }
        buttons.append(S("查看:lookat ") + id);
        if (npc->fightable) {
            buttons.append(Esc::Color(S("1;33"), S("练招")) + S(":fight ") + id);
        }
    } else if (npc->type == S("animal")) {
        // A beast has nothing to say and no details to show.
        if (npc->fightable) {
            buttons.append(Esc::Color(S("1;31"), S("战斗")) + S(":fight ") + id);
        }
        buttons.append(S("查看:lookat ") + id);
    } else {
        buttons.append(S("交谈:ask ") + id);
        buttons.append(npc->actions);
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

// A thing gets the same answer as somebody who is absent, and a beast only growls. Four ids have
// an answer of their own; everybody else says the first line of `talk`, or "……" when there is
// none.
void GameSession::Ask(const QString &id)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(id);
    if (npc == nullptr || !IsPresent(id) || npc->type == S("item")) {
        Notice(S("这里没有这个人。"));
        return;
    }
    if (npc->type == S("animal")) {
        Notice(S("%1只会冲你龇牙咧嘴。").arg(npc->name));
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
        // An empty string makes `ReadShopPage` choose the buying page with the first category.
        Write(Screens::Shop(_player, Screens::ReadShopPage(QString()), _server.ShopStock()));
    } else if (id == S("shizhe")) {
        Write(Screens::SectList());
    } else {
        Text(Name(npc->name) + S("说道：「") + (npc->talk.isEmpty() ? S("……") : npc->talk.first())
             + S("」"));
    }
}

// Everything after the verb is taken as one id, so only a bare look redraws the room.
void GameSession::OnLook(const Command &command)
{
    if (command.rest.isEmpty()) {
        ShowRoom();
    } else {
        LookAt(command.rest);
    }
}

void GameSession::OnLookNpc(const Command &command)
{
    LookAt(command.rest);
}

void GameSession::OnAsk(const Command &command)
{
    const QStringList &args = command.args;
    if (args.size() >= 3 && args[1] == S("about")) {
        // Both texts are filled in by one call of `arg`, so a `%2` typed by the player in the
        // first is not replaced by the second. They are the player's own words and go through
        // `Esc::PlayerText` before they join a text in which marks such as `$br#` have a meaning.
        Text(S("你向%1打听有关「%2」的消息。$br#")
                 .arg(Esc::PlayerText(args[0], 16), Esc::PlayerText(args.mid(2).join(S(" ")), 20))
             + S("对方想了想，说道：「这个嘛……你去") + Esc::Link(S("goto wuguan"), S("武馆"))
             + S("看看吧。」"));
    } else {
        Ask(command.rest);
    }
}

void GameSession::OnBye(const Command &)
{
    Text(S("你告辞离开。"));
}

// An empty or unknown region needs no test here, since `Navigation` then shows the first one.
void GameSession::OnBigMap(const Command &command)
{
    Write(Screens::Navigation(command.rest));
}

// Any known room can be reached from anywhere, without a connecting exit. A fight still prevents
// it, inside `Move`.
void GameSession::OnGoto(const Command &command)
{
    if (WorldContent::FindRoom(command.rest) == nullptr) {
        Notice(S("没有这个地方。"));
    } else {
        Move(command.rest, S("匆匆离去。"));
    }
}

// Both tests come before the first change, so a refusal costs nothing. Exactly 10 silver is enough
// and leaves 0. Health and force are filled up; spirit and energy stay as they are.
void GameSession::OnSleep(const Command &)
{
    if (!WorldContent::FindRoom(_player.room)->restful) {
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
}

} // namespace MudWorld
