#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "panels/SectSelectionManager.h"

namespace Manager::Factories::Handlers {

// Opens the sect list in the top container (or takes the open one) and, a frame later, hands it the
// whole list.
class Handlerall_family final : public OpenPanelHandler<SectSelectionManager>
{
public:
    Handlerall_family();

protected:
    void Parse(SectSelectionManager &panel, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
