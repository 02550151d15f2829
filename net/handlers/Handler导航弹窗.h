#pragma once

#include "net/handlers/IMessageHandler.h"

namespace Manager::Factories::Handlers {

// Opens the navigation dialog in the top container (or takes the open one) and, a frame later,
// hands it the whole envelope to build itself from.
class Handler导航弹窗 final : public IMessageHandler
{
public:
    void Handle(const QString &message) override;
};

} // namespace Manager::Factories::Handlers
