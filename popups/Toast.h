#pragma once

#include "popups/Popup.h"

#include <QString>

namespace Platform {
class CanvasGroup;
class RichTextLabel;
} // namespace Platform

// A short message that fades in, stays `displayTime` seconds, fades out and destroys itself.
class Toast final : public Popup
{
public:
    Platform::WeakRef<Platform::RichTextLabel> messageText; // scene setting
    Platform::WeakRef<Platform::CanvasGroup> canvasGroup;   // the toast's own when not set
    float displayTime = 2;                                  // seconds fully visible
    float fadeSpeed = 2;                                    // alpha per second: 0 to 1 in 0.5 s
    bool autoDestroy = true;
    static constexpr double MAX_HEIGHT = 480; // canvas units; a longer message is cut

    void SetMessage(const QString &message);
    // Starts the fade-out now.
    void CloseToast();

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;

private:
    Platform::FrameTask ShowAndHide();
    Platform::FrameTask FadeOut();

    Platform::TaskHandle _life;
    bool _fadingOut = false;
    double _designHeight = -1; // the template's height, the least a toast takes
};
