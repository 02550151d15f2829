/*
 * Builds the messages that draw the client's screens from a `PlayerState` and the tables of
 * `WorldContent`. The screen functions return bytes for the caller to write, and the player is
 * passed as const, so drawing changes nothing. Buttons carry commands as text, and the chosen
 * page, category or region travels inside those commands; nothing about it is remembered here.
 * `is_cmd` and `is_title` give the command of the page being shown, in the form its toggle uses.
 * An unknown page, category or region falls back to a default instead of an error.
 */
#include "Screens.h"

#include "Envelope.h"
#include "Esc.h"
#include "WorldContent.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace MudWorld {

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// The pair used for toggles, goods and item buttons. Other lists here use `name` with `cmd` or
// with `command`, so the key names cannot be swapped freely between screens.
QJsonObject TextCmd(const QString &text, const QString &cmd)
{
    return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("cmd"), cmd}};
}

// The middle number is the caller's choice: `Status` passes the maximum a second time for health,
// force, spirit and energy, and 0 for potential.
QString Triple(int current, int virtualValue, int max)
{
    return QStringLiteral("%1/%2/%3").arg(current).arg(virtualValue).arg(max);
}

// Serves both the full inventory and the update of a single stack, so an item looks the same in
// the two. The item id must be one `FindItem` knows, since its entry is used straight away.
QJsonObject ItemObject(const PlayerState &player, const PlayerState::Carried &carried)
{
    const WorldContent::Item *item = WorldContent::FindItem(carried.itemId);
    QJsonArray cmds;
    // The first button depends on what the item is good for, and healing is tested before the
    // slot. An item with neither gets no such button, only the two that follow for every item.
    if (item->heal > 0) {
        // Food goes one piece at a time by the item's own command; medicine has a use of its
        // own, so that a stack of it is asked how many.
        cmds.append(TextCmd(S("使用"),
                            item->classify == S("药品") ? S("use 1 ") + carried.uid : QString()));
    } else if (!item->slot.isEmpty()) {
        // The same button puts a piece on or takes it off, so its command has to follow the
        // present state.
        const bool worn = carried.uid == player.weapon || carried.uid == player.armor;
        cmds.append(TextCmd(S("使用"), (worn ? S("unwield ") : S("wield ")) + carried.uid));
    }
    cmds.append(TextCmd(S("丢弃"), S("drop 1 ") + carried.uid));
    // Anything in `beibao` can be stored; a stack in any other container can be fetched back.
    cmds.append(
        TextCmd(S("交换"), (carried.inv == S("beibao") ? S("store ") : S("fetch ")) + carried.uid));
    // The mark is worked out from the two worn uids each time and is not kept with the stack, so
    // it disappears as soon as the piece is taken off.
    const bool bound = carried.uid == player.weapon || carried.uid == player.armor;
    QString text = Screens::ItemLabel(carried.itemId);
    if (bound) {
        text += S("[绑]");
    }
    // `cmd` is separate from the list in `cmds`: for a healing item it uses one piece, for
    // everything else it opens a look at the item.
    return QJsonObject{
        {QStringLiteral("unique_id"), carried.uid},
        {QStringLiteral("text"), text},
        {QStringLiteral("amount"), carried.amount},
        {QStringLiteral("inv_type"), carried.inv},
        {QStringLiteral("classify"), item->classify},
        {QStringLiteral("bind"), bound ? 1 : 0},
        {QStringLiteral("cmd"), (item->heal > 0 ? S("use 1 ") : S("look_item ")) + carried.uid},
        {QStringLiteral("cmds"), cmds},
    };
}

} // namespace

