#pragma once

#include "net/handlers/CardHandler.h"

namespace Manager::Factories::Handlers {

// The card with a text and nothing else: no buttons, no prompt.
class Handler007 final : public CardHandler
{
public:
    Handler007() : CardHandler(QStringLiteral("007")) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
