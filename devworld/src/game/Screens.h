#pragma once

#include "PlayerState.h"

#include <QByteArray>
#include <QHash>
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
    // A shop page: buying from one category, or selling what is carried.
    struct ShopPage
    {
        bool selling = false;
        QString category; // the category bought from
    };
    // The page the words after "game_shop" ask for: "sell", "buy CATEGORY", or a category; the
    // first category when none is named.
    [[nodiscard]] static ShopPage ReadShopPage(const QString &words);
    // The command that asks for the page again.
    [[nodiscard]] static QString ShopCommand(const ShopPage &page);
    // Code "game_shop": the page with the shop's stock (item id to how many are left).
    [[nodiscard]] static QByteArray
    Shop(const PlayerState &player, const ShopPage &page, const QHash<QString, int> &stock);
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
