#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <QColor>

namespace Platform {
class ScreenObject;
}

// Base of every popup template: opens with or without a dimming background laid directly
// beneath it, plays the template's "Open" and "Close" states, and destroys itself `destroyTime`
// seconds after closing began.
class Popup : public Platform::Component
{
public:
    QColor backgroundColor = QColor::fromRgbF(10.0f / 255, 10.0f / 255, 10.0f / 255, 0.6f);
    float destroyTime = 0.5f; // seconds of frame time from the start of closing
    // Whether Back closes it, as its own close control would. A screen with no close control
    // (the log-in form the entry road starts from) turns it off: Back must not leave an empty
    // screen behind.
    bool closesOnBack = true;
    Platform::WeakRef<Platform::ScreenObject> m_background;

    static constexpr double BACKGROUND_FADE_IN_SECONDS = 0.4;
    static constexpr double BACKGROUND_FADE_OUT_SECONDS = 0.2;

    void Open();
    void Close();
    void OpenWithoutBackground();
    void CloseWithoutBackground();
    void AddBackground();
    void RemoveBackground();

    // Whether closing has begun (the destruction is then on its way).
    [[nodiscard]] bool IsClosing() const { return _closing; }

    void Describe(QJsonObject &out) const override;

protected:
    void OnDestroy() override;

private:
    // Plays "Close" when the animator shows "Open".
    void PlayCloseAnimation();
    // Announces the popup and moves keyboard focus into it.
    void TellAssistiveTechnology();
    // Makes the popup grow to its size: the animator's "Open", or full scale without one.
    void PlayOpenAnimation();
    Platform::FrameTask RunPopupDestroy(float delay);
    Platform::FrameTask RunPopupDestroyWithoutBackground(float delay);

    bool _closing = false;
};
