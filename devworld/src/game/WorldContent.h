#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace MudWorld {

// The fixed content of the small world: rooms, people and objects, items, skills, sects and
// the main quest's passages. Texts are in the escape language; "$N" in a fight text stands for
// the attacker and "$n" for the one attacked.
class WorldContent final
{
public:
    struct Exit
    {
        QString direction; // the command that takes it: a compass name or a word like "up"
        QString target;    // room id
    };

    struct Room
    {
        QString id;
        QString name;      // full name, shown as the room title
        QString shortName; // at most four characters, for the map
        QString region;
        QString description;
        QList<Exit> exits;
        QStringList spawns; // ids of the people and objects found here
        bool restful = false; // resting here restores health
    };

    struct Perform
    {
        QString id;    // the word after "perform"
        QString name;
        QString color;
        int damage = 0;
        int forceCost = 0;
        QString text;
    };

    struct Skill
    {
        QString id;
        QString name;
        QString kind; // "basic", "special" or "knowledge"
        QString path; // the basic skill it builds on, for the skill list's "path"
        QString description;
        QList<Perform> performs;
    };

    struct Item
    {
        QString id;
        QString name;
        QString color;
        QString classify; // category shown in the inventory
        int price = 0;    // in taels of silver; 0 cannot be bought
        int heal = 0;     // health restored by using it
        QString slot;     // "weapon", "armor" or empty
        int attack = 0;
        int defence = 0;
        bool bound = false;
        QString description;
    };

    struct Npc
    {
        QString id;
        QString name;
        QString color;
        QString type;   // "npc" (a person), "beast" or "item" (an object)
        QString gender; // "男性", "女性" or empty
        QString title;
        QString nickname;
        int vip = 0;
        int per = 0; // looks, 10 to 30
        QString description;
        bool fightable = false;
        bool fightsBack = true;
        int maxHp = 100;
        int attack = 10;
        int defence = 5;
        int exp = 0;
        int silver = 0;
        QString drop;      // item left behind when beaten
        QString takeItem;  // objects that can be picked up give this item
        QString ask;       // "options", "dialog" or empty: what asking them opens
        QStringList talk;  // lines they say when asked
    };

    struct Sect
    {
        QString name;
        QString category; // "good", "neutral" or "evil": the list of the sect panel it is in
        QString intro;
        QString skill;
        QString seat;
        QStringList buildings;
        QStringList people;
    };

    struct Passage
    {
        QString text;
        QString option;
    };

    [[nodiscard]] static const QList<Room> &Rooms();
    [[nodiscard]] static const Room *FindRoom(const QString &id);
    [[nodiscard]] static QString StartRoom();
    [[nodiscard]] static QString RestRoom();

    [[nodiscard]] static const QList<Npc> &Npcs();
    [[nodiscard]] static const Npc *FindNpc(const QString &id);

    [[nodiscard]] static const QList<Item> &Items();
    [[nodiscard]] static const Item *FindItem(const QString &id);
    // Items the shop sells, by its categories.
    [[nodiscard]] static QStringList ShopCategories();
    [[nodiscard]] static QStringList ShopItems(const QString &category);

    [[nodiscard]] static const QList<Skill> &Skills();
    [[nodiscard]] static const Skill *FindSkill(const QString &id);
    // The special skill a starting style or a sect teaches.
    [[nodiscard]] static QString SkillOfStyle(const QString &style);
    [[nodiscard]] static QString SkillOfSect(const QString &sect);

    [[nodiscard]] static const QList<Sect> &Sects();
    [[nodiscard]] static const Sect *FindSect(const QString &name);

    [[nodiscard]] static const QList<Passage> &Story();
    // Things the people of the town say on the rumour channel now and then.
    [[nodiscard]] static const QStringList &Rumours();
};

} // namespace MudWorld
