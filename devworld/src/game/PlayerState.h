#pragma once

#include <array>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace MudWorld {

struct CharacterSheet;

// One character as the world keeps it between sessions; stored as a JSON object.
struct PlayerState final
{
    struct Carried
    {
        QString uid;    // unique per character, the inventory's "unique_id"
        QString itemId; // WorldContent item id
        int amount = 1;
        QString inv = QStringLiteral("beibao"); // "beibao" carried, "cangku" in storage
    };

    QString name;
    QString gender; // "男" or "女"
    QString talent;
    QString personality;
    QString style;
    std::array<int, 4> attributes{13, 13, 13, 13};
    QString room;
    int hp = 300, maxHp = 300;
    int force = 200, maxForce = 200;
    int spirit = 150, maxSpirit = 150;
    int energy = 150, maxEnergy = 150;
    int potential = 100;
    int exp = 0;
    int silver = 50;
    QList<Carried> items;
    QString weapon; // uid of the wielded item, or empty
    QString armor;
    QMap<QString, int> skills; // skill id to level
    QString sect;
    int questStep = 0; // next story passage to show
    int nextUid = 1;

    [[nodiscard]] static PlayerState FromSheet(const CharacterSheet &sheet);
    [[nodiscard]] static PlayerState FromJson(const QJsonObject &object);
    [[nodiscard]] QJsonObject ToJson() const;

    [[nodiscard]] Carried *FindCarried(const QString &uid);
    // Adds `amount` of an item, stacking with a carried stack of the same item; returns its uid.
    QString Give(const QString &itemId, int amount);
    // Moves `amount` of a stack to container `inv` (all of it when `amount` is 0 or more than
    // the stack holds), joining a stack of the same item there; returns the uid it lands under,
    // or an empty string when there is no such stack outside `inv`.
    QString Move(const QString &uid, const QString &inv, int amount);
    // Takes `amount` away; removes the stack at 0. False when there is not that much.
    bool Take(const QString &uid, int amount);
    [[nodiscard]] int Attack() const;
    [[nodiscard]] int Defence() const;
};

} // namespace MudWorld
