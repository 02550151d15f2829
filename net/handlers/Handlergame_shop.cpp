/*
 * Ties the code "game_shop" to the shop's popup key and leaves reading the envelope to the panel.
 */
#include "net/handlers/Handlergame_shop.h"

namespace Manager::Factories::Handlers {

Handlergame_shop::Handlergame_shop()
    : OpenPanelHandler(QStringLiteral("game_shop"), QString::fromUtf8(ShopPanel::POPUP_KEY))
{
}

void Handlergame_shop::Parse(ShopPanel &panel, const QString &envelope)
{
    panel.UpdateShopData(envelope);
}

} // namespace Manager::Factories::Handlers