// An unknown id is returned as plain text, so a label can be made for any id. A class of goods
// without a colour of its own keeps the default.
QString Screens::ItemLabel(const QString &itemId)
{
    const WorldContent::Item *item = WorldContent::FindItem(itemId);
    if (item == nullptr) {
        return itemId;
    }
    QString color = QStringLiteral("37");
    if (item->classify == S("兵器")) {
        color = QStringLiteral("1;36");
    } else if (item->classify == S("防具")) {
        color = QStringLiteral("1;32");
    } else if (item->classify == S("药品")) {
        color = QStringLiteral("1;35");
    }
    return Esc::Color(color, item->name);
}

// Six sections are joined by U+2551, the first holding name and sect. That section is filled in by
// one call of `arg`, so a `%2` inside a name stays as it is. The 1000 after potential is a fixed
// figure for display, and the value itself is not cut to it.
QByteArray Screens::Status(const PlayerState &p)
{
    const QStringList sections{
        QStringLiteral("#%1:%2").arg(p.name, p.sect.isEmpty() ? S("江湖新人") : p.sect),
        S("气血.:") + Triple(p.hp, p.maxHp, p.maxHp),
        S("内力.:") + Triple(p.force, p.maxForce, p.maxForce),
        S("精神.:") + Triple(p.spirit, p.maxSpirit, p.maxSpirit),
        S("精力.:") + Triple(p.energy, p.maxEnergy, p.maxEnergy),
        S("潜能.:") + Triple(p.potential, 0, 1000),
    };
    return Envelope::Message(QStringLiteral("012"), sections.join(QChar(0x2551)));
}

// Both containers go out in one list, and `inv_type` on each entry tells them apart. The silver
// stands beside the list because it is a plain number of the player and not a stack.
QByteArray Screens::Inventory(const PlayerState &player)
{
    QJsonArray context;
    for (const PlayerState::Carried &carried : player.items) {
        context.append(ItemObject(player, carried));
    }
    const QJsonObject data{
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("context"), context}}},
        {QStringLiteral("silver"), player.silver}};
    return Envelope::Data(QStringLiteral("beibao_system"), data);
}

// Sends one stack in exactly the form it has within `Inventory`, with the same `unique_id`, so a
// change of one item does not need the whole list again.
QByteArray Screens::ItemChange(const PlayerState &player, const PlayerState::Carried &carried)
{
    return Envelope::Data(QStringLiteral("update_obj_data"), ItemObject(player, carried));
}

// Every group other than `armor`, an empty one included, shows the weapons. The normalised slot,
// not the text received, goes into `is_title`, so that value always names one of the two pages.
QByteArray Screens::Equipment(const PlayerState &player, const QString &group)
{
    const QString slot = group == QStringLiteral("armor") ? group : QStringLiteral("weapon");
    QJsonArray buttons;
    for (const PlayerState::Carried &carried : player.items) {
        const WorldContent::Item *item = WorldContent::FindItem(carried.itemId);
        // Pieces in storage are left out, so a piece has to be fetched before this screen offers
        // it.
        if (item->slot != slot || carried.inv != S("beibao")) {
            continue;
        }
        const bool worn = carried.uid == player.weapon || carried.uid == player.armor;
        // The worn piece stays in the list with a mark, and its button takes it off; the others
        // are there to be put on.
        QJsonObject button = TextCmd(ItemLabel(carried.itemId)
                                         + (worn ? Esc::Color(S("33"), S("(已装备)")) : QString()),
                                     (worn ? S("unwield ") : S("wield ")) + carried.uid);
        button.insert(QStringLiteral("unique_id"), carried.uid);
        buttons.append(button);
    }
    const QJsonObject data{
        {QStringLiteral("title"), Esc::Color(S("1;33"), S("装备")) + Esc::Size(32)},
        {QStringLiteral("info"),
         S("攻击：%1$br#防御：%2").arg(player.Attack()).arg(player.Defence())},
        {QStringLiteral("contronl_equip_actions"),
         QJsonArray{TextCmd(S("全部卸下"), S("unwield all")),
                    TextCmd(S("背包"), S("new_inventory_beibao"))}},
        {QStringLiteral("choose_equip_buttons"), buttons},
        {QStringLiteral("equip_group"),
         QJsonArray{TextCmd(S("兵器"), S("equip_ui weapon")),
                    TextCmd(S("防具"), S("equip_ui armor"))}},
        {QStringLiteral("is_title"), S("equip_ui ") + slot},
    };
    return Envelope::Data(QStringLiteral("equip_ui"), data);
}

