#pragma once

#include "net/handlers/CardHandler.h"

namespace Manager::Factories::Handlers {

// A menu of "label|command" buttons on a new card in the main container, with a close button.
class Handler020 final : public CardHandler
{
public:
    Handler020() : CardHandler(QStringLiteral("020")) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
