#pragma once

#include "net/handlers/CardHandler.h"

namespace Manager::Factories::Handlers {

// A menu of "label|command" buttons on the card in the main container (opened when there is
// none), with a close button.
class Handler020 final : public CardHandler
{
public:
    Handler020() : CardHandler(QStringLiteral("020")) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