// Every page other than `special`, an empty one included, shows the basic skills. The entries come
// in order of skill id, because a `QMap` is walked in key order.
QByteArray Screens::SkillPage(const PlayerState &player, const QString &page)
{
    const QString kind = page == QStringLiteral("special") ? page : QStringLiteral("basic");
    QJsonArray context;
    for (auto it = player.skills.begin(); it != player.skills.end(); ++it) {
        const WorldContent::Skill *skill = WorldContent::FindSkill(it.key());
        // An id that `FindSkill` does not know is passed over before its kind is read.
        if (skill == nullptr || skill->kind != kind) {
            continue;
        }
        QJsonArray buttons{QJsonObject{{QStringLiteral("name"), S("练习")},
                                       {QStringLiteral("cmd"), S("practice ") + skill->id}}};
        // Special skills get a second button that leads to the list of moves; its command is the
        // same for all of them and names no skill.
        if (kind == QStringLiteral("special")) {
            buttons.append(QJsonObject{{QStringLiteral("name"), S("招式")},
                                       {QStringLiteral("cmd"), S("zhaoshi")}});
        }
        // The progress is calculated from the level alone and is no stored count: level 10 shows
        // 70/100, and level 20 shows 40/100, since 140 % 100 is 40.
        context.append(QJsonObject{
            {QStringLiteral("text"), Esc::Color(S("1;36"), skill->name)},
            {QStringLiteral("level_point"), S("%1级").arg(it.value())},
            {QStringLiteral("progress"), S("%1/%2").arg(it.value() * 7 % 100).arg(100)},
            {QStringLiteral("desc"), skill->description},
            {QStringLiteral("button"), buttons},
        });
    }
    const QJsonObject data{
        {QStringLiteral("toggle"),
         QJsonArray{TextCmd(S("基本功夫"), S("new_skills basic")),
                    TextCmd(S("特殊功夫"), S("new_skills special"))}},
        {QStringLiteral("title"), S("技能")},
        {QStringLiteral("is_cmd"), S("new_skills ") + kind},
        {QStringLiteral("close"), QString()},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("title"),
                      Esc::Color(S("1;33"), kind == S("basic") ? S("基本功夫") : S("特殊功夫"))},
                     {QStringLiteral("context"), context}}},
    };
    return Envelope::Data(QStringLiteral("skills_popup"), data);
}

// There is one group for each skill that has moves. Skills without any are skipped, so the client
// gets no empty groups, and a character with no moves at all gets an empty list.
QByteArray Screens::SkillList(const PlayerState &player)
{
    QJsonArray groups;
    for (auto it = player.skills.begin(); it != player.skills.end(); ++it) {
        const WorldContent::Skill *skill = WorldContent::FindSkill(it.key());
        if (skill == nullptr || skill->performs.isEmpty()) {
            continue;
        }
        QJsonArray group;
        for (const WorldContent::Perform &perform : skill->performs) {
            // `path` belongs to the skill and is repeated for each of its moves, so an entry can
            // be used without knowing its group.
            group.append(
                QJsonObject{{QStringLiteral("command"), perform.command},
                            {QStringLiteral("path"), skill->path},
                            {QStringLiteral("name"), Esc::Color(S("1;31"), perform.name)}});
        }
        groups.append(group);
    }
    QJsonObject envelope{{QStringLiteral("code"), S("招式")}, {QStringLiteral("data"), groups}};
    return Envelope::Object(envelope);
}

