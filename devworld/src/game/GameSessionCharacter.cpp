/*
 * Answers the commands about the player's own character, often by building a page from `_player`
 * in Screens and writing it to the client. Status, score, skill lists and the sect page leave the
 * character as it is. Practice, joining a sect and the story change `_player` first and write
 * afterwards, so the client is shown the new values. Joining is the one step here that also stores
 * the character at once.
 */
#include "Envelope.h"
#include "Esc.h"
#include "GameSession.h"
#include "GameSessionText.h"
#include "Screens.h"
#include "WorldContent.h"

// The character itself: status, skills and practice, the sect, the story and the short menu.
namespace MudWorld {

using namespace SessionText;

void GameSession::OnScore(const Command &)
{
    Write(Screens::Status(_player));
    Text(S("【%1】气血 %2/%3  内力 %4/%5  经验 %6  银两 %7")
             .arg(_player.name)
             .arg(_player.hp)
             .arg(_player.maxHp)
             .arg(_player.force)
             .arg(_player.maxForce)
             .arg(_player.exp)
             .arg(_player.silver));
}

void GameSession::OnMyScore(const Command &)
{
    Write(Screens::Score(_player));
}

void GameSession::OnDayQuest(const Command &)
{
    Write(Screens::DayQuest());
}

void GameSession::OnSkills(const Command &command)
{
    Write(Screens::SkillPage(_player, command.rest));
}

void GameSession::OnMoves(const Command &)
{
    Write(Screens::SkillList(_player));
}

void GameSession::OnPractice(const Command &command)
{
    const QString &skill = command.rest;
    // The `contains` test keeps `skills[skill]` below from creating an entry for a skill the
    // player does not have. Each level costs 10 potential: with 25, two practices succeed and the
    // third is refused at 5.
    if (!_player.skills.contains(skill) || _player.potential < 10) {
        Notice(S("你的潜能不够，或者不会这门功夫。"));
        return;
    }
    _player.potential -= 10;
    ++_player.skills[skill];
    const WorldContent::Skill *known = WorldContent::FindSkill(skill);
    Text(S("你练习了一会儿%1，觉得有所进步。").arg(known ? known->name : skill));
    Write(Screens::Status(_player));
    // The skill pages show levels: the one holding this skill is sent again with the new one.
    Write(Screens::SkillPage(_player, known ? known->kind : QString()));
}

void GameSession::OnFamily(const Command &)
{
    Write(_player.sect.isEmpty() ? Screens::SectList() : Screens::SectResidence(_player.sect));
}

void GameSession::OnJoinFamily(const Command &command)
{
    Join(command.rest);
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
    // Set after both checks, so a character who has a sect cannot join another here, and saved
    // before the client is told.
    _player.sect = sectName;
    Save();
    Text(S("恭喜你拜入") + Esc::Color(S("1;33"), sectName) + S("！从此你便是本门弟子了。"));
    Write(Screens::SectResidence(sectName));
}

void GameSession::OnFamilyVisit(const Command &command)
{
    Text(S("你在%1四处看了看，同门弟子正在用功。").arg(Esc::PlayerText(command.rest, 12)));
}

void GameSession::OnQuest(const Command &)
{
    // With a story of 5 passages, step 3 becomes 4 and passage 4 is sent. The next call fails on 5
    // < 5, sets the step to 5, and later calls repeat the closing line.
    if (_player.questStep + 1 < WorldContent::Story().size()) {
        ++_player.questStep;
        Write(Screens::StoryPassage(_player.questStep));
    } else {
        _player.questStep = int(WorldContent::Story().size());
        Text(S("序章已经结束，你的江湖路才刚刚开始。"));
    }
}

void GameSession::OnCommonOrder(const Command &)
{
    Send(S("020"),
         S("$1#状态|score$zj#技能|new_skills$zj#背包|new_inventory_beibao$zj#每日|day_quest$zj#"
           "地图|big_map"));
}

} // namespace MudWorld
