#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class ScreenObject;
}

// The root of the play scene. It holds the three popup containers, each showing one popup at
// a time, and asks the server for the current room one frame after it is created.
class MainPlay final : public Platform::Component
{
public:
    // The live play-scene root; searched for, or made without containers, when none is recorded.
    [[nodiscard]] static MainPlay *Instance();

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> mainPlan;  // large panels of the central area
    Platform::WeakRef<Platform::ScreenObject> coverPlan; // cards and dialogs
    Platform::WeakRef<Platform::ScreenObject> topPlan;   // panels opened by server messages

    // Each open switches the container's popup smoothly; the name is also the key.
    Platform::ScreenObject *OpenPopupInMainPlan(const QString &name);
    Platform::ScreenObject *OpenPopupInCoverPlan(const QString &name);
    Platform::ScreenObject *OpenPopupInTopPlan(const QString &name);
    // Opens under the play-scene root itself, or under `parent`, without switching.
    Platform::ScreenObject *OpenPopup(const QString &name);
    Platform::ScreenObject *OpenPopupInContainer(const QString &name,
                                                 Platform::ScreenObject *parent);

    void SmoothClosePopupsInMainPlan(Platform::ScreenObject *keep = nullptr);
    void SmoothClosePopupsInCoverPlan(Platform::ScreenObject *keep = nullptr);
    void SmoothClosePopupsInTopPlan(Platform::ScreenObject *keep = nullptr);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Platform::FrameTask SendDelayedLook();

    static inline MainPlay *instance = nullptr;
};