// Understands `sell`, `buy` with a category, a category alone, and nothing. A lone `buy` has no
// second word, so `value(1)` gives an empty string and the first category is chosen. On the
// selling page `category` stays empty. The world must have at least one category, because `first`
// needs one.
Screens::ShopPage Screens::ReadShopPage(const QString &words)
{
    const QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList categories = WorldContent::ShopCategories();
    ShopPage page;
    QString category = parts.value(0);
    if (category == QStringLiteral("sell")) {
        page.selling = true;
        return page;
    }
    if (category == QStringLiteral("buy")) {
        category = parts.value(1);
    }
    page.category = categories.contains(category) ? category : categories.first();
    return page;
}

// The counterpart of `ReadShopPage`: the words after `game_shop` read back as the same page. Only
// one word is read for the category, so category names must not contain spaces.
QString Screens::ShopCommand(const ShopPage &page)
{
    return page.selling ? S("game_shop sell") : S("game_shop buy ") + page.category;
}

// `stock` gives the pieces left for each item id, and an id missing from it counts as 0. A
// sold-out item is marked but keeps its `buy` command, so the button alone does not prevent an
// order; the command has to look at the stock itself.
QByteArray
Screens::Shop(const PlayerState &player, const ShopPage &page, const QHash<QString, int> &stock)
{
    // Buying and selling are the two toggles; the categories to buy from are the second row.
    const QJsonArray toggles{TextCmd(S("买入"), S("game_shop buy")),
                             TextCmd(S("卖出"), S("game_shop sell"))};
    QJsonArray classify;
    QJsonArray goods;
    if (page.selling) {
        classify.append(TextCmd(S("全部"), S("game_shop sell")));
        for (const PlayerState::Carried &carried : player.items) {
            const WorldContent::Item *item = WorldContent::FindItem(carried.itemId);
            const bool worn = carried.uid == player.weapon || carried.uid == player.armor;
            // The test for null must come first, as the price is read right after it. Things worth
            // nothing, things in storage and worn gear are not offered, so gear has to be taken
            // off before it appears here.
            if (item == nullptr || item->value <= 0 || carried.inv != S("beibao") || worn) {
                continue;
            }
            // The amount is that of the whole stack, while the price shown is `value`, which is
            // not multiplied by it.
            goods.append(TextCmd(ItemLabel(carried.itemId) + S(" x%1").arg(carried.amount)
                                     + S("$br#")
                                     + Esc::Color(S("33"), S("卖%1两").arg(item->value)),
                                 S("sell ") + carried.uid));
        }
    } else {
        for (const QString &name : WorldContent::ShopCategories()) {
            // The category is highlighted by comparing names, so `page.category` should come from
            // `ReadShopPage`, which lets through only names from this list.
            classify.append(TextCmd(name == page.category ? Esc::Color(S("1;33"), name) : name,
                                    S("game_shop buy ") + name));
        }
        for (const QString &id : WorldContent::ShopItems(page.category)) {
            const WorldContent::Item *item = WorldContent::FindItem(id);
            const int left = stock.value(id, 0);
            const QString price = Esc::Color(S("33"), S("%1两").arg(item->price));
            goods.append(
                TextCmd(ItemLabel(id) + S("$br#") + price + S(" ")
                            + (left > 0 ? S("存%1").arg(left) : Esc::Color(S("31"), S("售罄"))),
                        S("buy ") + id));
        }
    }
    // `is_cmd` leaves out the category so that it equals the command of one of the two toggles.
    // For the full command of a page there is `ShopCommand`.
    const QJsonObject data{
        {QStringLiteral("is_cmd"), page.selling ? S("game_shop sell") : S("game_shop buy")},
        {QStringLiteral("toggle"), toggles},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("title"),
                      Esc::Color(S("1;33"), S("杂货铺")) + S("$br#") + S("童叟无欺，货真价实  ")
                          + S("你有") + Esc::Color(S("1;33"), S("%1").arg(player.silver))
                          + S("两银子")},
                     {QStringLiteral("second_classify"), classify},
                     {QStringLiteral("context"), goods}}},
    };
    return Envelope::Data(QStringLiteral("game_shop"), data);
}

