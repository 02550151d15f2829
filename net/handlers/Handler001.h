#pragma once

#include "net/handlers/CardHandler.h"

namespace Manager::Factories::Handlers {

// A prompt on the card: "title$zj#command", where the command holds "$txt#" for the typed text.
class Handler001 final : public CardHandler
{
public:
    Handler001() : CardHandler(QStringLiteral("001")) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
