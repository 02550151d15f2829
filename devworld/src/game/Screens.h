#pragma once

#include "PlayerState.h"

#include <QByteArray>
#include <QString>

namespace MudWorld {

// The structured screens the client shows, each written as the one line the server sends.
class Screens final
{
public:
    // Code "012": the status triples and the player's name.
    [[nodiscard]] static QByteArray Status(const PlayerState &player);
    // Code "beibao_system": both containers.
    [[nodiscard]] static QByteArray Inventory(const PlayerState &player);
    // Code "update_obj_data" for one stack; a stack that is gone is sent with amount 0.
    [[nodiscard]] static QByteArray ItemChange(const PlayerState &player,
                                               const PlayerState::Carried &carried);
    [[nodiscard]] static QByteArray Equipment(const PlayerState &player, const QString &group);
    // Code "skills_popup"; `page` is "basic" or "special".
    [[nodiscard]] static QByteArray SkillPage(const PlayerState &player, const QString &page);
    // Code "招式": the moves the player can cast.
    [[nodiscard]] static QByteArray SkillList(const PlayerState &player);
    [[nodiscard]] static QByteArray Shop(const QString &category);
    [[nodiscard]] static QByteArray SectList();
    [[nodiscard]] static QByteArray SectResidence(const QString &sect);
    [[nodiscard]] static QByteArray Score(const PlayerState &player);
    [[nodiscard]] static QByteArray DayQuest();
    [[nodiscard]] static QByteArray Navigation(const QString &region);
    // Code "new_player_quest" for passage `step`.
    [[nodiscard]] static QByteArray StoryPassage(int step);
    [[nodiscard]] static QByteArray QuickDialog(const QString &title,
                                                const QList<QPair<QString, QString>> &buttons);
    [[nodiscard]] static QString ItemLabel(const QString &itemId);
};

} // namespace MudWorld