QByteArray Screens::SectList()
{
    // All three keys are set up in advance, so a category without sects still arrives as an empty
    // array.
    QJsonObject categories{{QStringLiteral("good"), QJsonArray()},
                           {QStringLiteral("neutral"), QJsonArray()},
                           {QStringLiteral("evil"), QJsonArray()}};
    for (const WorldContent::Sect &sect : WorldContent::Sects()) {
        // `toArray` gives a copy, so the longer list has to be put back with `insert` or the new
        // entry would be lost.
        QJsonArray list = categories.value(sect.category).toArray();
        list.append(QJsonObject{{QStringLiteral("name"), sect.name},
                                {QStringLiteral("intro"), Esc::Color(S("36"), sect.intro)},
                                {QStringLiteral("skill"), sect.skill}});
        categories.insert(sect.category, list);
    }
    return Envelope::Data(QStringLiteral("all_family"), categories);
}

// An unknown name is no error: the answer carries that name with two empty lists.
QByteArray Screens::SectResidence(const QString &name)
{
    const WorldContent::Sect *sect = WorldContent::FindSect(name);
    QJsonArray buildings;
    QJsonArray people;
    if (sect != nullptr) {
        for (const QString &building : sect->buildings) {
            buildings.append(QJsonObject{{QStringLiteral("name"), Esc::Color(S("1;33"), building)},
                                         {QStringLiteral("command"), S("family_go ") + building},
                                         {QStringLiteral("type"), S("building")}});
        }
        for (const QString &person : sect->people) {
            people.append(QJsonObject{{QStringLiteral("name"), Esc::Color(S("1;36"), person)},
                                      {QStringLiteral("command"), S("family_ask ") + person},
                                      {QStringLiteral("type"), S("npc")}});
        }
    }
    const QJsonObject data{{QStringLiteral("name"), name},
                           {QStringLiteral("buildings"), buildings},
                           {QStringLiteral("people"), people}};
    return Envelope::Data(QStringLiteral("family_layout"), data);
}

namespace {

// The eight extraordinary meridians: one opens for every hundred points of experience.
QJsonObject Meridians(const PlayerState &p)
{
    static const QStringList names{S("任脉"),
                                   S("督脉"),
                                   S("冲脉"),
                                   S("带脉"),
                                   S("阴维脉"),
                                   S("阳维脉"),
                                   S("阴跷脉"),
                                   S("阳跷脉")};
    // With 250 points two are open, and the third lacks 3 * 100 - 250 = 50. The limits keep the
    // count between 0 and 8, so experience above 800 opens nothing further.
    const int open = qBound(0, p.exp / 100, int(names.size()));
    QJsonArray entries;
    for (int i = 0; i < names.size(); ++i) {
        entries.append(QJsonObject{
            {QStringLiteral("title"), names[i]},
            {QStringLiteral("msg"),
             i < open
                 ? Esc::Color(S("1;32"), S("已打通"))
                 : Esc::Color(S("31"), S("未打通（还差%1点经验）").arg((i + 1) * 100 - p.exp))}});
    }
    return QJsonObject{{QStringLiteral("type"), S("奇经八脉")}, {QStringLiteral("msg"), entries}};
}

// What the character carries and the screens that show it.
QJsonObject CarriedFunctions(const PlayerState &p)
{
    // Pieces are counted, not stacks. A new character from `FromSheet` has 5 + 2 + 1 + 1 + 1 = 10
    // carried and 1 in storage, though these are only six stacks.
    int carried = 0;
    int stored = 0;
    QString weapon = S("无");
    QString armor = S("无");
    for (const PlayerState::Carried &c : p.items) {
        (c.inv == S("beibao") ? carried : stored) += c.amount;
        // If no stack has the worn uid, the word for "none" set above remains.
        if (c.uid == p.weapon) {
            weapon = Screens::ItemLabel(c.itemId);
        }
        if (c.uid == p.armor) {
            armor = Screens::ItemLabel(c.itemId);
        }
    }
    const auto entry = [](const QString &title, const QString &msg) {
        return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("msg"), msg}};
    };
    const auto button = [](const QString &name, const QString &cmd) {
        return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("cmd"), cmd}};
    };
    return QJsonObject{
        {QStringLiteral("type"), S("随身功能")},
        {QStringLiteral("msg"),
         QJsonArray{entry(S("背包"), S("随身%1件，仓库%2件").arg(carried).arg(stored)),
                    entry(S("银两"), S("%1两").arg(p.silver)),
                    entry(S("兵器"), weapon),
                    entry(S("防具"), armor)}},
        {QStringLiteral("buttons"),
         QJsonArray{button(S("背包"), S("new_inventory_beibao")),
                    button(S("装备"), S("equip_ui")),
                    button(S("商店"), S("game_shop")),
                    button(S("地图"), S("big_map"))}}};
}

} // namespace

