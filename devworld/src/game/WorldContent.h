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
        QString label;     // what the exit button shows
        QString target;    // room id
    };

    struct Room
    {
        QString id;
        QString name;
        QString region;
        QString description;
        QList<Exit> exits;
        QStringList spawns;   // ids of the people and objects found here
        bool restful = false; // sleeping here restores health
    };

    struct Perform
    {
        QString command; // the whole command line, for example "perform sword.jiujian"
        QString name;
        int damage = 0;
        int forceCost = 0;
        QString text;
    };

    struct Skill
    {
        QString id;
        QString name;
        QString kind; // "basic" or "special"
        QString path; // the basic skill it builds on
        QString description;
        QList<Perform> performs;
    };

    struct Item
    {
        QString id;
        QString name;
        QString classify; // category shown in the inventory
        int price = 0;    // in taels of silver; 0 cannot be bought
        int heal = 0;     // health restored by using it
        QString slot;     // "weapon", "armor" or empty
        int attack = 0;
        int defence = 0;
        QString description;
        int stock = 0; // how many the shop has at the start; it sells only what it has
        int value = 0; // what the shop pays for one; 0: it buys none
    };

    struct Npc
    {
        QString id;
        QString name;
        // "npc" (a person), "animal" (a beast: no sex, no talk) or "item" (an object lying about)
        QString type;
        QString gender; // "男性", "女性" or empty
        QString title;
        QString nickname;
        int vip = 0;
        int per = 20; // looks, 10 to 30
        QString description;
        bool fightable = false;
        int maxHp = 100;
        int attack = 10;
        int exp = 0;
        int silver = 0;
        QString drop;     // item left to the winner
        QString takeItem; // objects that can be picked up give this item
        QStringList talk;    // lines they say when asked
        QStringList actions; // more buttons of their card, each "label:command"
        // A training dummy: no rounds, nothing hurts either side but moves, and it gives way
        // after this many of them (0: an ordinary opponent).
        int trainingMoves = 0;
    };

    struct Sect
    {
        QString name;
        QString category; // "good", "neutral" or "evil": the list of the sect panel it is in
        QString intro;
        QString skill;
        QStringList buildings;
        QStringList people;
    };

    struct Passage
    {
        QString chapter; // the heading of the chapter the passage opens or continues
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
    [[nodiscard]] static QStringList ShopCategories();
    [[nodiscard]] static QStringList ShopItems(const QString &category);
    // The shop page an item is listed on.
    [[nodiscard]] static QString ShopCategoryOf(const QString &itemId);

    [[nodiscard]] static const QList<Skill> &Skills();
    [[nodiscard]] static const Skill *FindSkill(const QString &id);
    // The special skill a starting style or a sect teaches.
    [[nodiscard]] static QString SkillOfStyle(const QString &style);

    [[nodiscard]] static const QList<Sect> &Sects();
    [[nodiscard]] static const Sect *FindSect(const QString &name);

    [[nodiscard]] static const QList<Passage> &Story();
    // What the people of the town say on the chat channel now and then: speaker, line.
    [[nodiscard]] static const QList<QStringList> &Rumours();
};

} // namespace MudWorld
