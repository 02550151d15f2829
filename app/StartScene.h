#pragma once

#include "platform/engine/Component.h"

namespace Platform {
class ScreenObject;
}

// The content of the start scene: the root canvas at the phone's reference resolution, the
// popup manager with the entry screens in its catalogue, and the log-in popup "登录", opened as
// the scene starts.
class StartScene final : public Platform::Component
{
public:
    static constexpr const char *LOGIN_POPUP = "登录";

    // Builds the scene's objects in the active scene (after the launcher).
    static void Build();

protected:
    void Start() override;
};