// The sheet is an array and not an object, so the five sections keep the order in which they are
// written here. Each has a `type` and a list in `msg`; `buttons` is present only where a section
// has some. `Meridians` and `CarriedFunctions` supply the last two in the same form.
QByteArray Screens::Score(const PlayerState &p)
{
    auto entry = [](const QString &title, const QString &msg) {
        return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("msg"), msg}};
    };
    // The names must follow the indices of `attributes`, which other code uses by number: `Attack`
    // reads 0, the first health reads 2 and `Defence` reads 3.
    const QStringList attributeNames{S("臂力"), S("悟性"), S("根骨"), S("身法")};
    QStringList attributes;
    for (int i = 0; i < 4; ++i) {
        attributes.append(
            S("%1：%2").arg(attributeNames[i]).arg(p.attributes[static_cast<size_t>(i)]));
    }
    // A player without a sect gets a link with the command `new_family` in place of the sect's
    // name.
    const QJsonArray sections{
        QJsonObject{
            {QStringLiteral("type"), S("人物属性")},
            {QStringLiteral("msg"),
             QJsonArray{entry(S("姓名"), Esc::Color(S("1;33"), p.name) + S("（%1）").arg(p.gender)),
                        entry(S("出身"), S("扬州人氏，性格%1").arg(p.personality)),
                        entry(S("天赋"), p.talent),
                        entry(S("属性"), attributes.join(S("  ")))}},
            {QStringLiteral("buttons"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), S("技能")},
                                    {QStringLiteral("cmd"), S("new_skills")}},
                        QJsonObject{{QStringLiteral("name"), S("每日")},
                                    {QStringLiteral("cmd"), S("day_quest")}}}}},
        QJsonObject{{QStringLiteral("type"), S("江湖阅历")},
                    {QStringLiteral("msg"),
                     QJsonArray{entry(S("经验"), QString::number(p.exp)),
                                entry(S("门派"),
                                      p.sect.isEmpty() ? Esc::Link(S("new_family"), S("尚未拜师"))
                                                       : p.sect),
                                entry(S("银两"), S("%1两").arg(p.silver))}}},
        QJsonObject{{QStringLiteral("type"), S("健康状态")},
                    {QStringLiteral("msg"),
                     QJsonArray{entry(S("气血"), S("%1/%2").arg(p.hp).arg(p.maxHp)),
                                entry(S("内力"), S("%1/%2").arg(p.force).arg(p.maxForce))}}},
        Meridians(p),
        CarriedFunctions(p),
    };
    return Envelope::Data(QStringLiteral("myscore"), sections);
}

