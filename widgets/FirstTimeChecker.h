#pragma once

#include "platform/engine/Component.h"

// In the play scene: the first time it comes up on this installation (until the guide was
// finished or skipped) it opens the guide's first page "引导1" under the play-scene root.
class FirstTimeChecker final : public Platform::Component
{
protected:
    void Start() override;

private:
    Platform::FrameTask OpenGuideWhenPlayExists();
};
