/*
 * Moves things between the world, the player's stacks, the storehouse and the shop, and keeps the
 * client's view of them in step. The command handlers take the arguments apart and pass them to
 * methods such as Use(), Store() and Sell(), which refuse bad requests with a notice before
 * changing the player. A stack is known by its unique id and lies either in `beibao`, at hand, or
 * in `cangku`, the storehouse. Taking pieces can end a stack, so a copy made beforehand goes to
 * ChangedItem(), which reports what is left.
 */
#include "Envelope.h"
#include "GameServer.h"
#include "GameSession.h"
#include "GameSessionText.h"
#include "Screens.h"
#include "WorldContent.h"

#include <QDateTime>
#include <QJsonObject>

// Things: picking up, using, dropping, storing, wielding, and the shop.
namespace MudWorld {

using namespace SessionText;

void GameSession::Take(const QString &id)
{
    const WorldContent::Npc *npc = WorldContent::FindNpc(id);
    if (npc == nullptr || !IsPresent(id) || npc->takeItem.isEmpty()) {
        Notice(S("这里没有这样东西可以拿。"));
        return;
    }
    // Uses the same table as beaten opponents, since a thing lying in a room is an NPC entry too;
    // the value is the time at which it comes back.
    _beaten.insert(id, QDateTime::currentMSecsSinceEpoch() + _server.Interval(RESPAWN_MS));
    Write(Envelope::Object(QJsonObject{{QStringLiteral("code"), S("remove_world_object_button")},
                                       {QStringLiteral("cmd"), NpcCmd(id)}}));
    const QString uid = _player.Give(npc->takeItem, 1);
    Write(Screens::ItemChange(_player, *_player.FindCarried(uid)));
    Text(S("你捡起") + Screens::ItemLabel(npc->takeItem) + S("。"));
}

void GameSession::ChangedItem(const QString &uid, const PlayerState::Carried &before)
{
    // Looked up again by uid, because a pointer taken before the change may no longer lead to a
    // stack.
    if (PlayerState::Carried *carried = _player.FindCarried(uid)) {
        Write(Screens::ItemChange(_player, *carried));
        return;
    }
    // A stack that is used up is reported as its old self with amount 0, as there is no entry left
    // to describe.
    PlayerState::Carried gone = before;
    gone.amount = 0;
    Write(Screens::ItemChange(_player, gone));
}

void GameSession::Use(const QString &uid, int count)
{
    PlayerState::Carried *carried = _player.FindCarried(uid);
    const WorldContent::Item *item = carried ? WorldContent::FindItem(carried->itemId) : nullptr;
    // Only things at hand can be used; what lies in the storehouse has to be fetched first.
    if (item == nullptr || carried->inv != S("beibao")) {
        Notice(S("你身上没有这样东西。"));
        return;
    }
    if (item->heal <= 0) {
        Notice(S("这东西不能吃也不能用。"));
        return;
    }
    // A count of 0, which toInt() also gives for text that is not a number, becomes 1, and 9 from
    // a stack of 5 becomes 5.
    count = qBound(1, count, carried->amount);
    const PlayerState::Carried before = *carried;
    _player.Take(uid, count);
    // Healing beyond maxHp is lost although the pieces are spent: 80 of 100 with three pieces of
    // 15 ends at 100.
    _player.hp = qMin(_player.maxHp, _player.hp + item->heal * count);
    ChangedItem(uid, before);
    Text(S("你用了%1%2，感觉好多了。").arg(count).arg(Screens::ItemLabel(item->id)));
    Write(Screens::Status(_player));
}

void GameSession::Drop(const QString &uid, int count)
{
    PlayerState::Carried *carried = _player.FindCarried(uid);
    if (carried == nullptr) {
        Notice(S("你身上没有这样东西。"));
        return;
    }
    count = qBound(1, count, carried->amount);
    // Copied first, because the text below needs the item id even when the whole stack is gone.
    const PlayerState::Carried before = *carried;
    _player.Take(uid, count);
    ChangedItem(uid, before);
    Text(S("你丢下了%1件%2。").arg(count).arg(Screens::ItemLabel(before.itemId)));
}

void GameSession::Store(const QString &uid, const QString &inv, int count)
{
    PlayerState::Carried *carried = _player.FindCarried(uid);
    if (carried == nullptr || carried->inv == inv) {
        Notice(S("没有这样东西。"));
        return;
    }
    // The weapon and armor slots refer to a stack by its uid, so it has to leave the slot before
    // it can change place.
    if (uid == _player.weapon || uid == _player.armor) {
        Notice(S("先把它卸下来再说。"));
        return;
    }
    const PlayerState::Carried before = *carried;
    // Serves the text only; Move() is given the raw count, where 0 stands for the whole stack.
    // From 10 pieces, 0 gives 10, 3 gives 3 and 25 gives 10.
    const int moved = count <= 0 ? before.amount : qMin(count, before.amount);
    // The result is the uid of the stack that now holds the pieces. If it equals `uid`, no other
    // stack has changed and one message is enough.
    const QString target = _player.Move(uid, inv, count);
    // The stack left behind (or gone), then the one the pieces joined.
    if (target != uid) {
        ChangedItem(uid, before);
    }
    Write(Screens::ItemChange(_player, *_player.FindCarried(target)));
    const QString what = moved > 1 ? S("%1件%2").arg(moved).arg(Screens::ItemLabel(before.itemId))
                                   : Screens::ItemLabel(before.itemId);
    Text(inv == S("cangku") ? S("你把%1存进了仓库。").arg(what)
                            : S("你从仓库取出了%1。").arg(what));
}

void GameSession::Wield(const QString &uid, bool wield)
{
    // A reserved word in place of a uid: it empties both slots at once, and the items stay among
    // the player's stacks.
    if (uid == S("all")) {
        _player.weapon.clear();
        _player.armor.clear();
        Text(S("你卸下了全身的装备。"));
        Write(Screens::Equipment(_player, S("weapon")));
        return;
    }
    PlayerState::Carried *carried = _player.FindCarried(uid);
    const WorldContent::Item *item = carried ? WorldContent::FindItem(carried->itemId) : nullptr;
    if (item == nullptr || item->slot.isEmpty() || carried->inv != S("beibao")) {
        Notice(S("你身上没有可以装备的这样东西。"));
        return;
    }
    // A reference, so that the assignment below changes `_player` itself. Any slot name other than
    // `weapon` is kept in `armor`.
    QString &slot = item->slot == S("weapon") ? _player.weapon : _player.armor;
    slot = wield ? uid : QString();
    Text((wield ? S("你装备了") : S("你卸下了")) + Screens::ItemLabel(item->id) + S("。"));
    Write(Screens::ItemChange(_player, *carried));
    Write(Screens::Equipment(_player, item->slot));
}

void GameSession::Buy(const QString &itemId)
{
    const WorldContent::Item *item = WorldContent::FindItem(itemId);
    if (item == nullptr || item->price <= 0) {
        Notice(S("这里不卖这样东西。"));
        return;
    }
    Screens::ShopPage page;
    // Makes the shop page sent after the purchase open at the category of the item just bought.
    page.category = WorldContent::ShopCategoryOf(itemId);
    if (_player.silver < item->price) {
        Notice(S("你的银子不够。"));
        return;
    }
    // Comes after the silver check because success already takes a piece out of the stock; a
    // player who cannot pay must not use one up.
    if (!_server.TakeFromStock(itemId)) {
        Notice(S("掌柜的两手一摊：「%1已经卖完了。」").arg(item->name));
        return;
    }
    _player.silver -= item->price;
    const QString uid = _player.Give(itemId, 1);
    Write(Screens::ItemChange(_player, *_player.FindCarried(uid)));
    Text(S("你花了%1两银子买下了%2。").arg(item->price).arg(Screens::ItemLabel(itemId)));
    Write(Screens::Shop(_player, page, _server.ShopStock()));
}

void GameSession::Sell(const QString &what)
{
    // A stack by its unique id, or (the older form) the first carried stack of an item.
    PlayerState::Carried *carried = _player.FindCarried(what);
    // The search by item id runs only when no uid matched. A uid that matches a stack in the
    // storehouse is therefore refused below, not replaced by another stack.
    if (carried == nullptr) {
        for (PlayerState::Carried &stack : _player.items) {
            if (stack.itemId == what && stack.inv == S("beibao")) {
                carried = &stack;
                break;
            }
        }
    }
    if (carried == nullptr || carried->inv != S("beibao")) {
        Notice(S("你身上没有这样东西。"));
        return;
    }
    const WorldContent::Item *item = WorldContent::FindItem(carried->itemId);
    if (carried->uid == _player.weapon || carried->uid == _player.armor) {
        Notice(S("先把它卸下来再说。"));
        return;
    }
    // The shop pays `value`, whereas Buy() charges `price`; an item without a positive value
    // cannot be sold.
    if (item == nullptr || item->value <= 0) {
        Notice(S("掌柜的摇摇头：「这东西小店不收。」"));
        return;
    }
    // The uid and item id are still needed after Take(), when `carried` may no longer point at a
    // stack. One piece is sold for each command.
    const PlayerState::Carried before = *carried;
    _player.Take(before.uid, 1);
    _player.silver += item->value;
    _server.ReturnToStock(before.itemId);
    ChangedItem(before.uid, before);
    Text(S("你卖掉了%1，得到%2两银子。").arg(Screens::ItemLabel(before.itemId)).arg(item->value));
    Screens::ShopPage page;
    page.selling = true;
    Write(Screens::Shop(_player, page, _server.ShopStock()));
}

void GameSession::OnGet(const Command &command)
{
    Take(command.rest);
}

void GameSession::OnInventory(const Command &)
{
    Write(Screens::Inventory(_player));
}

void GameSession::OnUse(const Command &command)
{
    if (command.args.size() != 2) {
        Unknown(command);
        return;
    }
    // The count comes first and the uid second, the reverse of the order in OnStore().
    Use(command.args[1], command.args[0].toInt());
}

void GameSession::OnDrop(const Command &command)
{
    if (command.args.size() != 2) {
        Unknown(command);
        return;
    }
    Drop(command.args[1], command.args[0].toInt());
}

void GameSession::OnStore(const Command &command)
{
    // "store <uid>" moves the whole stack, "store <uid> <count>" part of it.
    if (command.args.isEmpty() || command.args.size() > 2) {
        Unknown(command);
        return;
    }
    // A typed count is raised to at least 1, because 0 tells Store() to move everything: a typed 0
    // moves one piece, while leaving the count out moves the whole stack.
    const int count = command.args.size() == 2 ? qMax(1, command.args[1].toInt()) : 0;
    // Serves both directions: `store` puts things away, and any other verb bound to this handler
    // fetches them back.
    Store(command.args[0], command.verb == S("store") ? S("cangku") : S("beibao"), count);
}

void GameSession::OnWield(const Command &command)
{
    // Any verb but `wield` takes the item off. The rest of the line is a uid or the word `all`.
    Wield(command.rest, command.verb == S("wield"));
}

void GameSession::OnLookItem(const Command &command)
{
    PlayerState::Carried *carried = _player.FindCarried(command.rest);
    if (carried == nullptr) {
        Notice(S("你身上没有这样东西。"));
        return;
    }
    Text(Screens::ItemLabel(carried->itemId) + S("：")
         + WorldContent::FindItem(carried->itemId)->description);
}

void GameSession::OnEquipment(const Command &command)
{
    Write(Screens::Equipment(_player, command.rest));
}

void GameSession::OnShop(const Command &command)
{
    Write(Screens::Shop(_player, Screens::ReadShopPage(command.rest), _server.ShopStock()));
}

void GameSession::OnBuy(const Command &command)
{
    Buy(command.rest);
}

void GameSession::OnSell(const Command &command)
{
    Sell(command.rest);
}

} // namespace MudWorld
