#pragma once

#include "net/handlers/ImmediateHandler.h"

namespace Manager::Factories::Handlers {

// A short notice from the game server, shown as a toast at the bottom of the screen.
class Handler405 final : public ImmediateHandler
{
public:
    Handler405() : ImmediateHandler(QStringLiteral("405")) {}

protected:
    void Act(const QString &msg, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
