#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class ScreenObject;
}

namespace Utils {

// Splits the play screen into a header of adjustable height and the body below it. The height
// is the stored preference "UI_Header_Height" (absent reads 0), which the settings panel writes.
class SafeAreaPanelManager final : public Platform::Component
{
public:
    static inline const QString HEADER_HEIGHT_KEY = QStringLiteral("UI_Header_Height");

    // The live manager; the scene is searched when none is remembered.
    [[nodiscard]] static SafeAreaPanelManager *Instance();

    Platform::WeakRef<Platform::ScreenObject> topPanel;    // scene setting: the header
    Platform::WeakRef<Platform::ScreenObject> bottomPanel; // scene setting: the body
    float currentTopHeight = 0;

    // Records `height` and lays both panels out for the height stored at this moment: callers
    // store the new height first.
    void SetTopPanelHeight(float height);
    [[nodiscard]] float GetTopPanelHeight() const { return currentTopHeight; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline SafeAreaPanelManager *instance = nullptr;
};

} // namespace Utils
