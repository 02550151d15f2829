#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "widgets/CharacterInfoPanel.h"

namespace Manager::Factories::Handlers {

// Opens the character information panel in the top container (or takes the open one) and, a
// frame later, hands it the whole envelope of the daily activities.
class Handlerday_quest final : public OpenPanelHandler<CharacterInfoPanel>
{
public:
    Handlerday_quest();

protected:
    void Parse(CharacterInfoPanel &panel, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
