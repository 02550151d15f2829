/*
 * Creates a character from a new sheet or from stored JSON, writes it back, and manages what it
 * owns. Possessions are a list of stacks, each with a uid made from `nextUid`. `weapon` and
 * `armor` hold such a uid and no pointer, so the list may be rearranged freely, but `Take` has to
 * clear them when their stack goes. `Move` adds to the target first and leaves the source to
 * `Take`. `Attack` and `Defence` are worked out from the list at each call.
 */
#include "PlayerState.h"

#include "CharacterSheet.h"
#include "WorldContent.h"

#include <QJsonArray>

namespace MudWorld {

// The gifts are numbered in the order they are given, `u1` to `u6`, so a new character wields `u3`
// and wears `u4`. Changing the order changes these uids.
PlayerState PlayerState::FromSheet(const CharacterSheet &sheet)
{
    PlayerState state;
    state.name = sheet.name;
    state.gender = sheet.gender;
    state.talent = sheet.talent;
    state.personality = sheet.personality;
    state.style = sheet.style;
    state.attributes = sheet.attributes;
    state.room = WorldContent::StartRoom();
    // Constitution and strength shape the first health and force.
    state.maxHp = state.hp = 200 + sheet.attributes[2] * 8;
    // With 13 in both attributes, health starts at 200 + 104 = 304 and force at 100 + 65 = 165.
    state.maxForce = state.force = 100 + sheet.attributes[1] * 5;
    for (const char *basic : {"unarmed", "sword", "dodge", "force"}) {
        state.skills.insert(QString::fromLatin1(basic), 10);
    }
    // `insert` replaces a value already there, so a style whose skill is one of the four above
    // starts at 20 and not at 10.
    state.skills.insert(WorldContent::SkillOfStyle(sheet.style), 20);
    state.Give(QStringLiteral("baozi"), 5);
    state.Give(QStringLiteral("jinchuang"), 2);
    state.weapon = state.Give(QStringLiteral("mujian"), 1);
    state.armor = state.Give(QStringLiteral("buyi"), 1);
    // Something already in storage, so that both containers have content from the start.
    const QString stored = state.Give(QStringLiteral("langpi"), 1);
    // The uid has just been returned by `Give`, so it is sure to be found. The container is set
    // directly because storage has no stack yet that this one could join.
    state.FindCarried(stored)->inv = QStringLiteral("cangku");
    // A second weapon, so that the equipment screen has a choice to make.
    state.Give(QStringLiteral("zhujian"), 1);
    return state;
}

// Repairs what it can instead of failing: a missing key gives a default, an unknown room becomes
// the start room, and unknown items and skills are left out. Spirit and energy are not among the
// stored keys and begin at their defaults.
PlayerState PlayerState::FromJson(const QJsonObject &o)
{
    PlayerState s;
    s.name = o.value(QStringLiteral("name")).toString();
    s.gender = o.value(QStringLiteral("gender")).toString();
    s.talent = o.value(QStringLiteral("talent")).toString();
    s.personality = o.value(QStringLiteral("personality")).toString();
    s.style = o.value(QStringLiteral("style")).toString();
    const QJsonArray attributes = o.value(QStringLiteral("attributes")).toArray();
    // A short array leaves the remaining attributes at 13, and entries after the fourth are
    // ignored.
    for (int i = 0; i < 4 && i < attributes.size(); ++i) {
        s.attributes[static_cast<size_t>(i)] = attributes[i].toInt(13);
    }
    s.room = o.value(QStringLiteral("room")).toString();
    if (WorldContent::FindRoom(s.room) == nullptr) {
        s.room = WorldContent::StartRoom();
    }
    auto number = [&o](const char *key, int fallback) {
        return o.value(QString::fromLatin1(key)).toInt(fallback);
    };
    // The maximum is read first because it is both the fallback and the upper limit for `hp`. A
    // stored health of 0 comes back as 1.
    s.maxHp = qMax(1, number("maxHp", s.maxHp));
    s.hp = qBound(1, number("hp", s.maxHp), s.maxHp);
    s.maxForce = number("maxForce", s.maxForce);
    s.force = qBound(0, number("force", s.maxForce), s.maxForce);
    s.potential = number("potential", s.potential);
    s.exp = number("exp", 0);
    s.silver = number("silver", s.silver);
    s.questStep = number("questStep", 0);
    // Stored with the character so that numbering goes on where it stopped and does not hand out
    // the uids of earlier sessions again.
    s.nextUid = number("nextUid", 1);
    for (const QJsonValue &value : o.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        Carried carried{item.value(QStringLiteral("uid")).toString(),
                        item.value(QStringLiteral("item")).toString(),
                        item.value(QStringLiteral("amount")).toInt(1),
                        item.value(QStringLiteral("inv")).toString(QStringLiteral("beibao"))};
        // `Attack`, `Defence` and the screens use the result of `FindItem` directly, so an item
        // the world does not know must not get in from storage.
        if (WorldContent::FindItem(carried.itemId) != nullptr && carried.amount > 0) {
            s.items.append(carried);
        }
    }
    // These uids are not compared with the list. One that matches no stack adds nothing in
    // `Attack` or `Defence`.
    s.weapon = o.value(QStringLiteral("weapon")).toString();
    s.armor = o.value(QStringLiteral("armor")).toString();
    const QJsonObject skills = o.value(QStringLiteral("skills")).toObject();
    for (auto it = skills.begin(); it != skills.end(); ++it) {
        if (WorldContent::FindSkill(it.key()) != nullptr) {
            s.skills.insert(it.key(), it.value().toInt(1));
        }
    }
    s.sect = o.value(QStringLiteral("sect")).toString();
    return s;
}

// The keys must be the ones `FromJson` reads. A key renamed on one side only raises no error; the
// value just falls back to its default at the next load.
QJsonObject PlayerState::ToJson() const
{
    QJsonArray items;
    for (const Carried &carried : this->items) {
        items.append(QJsonObject{{QStringLiteral("uid"), carried.uid},
                                 {QStringLiteral("item"), carried.itemId},
                                 {QStringLiteral("amount"), carried.amount},
                                 {QStringLiteral("inv"), carried.inv}});
    }
    QJsonObject skills;
    for (auto it = this->skills.begin(); it != this->skills.end(); ++it) {
        skills.insert(it.key(), it.value());
    }
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("gender"), gender},
        {QStringLiteral("talent"), talent},
        {QStringLiteral("personality"), personality},
        {QStringLiteral("style"), style},
        {QStringLiteral("attributes"),
         QJsonArray{attributes[0], attributes[1], attributes[2], attributes[3]}},
        {QStringLiteral("room"), room},
        {QStringLiteral("hp"), hp},
        {QStringLiteral("maxHp"), maxHp},
        {QStringLiteral("force"), force},
        {QStringLiteral("maxForce"), maxForce},
        {QStringLiteral("potential"), potential},
        {QStringLiteral("exp"), exp},
        {QStringLiteral("silver"), silver},
        {QStringLiteral("questStep"), questStep},
        {QStringLiteral("nextUid"), nextUid},
        {QStringLiteral("items"), items},
        {QStringLiteral("weapon"), weapon},
        {QStringLiteral("armor"), armor},
        {QStringLiteral("skills"), skills},
        {QStringLiteral("sect"), sect},
    };
}

