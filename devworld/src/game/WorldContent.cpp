/*
 * Holds the game world as tables: rooms, people and things, items, skills, sects, story passages
 * and rumours. A table is built the first time its accessor is called, then stays constant and is
 * shared by reference; the finders scan one from the top and hand back a pointer to the matching
 * row, or null. Rows refer to each other by plain string ids: exits name rooms, rooms name their
 * occupants, and occupants name the items they drop or give. Nothing here checks those links, so a
 * renamed id must be changed wherever it is used. Shop pages are not stored but worked out from
 * the item table.
 */
#include "WorldContent.h"

#include "Esc.h"

namespace MudWorld {

namespace {

// Emphasis for names inside running text. The string is an ANSI colour code, bold (1) and yellow
// (33); the caller joins the coloured piece to plain text with +, so the colour has to end within
// the returned piece.
QString Y(const QString &text)
{
    return Esc::Color(QStringLiteral("1;33"), text);
}
// Same pattern in bold cyan; the story uses it for the title of a tale.
QString C(const QString &text)
{
    return Esc::Color(QStringLiteral("1;36"), text);
}
// Green without the leading "1;", so unlike the two helpers above it does not ask for bold.
QString G(const QString &text)
{
    return Esc::Color(QStringLiteral("32"), text);
}

} // namespace

// The reference stays valid for the life of the program, so callers may keep pointers to rows.
// Order matters little to lookups because ids are unique, but if two rows shared an id FindRoom
// would see just the first.
const QList<WorldContent::Room> &WorldContent::Rooms()
{
    using E = Exit;
    // Values are matched to members by position: id, name, region, description, exits, then
    // occupant ids. One row, kedian, adds a final true; the others leave it out and get the
    // member's default. Exits are one way, so each road needs a row at both ends: guangchang leads
    // north to beidajie, and beidajie leads south to guangchang. The middle text of an exit is its
    // own label, not looked up from the target: the exit to wuguan says 武馆 while that room is
    // named 扬威武馆. Opposites can be uneven too, such as "out" to shulin and "enter" back.
    static const QList<Room> rooms{
        {QStringLiteral("guangchang"),
         QStringLiteral("中央广场"),
         QStringLiteral("扬州城"),
         QStringLiteral("这里是扬州城的中心，一片宽阔的青石广场，四面八方人来人往。广场正中一座")
             + Y(QStringLiteral("钟楼"))
             + QStringLiteral("高高耸立，几个小贩正在吆喝叫卖。$br#"
                              "北面是热闹的北大街，南面是南大街，东西两条大街通向城门。"),
         {E{QStringLiteral("north"), QStringLiteral("北大街"), QStringLiteral("beidajie")},
          E{QStringLiteral("south"), QStringLiteral("南大街"), QStringLiteral("nandajie")},
          E{QStringLiteral("east"), QStringLiteral("东大街"), QStringLiteral("dongdajie")},
          E{QStringLiteral("west"), QStringLiteral("西大街"), QStringLiteral("xidajie")},
          E{QStringLiteral("up"), QStringLiteral("钟楼"), QStringLiteral("zhonglou")}},
         {QStringLiteral("shuoshuren"), QStringLiteral("tongqian")}},
        {QStringLiteral("beidajie"),
         QStringLiteral("北大街"),
         QStringLiteral("扬州城"),
         QStringLiteral("北大街是扬州最繁华的街道，两旁酒旗招展。西北角有一座")
             + Y(QStringLiteral("武馆")) + QStringLiteral("，里面传来阵阵呼喝之声。"),
         {E{QStringLiteral("south"), QStringLiteral("中央广场"), QStringLiteral("guangchang")},
          E{QStringLiteral("north"), QStringLiteral("北门"), QStringLiteral("beimen")},
          E{QStringLiteral("northwest"), QStringLiteral("武馆"), QStringLiteral("wuguan")}},
         {QStringLiteral("xunbu")}},
        {QStringLiteral("beimen"),
         QStringLiteral("北门"),
         QStringLiteral("扬州城"),
         QStringLiteral(
             "这是扬州的北城门，城墙上贴着几张告示。出了城门便是一片树林，听说时有野狼出没。"),
         {E{QStringLiteral("south"), QStringLiteral("北大街"), QStringLiteral("beidajie")},
          E{QStringLiteral("out"), QStringLiteral("城外树林"), QStringLiteral("shulin")}},
         {QStringLiteral("gaoshi")}},
        {QStringLiteral("shulin"),
         QStringLiteral("城外树林"),
         QStringLiteral("城郊"),
         QStringLiteral("林中古木参天，阳光从枝叶间洒落。远处隐约传来几声")
             + Esc::Color(QStringLiteral("31"), QStringLiteral("狼嚎")) + QStringLiteral("。"),
         {E{QStringLiteral("enter"), QStringLiteral("北门"), QStringLiteral("beimen")},
          E{QStringLiteral("northeast"), QStringLiteral("山道"), QStringLiteral("shandao")}},
         {QStringLiteral("yelang")}},
        {QStringLiteral("shandao"),
         QStringLiteral("山道"),
         QStringLiteral("城郊"),
         QStringLiteral("一条崎岖的山道蜿蜒而上，路边草丛里似乎有人影晃动。"),
         {E{QStringLiteral("southwest"), QStringLiteral("城外树林"), QStringLiteral("shulin")}},
         {QStringLiteral("shanzei")}},
        {QStringLiteral("wuguan"),
         QStringLiteral("扬威武馆"),
         QStringLiteral("扬州城"),
         QStringLiteral("武馆里摆满了刀枪剑戟，几个弟子正在对着") + Y(QStringLiteral("木人"))
             + QStringLiteral("练功。"),
         {E{QStringLiteral("southeast"), QStringLiteral("北大街"), QStringLiteral("beidajie")}},
         {QStringLiteral("jiaotou"), QStringLiteral("muren")}},
        {QStringLiteral("dongdajie"),
         QStringLiteral("东大街"),
         QStringLiteral("扬州城"),
         QStringLiteral("东大街上店铺林立，北边是远近闻名的醉仙楼，东边是一家杂货铺。"),
         {E{QStringLiteral("west"), QStringLiteral("中央广场"), QStringLiteral("guangchang")},
          E{QStringLiteral("north"), QStringLiteral("醉仙楼"), QStringLiteral("kedian")},
          E{QStringLiteral("east"), QStringLiteral("杂货铺"), QStringLiteral("zahuopu")}},
         {}},
        {QStringLiteral("kedian"),
         QStringLiteral("醉仙楼"),
         QStringLiteral("扬州城"),
         QStringLiteral("醉仙楼是扬州城里最大的客栈，楼下喝酒，楼上住店。店小二正忙前忙后。"),
         {E{QStringLiteral("south"), QStringLiteral("东大街"), QStringLiteral("dongdajie")}},
         {QStringLiteral("xiaoer")},
         true},
        {QStringLiteral("zahuopu"),
         QStringLiteral("杂货铺"),
         QStringLiteral("扬州城"),
         QStringLiteral("铺子不大，货架上摆满了刀剑、药材和干粮。掌柜的正拨着算盘。"),
         {E{QStringLiteral("west"), QStringLiteral("东大街"), QStringLiteral("dongdajie")}},
         {QStringLiteral("zhanggui")}},
        {QStringLiteral("xidajie"),
         QStringLiteral("西大街"),
         QStringLiteral("扬州城"),
         QStringLiteral("西大街比东边冷清些，街角有一座门派驿站，各派使者在此招收弟子。"),
         {E{QStringLiteral("east"), QStringLiteral("中央广场"), QStringLiteral("guangchang")},
          E{QStringLiteral("west"), QStringLiteral("门派驿站"), QStringLiteral("yizhan")}},
         {}},
        {QStringLiteral("yizhan"),
         QStringLiteral("门派驿站"),
         QStringLiteral("扬州城"),
         QStringLiteral("驿站里坐着几位各门各派的使者，墙上挂着天下门派的名录。"),
         {E{QStringLiteral("east"), QStringLiteral("西大街"), QStringLiteral("xidajie")}},
         {QStringLiteral("shizhe")}},
        {QStringLiteral("nandajie"),
         QStringLiteral("南大街"),
         QStringLiteral("扬州城"),
         QStringLiteral("南大街尽头便是运河码头，一个老乞丐正靠在墙根晒太阳。"),
         {E{QStringLiteral("north"), QStringLiteral("中央广场"), QStringLiteral("guangchang")}},
         {QStringLiteral("qigai")}},
        {QStringLiteral("zhonglou"),
         QStringLiteral("钟楼"),
         QStringLiteral("扬州城"),
         QStringLiteral("站在钟楼上，整个扬州城尽收眼底。一口大铜钟悬在梁上。"),
         {E{QStringLiteral("down"), QStringLiteral("中央广场"), QStringLiteral("guangchang")}},
         {}},
    };
    return rooms;
}

// The match is exact and case sensitive. An unknown or empty id gives null, so callers must test
// the result before using it.
const WorldContent::Room *WorldContent::FindRoom(const QString &id)
{
    // The loop variable has to be a reference: the address returned below must be that of the row
    // in the static list, not of a copy that dies with the loop.
    for (const Room &room : Rooms()) {
        if (room.id == id) {
            return &room;
        }
    }
    return nullptr;
}

// Must be the id of a row in Rooms(), or FindRoom on it gives null.
QString WorldContent::StartRoom()
{
    return QStringLiteral("guangchang");
}

// Names the inn, the same row that carries the extra true in Rooms() and houses xiaoer, whose
// action is "sleep". Moving the resting place means changing all of these together.
QString WorldContent::RestRoom()
{
    return QStringLiteral("kedian");
}

// People, animals and objects share this one table and differ by their type string. A row does not
// say where it stands; the occupant lists in Rooms() place it by id.
const QList<WorldContent::Npc> &WorldContent::Npcs()
{
    // The lambda runs once, on the first call, because most rows need fields set after they are
    // added; the finished list then becomes constant. The language makes this first initialisation
    // safe when threads race to it.
    static const QList<Npc> npcs = [] {
        QList<Npc> list;
        // Adds a row of type "npc" and returns a reference to it so the caller can set the less
        // common fields. The const char texts are read as UTF-8, which the Chinese names depend
        // on.
        auto person = [&list](const char *id,
                              const char *name,
                              const char *gender,
                              const char *title,
                              const char *description,
                              QStringList talk) -> Npc & {
            Npc npc;
            npc.id = QString::fromUtf8(id);
            npc.name = QString::fromUtf8(name);
            npc.type = QStringLiteral("npc");
            npc.gender = QString::fromUtf8(gender);
            npc.title = QString::fromUtf8(title);
            npc.description = QString::fromUtf8(description);
            npc.talk = std::move(talk);
            // The list stores a copy, so later changes must go through the reference to the stored
            // row; changing the local would be lost. That reference holds only until the next
            // append, which may move the rows, so each entry is completed before the next one is
            // added.
            list.append(npc);
            return list.last();
        };
        // Counterpart of person for objects: the type is "item", and gender, title and talk keep
        // their defaults. takeItem is the id of a row in Items(), or empty when the object yields
        // no item.
        auto thing = [&list](const char *id,
                             const char *name,
                             const char *description,
                             const char *takeItem) -> Npc & {
            Npc npc;
            npc.id = QString::fromUtf8(id);
            npc.name = QString::fromUtf8(name);
            npc.type = QStringLiteral("item");
            npc.description = QString::fromUtf8(description);
            npc.takeItem = QString::fromUtf8(takeItem);
            list.append(npc);
            return list.last();
        };
        // The nickname is assigned straight through the returned reference, within the same
        // statement, so no named variable is needed.
        person("shuoshuren",
               "说书人",
               "男性",
               "茶馆先生",
               "一位须发皆白的老先生，手持醒木，正讲到精彩处。",
               {QStringLiteral("话说当年沧海一剑，独挑七十二寨……"),
                QStringLiteral("客官若想听故事，不妨点一壶好茶。")})
            .nickname
            = QStringLiteral("铁嘴");
        person("xunbu",
               "巡捕",
               "男性",
               "扬州府衙",
               "一个身材魁梧的巡捕，腰挎钢刀，正警惕地打量着来往行人。",
               {QStringLiteral("城里太平，莫要生事。")});
        // An action is written as label, colon, command: "住店:sleep" pairs the text 住店 with the
        // command sleep. The colon separates the two, so a label should not contain one.
        person("xiaoer",
               "店小二",
               "男性",
               "醉仙楼伙计",
               "一个手脚麻利的伙计，肩上搭着一条白毛巾。",
               {QStringLiteral("客官里边请！住店还是打尖？")})
            .actions
            = QStringList{QStringLiteral("住店:sleep")};
        // The command here is the same "game_shop" word that the shop screen answers to, so the
        // two must stay the same.
        person("zhanggui",
               "杂货铺掌柜",
               "男性",
               "掌柜",
               "一个精明的中年人，算盘打得噼啪作响。",
               {QStringLiteral("小店童叟无欺，客官随便看看。")})
            .actions
            = QStringList{QStringLiteral("买卖:game_shop")};
        person("shizhe",
               "门派使者",
               "女性",
               "天下门派",
               "一位英姿飒爽的女子，负责为各大门派引荐弟子。",
               {QStringLiteral("少侠若有意拜入名门，尽管开口。")});
        // These two lines reach the envoy as the last row, since her reference was not kept. They
        // must stay directly after her entry; a row added in between would receive the values
        // instead.
        list.last().vip = 3;
        list.last().actions = QStringList{QStringLiteral("拜师:new_family")};
        Npc &qigai = person("qigai",
                            "老乞丐",
                            "男性",
                            "丐帮弟子",
                            "一个衣衫褴褛的老乞丐，眼中却精光四射。",
                            {QStringLiteral("行行好，赏口饭吃吧。"),
                             QStringLiteral("听说北门外的树林里有野狼伤人。")});
        qigai.nickname = QStringLiteral("穷神");
        Npc &jiaotou = person("jiaotou",
                              "武馆教头",
                              "男性",
                              "扬威武馆",
                              "武馆的教头，太阳穴高高鼓起，显是内家高手。",
                              {QStringLiteral("想学功夫？先和我过两招！")});
        // Fighting values are set for opponents alone; people without them, such as the patrolman,
        // keep the defaults. Defeat values are set per opponent: the instructor has exp 30 and
        // silver 5 but no drop.
        jiaotou.fightable = true;
        jiaotou.maxHp = 160;
        jiaotou.attack = 8;
        jiaotou.exp = 30;
        jiaotou.silver = 5;
        // Gender, title and talk are passed empty because a wolf has none, so code that shows
        // these fields or picks a line of talk has to cope with empty values.
        Npc &lang
            = person("yelang", "野狼", "", "", "一头饿得两眼发绿的野狼，正龇牙咧嘴地盯着你。", {});
        lang.fightable = true;
        lang.maxHp = 90;
        lang.attack = 10;
        lang.exp = 20;
        // An item id, to be resolved with FindItem. This is the one place in these tables that
        // names langpi, which the shop does not stock.
        lang.drop = QStringLiteral("langpi");
        // Replaces the "npc" that person filled in for every row it adds.
        lang.type = QStringLiteral("animal");
        Npc &zei = person("shanzei",
                          "山贼",
                          "男性",
                          "黑风寨",
                          "一个满脸横肉的山贼，手里提着一把鬼头刀。",
                          {QStringLiteral("此山是我开，此树是我栽！")});
        zei.fightable = true;
        zei.maxHp = 200;
        zei.attack = 14;
        zei.exp = 50;
        zei.silver = 20;
        // Drops the same changjian that the shop sells, so changing that item's row affects both.
        zei.drop = QStringLiteral("changjian");
        // Built as an object, so its type stays "item" even though it can be fought. The empty
        // last argument means there is nothing to take.
        Npc &muren = thing("muren", "木人", "一具练功用的木人，浑身布满了拳印掌痕。", "");
        muren.fightable = true;
        // Set in place of maxHp, attack and exp, which the dummy leaves at their defaults.
        muren.trainingMoves = 6;
        // The id tongqian exists twice, here as the object lying in the square and in Items() as
        // what is taken from it. The tables are searched separately, so the two do not clash.
        thing("tongqian", "一串铜钱", "一串用红绳穿起的铜钱。", "tongqian");
        thing("gaoshi", "告示", "告示上写着：北门外野狼伤人，有能除之者，官府赏银十两。", "");
        return list;
    }();
    return npcs;
}

// Searches objects as well as people, so muren or gaoshi is found here too. Null means no such id.
const WorldContent::Npc *WorldContent::FindNpc(const QString &id)
{
    for (const Npc &npc : Npcs()) {
        if (npc.id == id) {
            return &npc;
        }
    }
    return nullptr;
}

// Row order is visible to players' pages, because ShopItems keeps it when it lists a category.
const QList<WorldContent::Item> &WorldContent::Items()
{
    // Filled by position with several numbers side by side, so a member inserted in the middle of
    // Item would shift values without a compile error; add new ones at the end. A row may stop
    // early, as zhujian does, and the remaining members take their defaults. The slot text is
    // "weapon" or "armor" and stays empty for things that are not worn.
    static const QList<Item> items{
        {QStringLiteral("baozi"),
         QStringLiteral("肉包子"),
         QStringLiteral("食物"),
         1,
         15,
         {},
         0,
         0,
         QStringLiteral("一个热腾腾的肉包子。"),
         30,
         1},
        {QStringLiteral("jinchuang"),
         QStringLiteral("金创药"),
         QStringLiteral("药品"),
         10,
         60,
         {},
         0,
         0,
         QStringLiteral("江湖上常见的疗伤药，敷上便能止血。"),
         10,
         5},
        {QStringLiteral("mujian"),
         QStringLiteral("木剑"),
         QStringLiteral("兵器"),
         5,
         0,
         QStringLiteral("weapon"),
         5,
         0,
         QStringLiteral("一把练功用的木剑。"),
         5,
         2},
        {QStringLiteral("changjian"),
         QStringLiteral("青锋长剑"),
         QStringLiteral("兵器"),
         50,
         0,
         QStringLiteral("weapon"),
         15,
         0,
         QStringLiteral("一把寒光闪闪的长剑。"),
         2,
         25},
        {QStringLiteral("buyi"),
         QStringLiteral("粗布衣"),
         QStringLiteral("防具"),
         3,
         0,
         QStringLiteral("armor"),
         0,
         3,
         QStringLiteral("一件寻常的粗布衣裳。"),
         5,
         1},
        {QStringLiteral("tiejia"),
         QStringLiteral("铁甲"),
         QStringLiteral("防具"),
         80,
         0,
         QStringLiteral("armor"),
         0,
         10,
         QStringLiteral("一副沉甸甸的铁甲。"),
         1,
         40},
        {QStringLiteral("zhujian"),
         QStringLiteral("竹剑"),
         QStringLiteral("兵器"),
         0,
         0,
         QStringLiteral("weapon"),
         3,
         0,
         QStringLiteral("一把青竹削成的剑，轻巧趁手。")},
        {QStringLiteral("langpi"),
         QStringLiteral("狼皮"),
         QStringLiteral("杂物"),
         0,
         0,
         {},
         0,
         0,
         QStringLiteral("一张完整的狼皮，可以拿去换些银子。"),
         0,
         8},
        {QStringLiteral("tongqian"),
         QStringLiteral("铜钱"),
         QStringLiteral("杂物"),
         0,
         0,
         {},
         0,
         0,
         QStringLiteral("几枚铜钱。"),
         0,
         1},
    };
    return items;
}

// No row has an empty id, so looking up an empty takeItem or drop gives null, the same answer as
// an unknown id.
const WorldContent::Item *WorldContent::FindItem(const QString &id)
{
    for (const Item &item : Items()) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// These texts must equal what ShopCategoryOf returns, character for character, or a page comes out
// empty. The first entry carries weight, since a shop request that names no category gets the
// first one.
QStringList WorldContent::ShopCategories()
{
    return {QStringLiteral("药品"), QStringLiteral("兵器"), QStringLiteral("防具")};
}

// Ids for one page, in table order. 药品 gives baozi and jinchuang; 兵器 gives mujian and changjian.
// An unknown category gives an empty list, and so does 食物, because food is filed under another
// name.
QStringList WorldContent::ShopItems(const QString &category)
{
    QStringList ids;
    for (const Item &item : Items()) {
        // A price of zero keeps an item off the shelves: zhujian is a 兵器 but is not offered. The
        // category goes through ShopCategoryOf rather than classify, or the buns would appear on
        // no page.
        if (item.price > 0 && ShopCategoryOf(item.id) == category) {
            ids.append(item.id);
        }
    }
    return ids;
}

// Gives an item's class even when the shop does not stock it: langpi returns 杂物, which is not
// among ShopCategories(). A non-empty result therefore does not mean the item can be bought.
QString WorldContent::ShopCategoryOf(const QString &itemId)
{
    const Item *item = FindItem(itemId);
    // An empty string marks an unknown item. ShopItems cannot reach this branch, as it passes ids
    // taken from the table itself.
    if (item == nullptr) {
        return {};
    }
    // Food is sold beside the medicines.
    return item->classify == QStringLiteral("食物") ? QStringLiteral("药品") : item->classify;
}

// Basic and special skills share one table, told apart by the third value, which uses the same two
// words as the pages of Screens::SkillPage.
const QList<WorldContent::Skill> &WorldContent::Skills()
{
    // The fourth value ties a skill to a basic one: basic skills name themselves, while jiujian
    // names sword. It is not the word used in the commands, as xianglong belongs to unarmed yet
    // its moves say "strike", so neither can be derived from the other. In the move texts $N
    // stands for the one who acts and $n for the target; the case of the letter is the sole
    // difference. dodge and force have no moves, so the move list may be empty.
    static const QList<Skill> skills{
        {QStringLiteral("unarmed"),
         QStringLiteral("基本拳脚"),
         QStringLiteral("basic"),
         QStringLiteral("unarmed"),
         QStringLiteral("拳脚功夫的根基。"),
         {{QStringLiteral("perform unarmed.chongquan"),
           QStringLiteral("冲拳"),
           12,
           0,
           QStringLiteral("$N沉腰坐马，一记冲拳直捣$n！")}}},
        {QStringLiteral("sword"),
         QStringLiteral("基本剑法"),
         QStringLiteral("basic"),
         QStringLiteral("sword"),
         QStringLiteral("剑法的根基，刺、劈、撩、挂。"),
         {{QStringLiteral("perform sword.zhici"),
           QStringLiteral("直刺"),
           15,
           5,
           QStringLiteral("$N手腕一抖，长剑平平直刺$n心口！")}}},
        {QStringLiteral("dodge"),
         QStringLiteral("基本轻功"),
         QStringLiteral("basic"),
         QStringLiteral("dodge"),
         QStringLiteral("闪转腾挪的根基。"),
         {}},
        {QStringLiteral("force"),
         QStringLiteral("基本内功"),
         QStringLiteral("basic"),
         QStringLiteral("force"),
         QStringLiteral("吐纳运气的根基。"),
         {}},
        {QStringLiteral("jiujian"),
         QStringLiteral("沧海九剑"),
         QStringLiteral("special"),
         QStringLiteral("sword"),
         QStringLiteral("剑势如沧海怒涛，九剑连环，生生不息。"),
         {{QStringLiteral("perform sword.jiujian"),
           QStringLiteral("九剑归一"),
           40,
           20,
           QStringLiteral("$N长啸一声，手中剑光化作九道寒芒，齐齐刺向$n！")},
          {QStringLiteral("perform sword.canghai"),
           QStringLiteral("沧海横流"),
           28,
           10,
           QStringLiteral("$N剑势一变，如沧海横流，层层叠叠卷向$n！")}}},
        {QStringLiteral("xianglong"),
         QStringLiteral("极道降龙掌"),
         QStringLiteral("special"),
         QStringLiteral("unarmed"),
         QStringLiteral("刚猛无俦的掌法，一掌既出，有龙吟之声。"),
         {{QStringLiteral("perform strike.kanglong"),
           QStringLiteral("亢龙有悔"),
           45,
           25,
           QStringLiteral("$N双掌一错，一招「亢龙有悔」排山倒海般推向$n！")},
          {QStringLiteral("perform strike.feilong"),
           QStringLiteral("飞龙在天"),
           30,
           12,
           QStringLiteral("$N纵身跃起，居高临下一掌拍向$n！")}}},
        {QStringLiteral("zizhu"),
         QStringLiteral("自在拳"),
         QStringLiteral("special"),
         QStringLiteral("unarmed"),
         QStringLiteral("不拘一格的拳法，随心所欲。"),
         {{QStringLiteral("perform cuff.zizai"),
           QStringLiteral("逍遥自在"),
           30,
           12,
           QStringLiteral("$N身形飘忽，一拳自意想不到之处击向$n！")}}},
    };
    return skills;
}

// Takes the skill id such as "jiujian", not the shown name or the command of a move.
const WorldContent::Skill *WorldContent::FindSkill(const QString &id)
{
    for (const Skill &skill : Skills()) {
        if (skill.id == id) {
            return &skill;
        }
    }
    return nullptr;
}

// Turns a style name into a skill id. The style names end in 流 and differ from the skill names, so
// the mapping is spelled out here rather than searched for in Skills().
QString WorldContent::SkillOfStyle(const QString &style)
{
    if (style == QStringLiteral("沧海九剑流")) {
        return QStringLiteral("jiujian");
    }
    if (style == QStringLiteral("极道降龙流")) {
        return QStringLiteral("xianglong");
    }
    // Any other style, an empty one included, ends up here, so the result is always an id that
    // FindSkill knows. A misspelt style is therefore not reported but quietly becomes zizhu.
    return QStringLiteral("zizhu");
}

// Sects have no separate id; the shown name is the key, so renaming one breaks whatever has stored
// the old name.
const QList<WorldContent::Sect> &WorldContent::Sects()
{
    // The second value is one of "good", "neutral" or "evil". The arts are one string with $br#
    // between the lines, while places and people are real lists. Those hold display names, not
    // ids: 玄慈方丈 has no row in Npcs(), so FindNpc cannot resolve them.
    static const QList<Sect> sects{
        {QStringLiteral("少林派"),
         QStringLiteral("good"),
         QStringLiteral("天下武功出少林，禅武合一，以慈悲为怀。"),
         QStringLiteral("易筋经$br#罗汉拳$br#达摩剑"),
         {QStringLiteral("大雄宝殿"), QStringLiteral("藏经阁"), QStringLiteral("练武场")},
         {QStringLiteral("玄慈方丈"), QStringLiteral("知客僧")}},
        {QStringLiteral("武当派"),
         QStringLiteral("good"),
         QStringLiteral("张三丰真人所创，以柔克刚，太极阴阳。"),
         QStringLiteral("太极神功$br#太极剑法$br#梯云纵"),
         {QStringLiteral("紫霄宫"), QStringLiteral("真武殿")},
         {QStringLiteral("宋远桥"), QStringLiteral("道童")}},
        {QStringLiteral("峨眉派"),
         QStringLiteral("good"),
         QStringLiteral("郭襄女侠所创，门下多为女弟子，剑法轻灵。"),
         QStringLiteral("峨眉九阳功$br#回风拂柳剑"),
         {QStringLiteral("金顶"), QStringLiteral("华藏庵")},
         {QStringLiteral("灭绝师太")}},
        {QStringLiteral("星宿派"),
         QStringLiteral("neutral"),
         QStringLiteral("星宿老仙门下，毒功天下一绝。"),
         QStringLiteral("化功大法$br#抽髓掌"),
         {QStringLiteral("星宿海")},
         {QStringLiteral("摘星子")}},
        {QStringLiteral("白驼山"),
         QStringLiteral("neutral"),
         QStringLiteral("西域白驼山庄，蛇杖怪招令人防不胜防。"),
         QStringLiteral("蛤蟆功$br#灵蛇杖法"),
         {QStringLiteral("白驼山庄")},
         {QStringLiteral("欧阳克")}},
        {QStringLiteral("桃花岛"),
         QStringLiteral("evil"),
         QStringLiteral("东海桃花岛，黄药师奇门遁甲，亦正亦邪。"),
         QStringLiteral("碧波掌法$br#落英神剑掌$br#弹指神通"),
         {QStringLiteral("试剑亭"), QStringLiteral("积翠亭")},
         {QStringLiteral("哑仆")}},
        {QStringLiteral("古墓派"),
         QStringLiteral("evil"),
         QStringLiteral("终南山古墓，与世无争，玉女心经独步武林。"),
         QStringLiteral("玉女心经$br#美女拳法"),
         {QStringLiteral("古墓正厅")},
         {QStringLiteral("孙婆婆")}},
    };
    return sects;
}

// Needs the full name, such as 少林派; 少林 alone gives null.
const WorldContent::Sect *WorldContent::FindSect(const QString &name)
{
    for (const Sect &sect : Sects()) {
        if (sect.name == name) {
            return &sect;
        }
    }
    return nullptr;
}

// The order of the rows is the order of the tale. Inserting a passage shifts the position of those
// after it, which matters to anything that refers to a passage by number.
const QList<WorldContent::Passage> &WorldContent::Story()
{
    // Chapter titles are named once because passages share them: the first two chapters have two
    // passages each, the third has one.
    const QString first = QStringLiteral("第一章 · 烽烟");
    const QString second = QStringLiteral("第二章 · 扬州");
    const QString third = QStringLiteral("第三章 · 江湖");
    // Each row is chapter title, text and the label of the button that moves on. The text mentions
    // 说书人 and 扬威武馆 as plain words, so renaming that person or room does not change the story.
    static const QList<Passage> story{
        {first,
         QStringLiteral("大明嘉靖年间，倭寇犯境，江南烽烟四起。$br#"
                        "你自幼父母双亡，被扬州城外一位老樵夫收养。"),
         QStringLiteral("继续")},
        {first,
         QStringLiteral("这一日，老樵夫临终前将一块") + Y(QStringLiteral("残破的玉佩"))
             + QStringLiteral("交到你手中：$br#「去扬州……找说书人……他知道你的身世……」"),
         QStringLiteral("收好玉佩")},
        {second,
         QStringLiteral("你埋葬了老樵夫，独自来到扬州城。$br#城中人声鼎沸，你却不知该往何处去。"),
         QStringLiteral("进城")},
        {second,
         QStringLiteral("广场上，说书人正讲到") + C(QStringLiteral("「沧海一剑」"))
             + QStringLiteral("的故事，$br#他瞥见你腰间的玉佩，醒木一顿，面色大变。"),
         QStringLiteral("上前询问")},
        {third,
         QStringLiteral("「少侠，此玉关系重大，且先去") + G(QStringLiteral("扬威武馆"))
             + QStringLiteral("学些本事，再来寻我。」$br#你的江湖之路，从此开始。"),
         QStringLiteral("踏入江湖")},
    };
    return story;
}

// Each inner list is a pair, the speaker first and the words second. The type does not enforce the
// length, so a new row must supply both in that order.
const QList<QStringList> &WorldContent::Rumours()
{
    // A speaker may appear more than once, as 燕三 does, so the name cannot serve as a key.
    static const QList<QStringList> rumours{
        {QStringLiteral("燕三"), QStringLiteral("听说北门外的野狼又伤人了，官府正悬赏呢。")},
        {QStringLiteral("柳如烟"), QStringLiteral("醉仙楼的女儿红今天打八折，去晚了就没了！")},
        {QStringLiteral("铁头陀"), QStringLiteral("有没有人一起去山道剿灭山贼？")},
        {QStringLiteral("小桃红"), QStringLiteral("门派驿站来了峨眉派的使者，想拜师的快去。")},
        {QStringLiteral("燕三"), QStringLiteral("武馆教头今天心情好，陪练不收钱。")},
    };
    return rumours;
}

} // namespace MudWorld
