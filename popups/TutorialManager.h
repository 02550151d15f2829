#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <functional>

#include <QPointF>
#include <QRectF>
#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The spotlight overlay: darkens the screen around one control, rings it, explains it in a
// short text, and waits until the player taps that control (or skips). Taps anywhere else are
// caught. The text never covers the control: it goes above or below the ring, inside the safe
// area.
class TutorialManager final : public Platform::Component
{
public:
    // Drawn above every canvas.
    static constexpr int SORTING_ORDER = 9999;
    // The ring's side against the larger side of the control.
    static constexpr double RING_SCALE = 1.2;
    // Units between the ring and the text.
    static constexpr double TEXT_GAP = 24;

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> maskPanel;  // the dark pieces around the ring
    Platform::WeakRef<Platform::Image> highlightCircle;   // the ring
    Platform::WeakRef<Platform::RichTextLabel> guideText; // the explanation, in its box
    Platform::WeakRef<Platform::ScreenObject> blockPanel; // catches taps inside the ring but
                                                          // off the control
    Platform::WeakRef<Platform::Button> skipButton;       // ends the spotlight without a tap

    Platform::WeakRef<Platform::ScreenObject> currentTarget;
    std::function<void()> onCompleteCallback;

    // Points at `target`; the text at the target's position plus `textOffset` (canvas units,
    // y up) unless that would cover the ring. Nothing without a target.
    void ShowGuide(Platform::ScreenObject *target,
                   const QString &text,
                   QPointF textOffset,
                   std::function<void()> onComplete);
    void OnTargetClicked();
    void OnSkipClicked();

    // Where the ring and the text box are, in the overlay's canvas units (y up).
    [[nodiscard]] QRectF RingRect() const { return _ring; }
    [[nodiscard]] QRectF TextRect() const { return _text; }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Place(Platform::ScreenObject *object, const QRectF &canvasRect);
    void LayOutMask();
    [[nodiscard]] QRectF SafeArea() const;
    void Finish();
    void Unhook();

    QRectF _ring;
    QRectF _text;
    QRectF _targetRect;
    int _clickHandle = 0;
    Platform::WeakRef<Platform::Button> _hooked;
};
