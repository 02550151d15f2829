#pragma once

#include "platform/engine/Component.h"

// Placed in a scene: on Android it opens "游戏公告" when the scene starts, as soon as the popup
// manager exists. Elsewhere it does nothing.
class OpenAnnouncement final : public Platform::Component
{
protected:
    void Start() override;

private:
    Platform::FrameTask OpenWhenManagerExists();
    static void Open();
};
