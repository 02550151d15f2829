#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "panels/EquipmentUIController.h"

namespace Manager::Factories::Handlers {

// The equipment screen: the popup "装备" is found or opened in the top container and rebuilt.
class Handlerequip_ui final : public OpenPanelHandler<EquipmentUIController>
{
public:
    Handlerequip_ui()
        : OpenPanelHandler(QString::fromLatin1(EquipmentUIController::CODE),
                           QString::fromUtf8(EquipmentUIController::POPUP_KEY))
    {
    }

protected:
    void Parse(EquipmentUIController &panel, const QString &envelope) override
    {
        panel.ParseEquipmentData(envelope);
    }
};

} // namespace Manager::Factories::Handlers
