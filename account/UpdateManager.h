#pragma once

#include "platform/engine/Component.h"

namespace Manager {

// The platform's update check on the platform build: initialises the kit when it starts and
// lets the kit show its own dialog when a newer version exists. One instance; it survives
// scene loads. Off the platform build it does nothing.
class UpdateManager final : public Platform::Component
{
public:
    [[nodiscard]] static UpdateManager *Instance() { return instance; }

    // Initialises the kit, its own logging following the debug switch (platform build).
    void Initialize();
    void CheckForUpdate();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static inline UpdateManager *instance = nullptr;
};

} // namespace Manager