// Searches both containers. The pointer leads into `items` and must not be used after anything is
// added to or removed from the list.
PlayerState::Carried *PlayerState::FindCarried(const QString &uid)
{
    for (Carried &carried : items) {
        if (carried.uid == uid) {
            return &carried;
        }
    }
    return nullptr;
}

// Only a stack in `beibao` is joined; one of the same item in `cangku` stays apart. Giving 5 and
// then 3 of a stackable item leaves one stack of 8 under the first uid.
QString PlayerState::Give(const QString &itemId, int amount)
{
    const WorldContent::Item *item = WorldContent::FindItem(itemId);
    // Equipment does not stack: each piece can be wielded on its own.
    if (item != nullptr && item->slot.isEmpty()) {
        for (Carried &carried : items) {
            if (carried.itemId == itemId && carried.inv == QStringLiteral("beibao")) {
                carried.amount += amount;
                return carried.uid;
            }
        }
    }
    Carried carried{QStringLiteral("u%1").arg(nextUid++), itemId, amount, QStringLiteral("beibao")};
    items.append(carried);
    return carried.uid;
}

// There are three outcomes. A whole stack with nothing to join changes its container and keeps its
// uid; a stack of the same item in the target takes in the amount; otherwise the part becomes a
// new stack. Moving 2 of 5 into an empty storage leaves 3 under the old uid and returns a new one
// for the 2.
QString PlayerState::Move(const QString &uid, const QString &inv, int amount)
{
    Carried *from = FindCarried(uid);
    if (from == nullptr || from->inv == inv) {
        return QString();
    }
    const QString itemId = from->itemId;
    // A negative amount means the whole stack, just as 0 does.
    const int moved = amount <= 0 ? from->amount : qMin(amount, from->amount);
    const WorldContent::Item *item = WorldContent::FindItem(itemId);
    Carried *into = nullptr;
    if (item != nullptr && item->slot.isEmpty()) {
        for (Carried &carried : items) {
            if (carried.itemId == itemId && carried.inv == inv) {
                into = &carried;
            }
        }
    }
    if (moved == from->amount && into == nullptr) {
        from->inv = inv;
        return uid;
    }
    QString target;
    if (into != nullptr) {
        into->amount += moved;
        target = into->uid;
    } else {
        target = QStringLiteral("u%1").arg(nextUid++);
        items.append(Carried{target, itemId, moved, inv}); // `from` may move: not used below
    }
    // `moved` is never more than the stack holds, so there is enough to take. If all of it has
    // joined another stack, the emptied source is removed by this call.
    Take(uid, moved);
    return target;
}

// All or nothing: asking for 6 of 5 changes nothing and returns false, and so does an amount of 0
// or less.
bool PlayerState::Take(const QString &uid, int amount)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].uid != uid) {
            continue;
        }
        if (amount <= 0 || items[i].amount < amount) {
            return false;
        }
        items[i].amount -= amount;
        if (items[i].amount == 0) {
            // Worn gear is known by its uid alone, so the mark has to go together with the stack;
            // otherwise it would name something that no longer exists.
            if (weapon == uid) {
                weapon.clear();
            }
            if (armor == uid) {
                armor.clear();
            }
            items.removeAt(i);
        }
        return true;
    }
    return false;
}

// Without a weapon this is 10 plus the first attribute, so 23 at the default of 13.
int PlayerState::Attack() const
{
    int attack = 10 + attributes[0];
    for (const Carried &carried : items) {
        if (carried.uid == weapon) {
            attack += WorldContent::FindItem(carried.itemId)->attack;
        }
    }
    return attack;
}

// The division drops the remainder: an attribute of 13 or 14 gives 4, and 15 gives 5.
int PlayerState::Defence() const
{
    int defence = attributes[3] / 3;
    for (const Carried &carried : items) {
        if (carried.uid == armor) {
            defence += WorldContent::FindItem(carried.itemId)->defence;
        }
    }
    return defence;
}

} // namespace MudWorld
