#pragma once

#include "net/handlers/CardHandler.h"
#include "popups/PopupKeys.h"

namespace Manager::Factories::Handlers {

// The card with a text and nothing else: no buttons, no prompt.
class Handler007 final : public CardHandler
{
public:
    Handler007() : CardHandler(QString::fromUtf8(PopupKeys::kCard)) {}

protected:
    void Apply(PopupManger &popups, const Payload &payload) override;
};

} // namespace Manager::Factories::Handlers
