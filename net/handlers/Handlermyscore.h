#pragma once

#include "net/handlers/OpenPanelHandler.h"
#include "widgets/CharacterInfoPanel.h"

namespace Manager::Factories::Handlers {

// Opens the character information panel in the top container (or takes the open one) and, a
// frame later, hands it the whole envelope of the character information.
class Handlermyscore final : public OpenPanelHandler<CharacterInfoPanel>
{
public:
    Handlermyscore();

protected:
    void Parse(CharacterInfoPanel &panel, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
