#pragma once

#include "net/handlers/CardHandler.h"

namespace Manager::Factories::Handlers {

// Action buttons on the open card: "label:command" items separated by "$zj#".
class Handler008 final : public CardHandler
{
public:
    Handler008() : CardHandler(QStringLiteral("008")) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