// The list is the same for every player and does not depend on progress. Its commands name the
// rooms `shulin` and `wuguan`, so these ids have to exist in the world or `OnGoto` will refuse
// them.
QByteArray Screens::DayQuest()
{
    const QJsonArray activities{
        QJsonObject{
            {QStringLiteral("name"), S("除狼")},
            {QStringLiteral("msg"),
             S("北门外野狼伤人，去") + Esc::Color(S("1;31"), S("城外树林")) + S("除掉它。")},
            {QStringLiteral("as_name"), Esc::Color(S("1;32"), S("前往"))},
            {QStringLiteral("command"), S("goto shulin")}},
        QJsonObject{{QStringLiteral("name"), S("练功")},
                    {QStringLiteral("msg"), S("到扬威武馆找教头切磋一番。")},
                    {QStringLiteral("as_name"), S("前往")},
                    {QStringLiteral("command"), S("goto wuguan")}},
    };
    return Envelope::Data(QStringLiteral("day_quest"), activities);
}

// Shows the rooms of one region, with a toggle for each region. Regions have no table of their
// own: they are collected from the rooms, in the order in which they first appear, so the first
// room decides the default. There must be at least one room.
QByteArray Screens::Navigation(const QString &region)
{
    QStringList regions;
    for (const WorldContent::Room &room : WorldContent::Rooms()) {
        if (!regions.contains(room.region)) {
            regions.append(room.region);
        }
    }
    // An empty or unknown name becomes the first region here, and from this point only `shown` is
    // used, so title, list and `is_cmd` agree.
    const QString shown = regions.contains(region) ? region : regions.first();
    QJsonArray toggles;
    for (const QString &name : regions) {
        toggles.append(QJsonObject{{QStringLiteral("text"), name},
                                   {QStringLiteral("cmd"), S("big_map ") + name}});
    }
    QJsonArray context;
    for (const WorldContent::Room &room : WorldContent::Rooms()) {
        if (room.region == shown) {
            // The name is for reading only; the command carries the room's id, which is what
            // `OnGoto` looks up.
            context.append(TextCmd(Esc::Color(S("1;32"), room.name), S("goto ") + room.id));
        }
    }
    const QJsonObject data{
        {QStringLiteral("title"), S("导航")},
        {QStringLiteral("toggle"), toggles},
        {QStringLiteral("is_cmd"), S("big_map ") + shown},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("title"), S("%1地图").arg(shown)},
                     {QStringLiteral("context"), context}}},
    };
    return Envelope::Data(S("导航弹窗"), data);
}

// A step beyond the end is pulled back to the last passage: with five passages, step 9 shows index
// 4. The story must not be empty, and `ShowRoom` makes sure of that by comparing `questStep` with
// its size before it calls.
QByteArray Screens::StoryPassage(int step)
{
    const QList<WorldContent::Passage> &story = WorldContent::Story();
    const int index = qBound(0, step, int(story.size()) - 1);
    const bool last = index == story.size() - 1;
    // `stage` uses the clamped index, so it always matches the text shown. The last passage has an
    // empty command, as no further one follows it.
    QJsonObject envelope{
        {QStringLiteral("code"), S("new_player_quest")},
        {QStringLiteral("msg"),
         Esc::Color(S("1;33"), story[index].chapter) + S("$br#") + story[index].text},
        {QStringLiteral("option"), Esc::Color(S("1;33"), story[index].option)},
        {QStringLiteral("stage"), S("task-%1").arg(index)},
        {QStringLiteral("cmd"), last ? QString() : S("quest next")},
    };
    return Envelope::Object(envelope);
}

// Each pair is a label and its command, and the buttons keep the order of the list. `number` is
// taken from the finished array, so it cannot disagree with the buttons sent.
QByteArray Screens::QuickDialog(const QString &title, const QList<QPair<QString, QString>> &buttons)
{
    QJsonArray list;
    for (const auto &[name, command] : buttons) {
        list.append(
            QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("command"), command}});
    }
    const QJsonObject data{{QStringLiteral("title"), title},
                           {QStringLiteral("buttons"), list},
                           {QStringLiteral("number"), list.size()}};
    return Envelope::Data(S("弹窗1"), data);
}

} // namespace MudWorld
