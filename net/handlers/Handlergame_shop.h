#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "panels/ShopPanel.h"

namespace Manager::Factories::Handlers {

// Opens the shop in the top container (or takes the open one) and, a frame later, hands it the
// whole page.
class Handlergame_shop final : public OpenPanelHandler<ShopPanel>
{
public:
    Handlergame_shop();

protected:
    void Parse(ShopPanel &panel, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
