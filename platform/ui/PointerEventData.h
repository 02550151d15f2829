#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/engine/ScreenObject.h"

#include <cstdint>

#include <QPointF>

namespace Platform {

// One pointer's state as the event system delivers it. Positions are in screen space (pixels,
// y up from the bottom-left). Objects are weak: a handler may destroy what it was given.
struct PointerEventData
{
    enum class Kind
    {
        Touch, // no hover: enter on press, leave on release
        Mouse  // hovers while up
    };

    int pointerId = 0;
    Kind kind = Kind::Touch;
    QPointF position;
    QPointF delta;         // since the previous event of this pointer
    QPointF pressPosition; // where the current press began
    QPointF scrollDelta;   // wheel steps, y up
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true; // a handler of the potential drag may turn it off
    bool pressed = false;
    int clickCount = 0;
    double clickTime = 0;
    bool used = false;         // a handler consumed the event
    std::uint64_t pressId = 0; // counts this pointer's presses

    WeakRef<ScreenObject> pointerEnter;          // the object the pointer is over (its hit)
    WeakRef<ScreenObject> pointerPress;          // the object that took the press
    WeakRef<ScreenObject> lastPress;             // the previous press's object, kept after release
    WeakRef<ScreenObject> rawPointerPress;       // the object hit by the press
    WeakRef<ScreenObject> pointerDrag;           // the object that takes the drag
    WeakRef<ScreenObject> pointerLongPress;      // takes the press if held; reset once it moves
    WeakRef<ScreenObject> pointerCurrentRaycast; // the topmost object under the position
};

} // namespace Platform
