/*
 * Gathers the events of one press into a single decision at release: OnPointerDown clears
 * isDragging, leaving the button or a drag sets it, and OnPointerUp calls Press() only if it is
 * still clear.
 */
#include "popups/NonClickableDuringScrollButton.h"

namespace Utils {

void NonClickableDuringScrollButton::OnPointerDown(Platform::PointerEventData &eventData)
{
    Button::OnPointerDown(eventData);
    isDragging = false;
    startPointerPos = eventData.position;
}

void NonClickableDuringScrollButton::OnPointerExit(Platform::PointerEventData &eventData)
{
    // Read before the base handler runs, since that may change the pressed state.
    const bool wasPressed = IsPressed();
    Button::OnPointerExit(eventData);
    if (wasPressed || eventData.pressed) {
        isDragging = true;
    }
}

void NonClickableDuringScrollButton::OnPointerUp(Platform::PointerEventData &eventData)
{
    // The event system releases the press with `dragging` set when a drag took it over.
    if (eventData.dragging) {
        OnBeginDrag();
    }
    // Kept in a local so the decision rests on the state before the base handler.
    const bool dragged = isDragging;
    Button::OnPointerUp(eventData);
    if (!dragged) {
        Press();
    }
    if (eventData.dragging) {
        OnEndDrag();
    }
}

void NonClickableDuringScrollButton::OnPointerClick(Platform::PointerEventData &eventData)
{
    Q_UNUSED(eventData);
}

void NonClickableDuringScrollButton::OnBeginDrag()
{
    isDragging = true;
}

void NonClickableDuringScrollButton::OnEndDrag()
{
    isDragging = false;
}

} // namespace Utils
