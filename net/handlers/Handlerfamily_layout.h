#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "panels/FamilyLayoutManager.h"

namespace Manager::Factories::Handlers {

// Opens the sect residence in the top container (or takes the open one) and, a frame later, hands
// it the whole layout.
class Handlerfamily_layout final : public OpenPanelHandler<FamilyLayoutManager>
{
public:
    Handlerfamily_layout();

protected:
    void Parse(FamilyLayoutManager &panel, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
