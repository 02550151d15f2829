#pragma once

#include "platform/ui/Button.h"

#include <QPointF>

namespace Utils {

// A button for scrolling lists: it acts on release, and only when the press neither left the
// button nor turned into a drag (a drag inside a scroll view scrolls the view instead).
class NonClickableDuringScrollButton final : public Platform::Button
{
public:
    bool isDragging = false;
    QPointF startPointerPos;  // screen position of the press
    float dragThreshold = 10; // kept for templates; the event system's threshold decides

    void OnPointerDown(Platform::PointerEventData &eventData) override;
    void OnPointerUp(Platform::PointerEventData &eventData) override;
    void OnPointerExit(Platform::PointerEventData &eventData) override;
    // The release decides; the ordinary click would run the action a second time.
    void OnPointerClick(Platform::PointerEventData &eventData) override;

    // What the start and the end of a drag of this press mean for the button.
    void OnBeginDrag();
    void OnEndDrag();
};

} // namespace Utils
