#pragma once

#include "net/handlers/ImmediateHandler.h"

namespace Manager::Factories::Handlers {

// The game server's log-in result: "登录成功" enters the play scene, "建立角色" opens
// character creation; any other text is ignored.
class Handler200 final : public ImmediateHandler
{
public:
    Handler200() : ImmediateHandler(QStringLiteral("200")) {}

protected:
    void Act(const QString &msg, const QString &envelope) override;
};

} // namespace Manager::Factories::Handlers
