#pragma once

#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
} // namespace Platform

// Holds a form's main button while its request runs: the button takes no taps (so a double tap
// sends one request) and its caption shows the progress text; the caption and the taps come
// back when this goes away, that is when the request task ends: answer, deadline or the
// screen's destruction.
class BusyButton final
{
public:
    BusyButton(const Platform::WeakRef<Platform::Button> &button, const QString &progressText);
    ~BusyButton();
    BusyButton(const BusyButton &) = delete;
    BusyButton &operator=(const BusyButton &) = delete;

    // The caption label of a button built by the account templates; null when it has none.
    [[nodiscard]] static Platform::RichTextLabel *CaptionOf(Platform::Button *button);

private:
    Platform::WeakRef<Platform::Button> _button;
    QString _caption;
    bool _wasInteractable = true;
};
