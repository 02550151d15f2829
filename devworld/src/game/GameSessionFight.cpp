/*
 * Runs the player's fight against one NPC, with its state in `_fight` from StartFight() to
 * EndFight(). In an ordinary fight the timer drives OnFightRound(), where both sides strike, and
 * OnPerform() adds the player's moves between ticks. A training fight starts no timer and counts
 * down by one with each move. Strike() and EndFight() read `_fight` unchecked, so it must be set
 * when they are called. Strike() does not end a fight: its caller tests the opponent's hp
 * afterwards.
 */
#include "Envelope.h"
#include "Esc.h"
#include "GameServer.h"
#include "GameSession.h"
#include "GameSessionText.h"
#include "Screens.h"
#include "WorldContent.h"

#include <QDateTime>
#include <QJsonObject>

// Fights: one opponent at a time, a round on every tick of the fight timer, moves in between.
namespace MudWorld {

using namespace SessionText;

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
    // Here hp and maxHp count moves, not health, and the return before `_fightTimer.start()` means
    // that nothing hits back. With 5 training moves the client is sent 5:5:5.
    if (npc->trainingMoves > 0) {
        // Lasts as long as the moves take: one player's casting can be watched from start to end.
        _fight = Fight{id, npc->trainingMoves, npc->trainingMoves, 0, true};
        Send(S("fight_start"), npc->name);
        Text(S("你摆开架势，对着%1练起招来。它经得起%2招。").arg(npc->name).arg(npc->trainingMoves));
        Send(S("022"), NpcCmd(id) + S("$zj#%1:%1:%1").arg(_fight->hp));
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
    // The two marks differ only in case, which QString::replace heeds by default: `$N` is the
    // player, `$n` the opponent.
    line.replace(S("$N"), S("你")).replace(S("$n"), npc->name);
    // Held at 0: a hit of 30 on 12 hp leaves 0, not -18, in the message to the client.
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
    // The round number adds 0 to 2 to the blow: with Attack() at 21, round 1 deals 10 + 1 and
    // round 3 deals 10 + 0.
    Strike(_player.Attack() / 2 + _fight->round % 3, S("$N一拳打向$n，正中要害！"));
    // Checked before the counterblow, so a beaten opponent deals no damage in its last round. The
    // return is needed because EndFight() has emptied `_fight`.
    if (_fight->hp <= 0) {
        EndFight(true);
        return;
    }
    // At least 1 gets through however high the defence is: attack 12, Defence() 15 and round 2
    // give -1, which is raised to 1.
    const int hurt = qMax(1, npc->attack - _player.Defence() + _fight->round % 4);
    _player.hp = qMax(0, _player.hp - hurt);
    Text(Esc::Color(S("31"), S("%1扑了上来，你躲闪不及，受了%2点伤。").arg(npc->name).arg(hurt)));
    Write(Screens::Status(_player));
    // Defeat comes at a tenth of maxHp, not at 0: with maxHp 120 the fight is lost at 12 or less.
    if (_player.hp <= _player.maxHp / 10) {
        EndFight(false);
    }
}

void GameSession::EndFight(bool won)
{
    _fightTimer.stop();
    // Copied before the reset, because the NPC id and the training flag are still needed below,
    // while Move() and Save() must run with no fight set.
    const Fight fight = *_fight;
    _fight.reset();
    const WorldContent::Npc *npc = WorldContent::FindNpc(fight.npc);
    Send(S("fight_end"), npc->name);
    // Returns before the rewards and the `_beaten` entry, so a training dummy yields nothing and
    // is not marked as beaten.
    if (fight.training) {
        Text(won ? S("%1被你打得散了架，过了一会儿又被人扶了起来。").arg(npc->name)
                 : S("你收住了招式。"));
        return;
    }
    if (!won) {
        Text(Esc::Color(S("1;31"), S("你眼前一黑，败下阵来……"))
             + S("$br#醒来时，你已躺在醉仙楼的客房里。"));
        _player.hp = _player.maxHp / 2;
        Move(WorldContent::RestRoom(), S("被人抬走了。"));
        return;
    }
    // Potential grows by half the experience, rounded down: an NPC worth 25 gives 12.
    _player.exp += npc->exp;
    _player.potential += npc->exp / 2;
    _player.silver += npc->silver;
    Text(Esc::Color(S("1;33"), S("%1倒在地上，再也爬不起来了。").arg(npc->name))
         + S("$br#你获得了%1点经验、%2点潜能。").arg(npc->exp).arg(npc->exp / 2));
    _beaten.insert(fight.npc, QDateTime::currentMSecsSinceEpoch() + _server.Interval(RESPAWN_MS));
    Write(Envelope::Object(QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                                       {QStringLiteral("cmd"), NpcCmd(fight.npc)}}));
    if (!npc->drop.isEmpty()) {
        const QString uid = _player.Give(npc->drop, 1);
        Write(Screens::ItemChange(_player, *_player.FindCarried(uid)));
        Text(S("你从%1身上搜出了%2。").arg(npc->name, Screens::ItemLabel(npc->drop)));
    }
    Write(Screens::Status(_player));
    // Comes last, so that the experience, the silver and any dropped item are stored together.
    Save();
}

void GameSession::OnFight(const Command &command)
{
    StartFight(command.rest);
}

void GameSession::OnHalt(const Command &)
{
    // An ordinary fight cannot be halted. For a training one, `won` as false merely selects the
    // text about holding back and costs the player nothing.
    if (!_fight || !_fight->training) {
        Notice(_fight ? S("生死相搏，岂能说停就停！") : S("你不在战斗中。"));
        return;
    }
    EndFight(false);
}

void GameSession::OnPerform(const Command &command)
{
    if (!_fight) {
        Notice(S("你不在战斗中。"));
        return;
    }
    const WorldContent::Npc *npc = WorldContent::FindNpc(_fight->npc);
    for (auto it = _player.skills.begin(); it != _player.skills.end(); ++it) {
        const WorldContent::Skill *skill = WorldContent::FindSkill(it.key());
        if (skill == nullptr) {
            continue;
        }
        for (const WorldContent::Perform &perform : skill->performs) {
            // Compares the whole command line, not just the verb, and looks only through skills
            // the player has, so a move of an unlearned skill ends at the notice below the loops.
            if (perform.command != command.line) {
                continue;
            }
            if (_player.force < perform.forceCost) {
                Notice(S("你的内力不够。"));
                return;
            }
            _player.force -= perform.forceCost;
            if (_fight->training) {
                --_fight->hp;
                QString line = perform.text;
                line.replace(S("$N"), S("你")).replace(S("$n"), npc->name);
                Text(Esc::Color(S("1;35"), line)
                     + S("%1晃了一晃（还经得起%2招）。").arg(npc->name).arg(_fight->hp));
                Send(S("022"), NpcCmd(_fight->npc) + S("$zj#%1:%2:%2").arg(_fight->hp).arg(_fight->maxHp));
                if (_fight->hp <= 0) {
                    EndFight(true);
                }
                return;
            }
            // Half the skill level is added to the move's own damage: 30 at level 25 makes 42. The
            // opponent does not answer here but on the next timer tick.
            Strike(perform.damage + it.value() / 2, Esc::Color(S("1;35"), perform.text));
            if (_fight->hp <= 0) {
                EndFight(true);
            }
            return;
        }
    }
    Notice(S("你不会这一招。"));
}

} // namespace MudWorld
