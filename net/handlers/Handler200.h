#pragma once

#include "net/handlers/ImmediateHandler.h"
#include "platform/engine/LifeToken.h"

namespace Platform {
class ScreenObject;
}

namespace Manager::Factories::Handlers {

// The game server's log-in result: "登录成功" enters the play scene, "建立角色" opens
// character creation (or keeps the one still open, with what the player has chosen so far);
// any other text is ignored.
class Handler200 final : public ImmediateHandler
{
public:
    Handler200() : ImmediateHandler(QStringLiteral("200")) {}

protected:
    void Act(const QString &msg, const QString &envelope) override;

private:
    // The creation popup this handler opened; it has no key, so the registry cannot say.
    Platform::WeakRef<Platform::ScreenObject> _creation;
};

} // namespace Manager::Factories::Handlers
