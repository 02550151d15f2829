#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "panels/BackpackController.h"

namespace Manager::Factories::Handlers {

// The whole inventory: the popup "背包" is found or opened in the top container and loaded.
class Handlerbeibao_system final : public OpenPanelHandler<BackpackController>
{
public:
    Handlerbeibao_system()
        : OpenPanelHandler(QStringLiteral("beibao_system"),
                           QString::fromUtf8(BackpackController::POPUP_KEY))
    {
    }

protected:
    void Parse(BackpackController &panel, const QString &envelope) override
    {
        panel.InitializeWithData(envelope);
    }
};

} // namespace Manager::Factories::Handlers
