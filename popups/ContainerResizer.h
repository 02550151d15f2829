#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

namespace Platform {
class ScreenObject;
}

namespace Utils {

// Fits the second container into the space the parent leaves below the first one, with
// `verticalMargin` above and below it.
class ContainerResizer final : public Platform::Component
{
public:
    Platform::WeakRef<Platform::ScreenObject> firstContainer;  // scene setting
    Platform::WeakRef<Platform::ScreenObject> secondContainer; // scene setting
    Platform::WeakRef<Platform::ScreenObject> parentContainer; // scene setting
    float verticalMargin = 20;

    void AdjustLayout();

protected:
    void Awake() override;
};

} // namespace Utils
