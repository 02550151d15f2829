#pragma once

#include "net/handlers/CardHandler.h"

namespace Manager::Factories::Handlers {

// Option buttons on the open card: "label:command" items; a command that starts a sub-menu
// carries ESC "020" and "label|command" pieces separated by "$z2#".
class Handler009 final : public CardHandler
{
public:
    Handler009() : CardHandler(QStringLiteral("009")) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
