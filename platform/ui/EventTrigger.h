/*
 * Lets code listen to an object's pointer events without writing a handler class: each override
 * passes its event data on to the matching UIEvent. Because handlers are looked up by interface,
 * an enabled trigger is a target for these events even when nobody listens.
 */
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UIEvent.h"

namespace Platform {

// Forwards every pointer event on its object to listeners. Like any drag handler it takes the
// drags that start on its object (they no longer reach a scroll view above).
class EventTrigger final : public Component,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IInitializePotentialDragHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IScrollHandler
{
public:
    // Listeners get the event system's own data by reference, so what they change in it is seen by
    // later steps of the same gesture.
    UIEvent<PointerEventData &> pointerDown;
    UIEvent<PointerEventData &> pointerUp;
    UIEvent<PointerEventData &> pointerClick;
    UIEvent<PointerEventData &> pointerEnter;
    UIEvent<PointerEventData &> pointerExit;
    // Raised at the press, before any movement; a listener can clear useDragThreshold here to make
    // the drag start on the first move.
    UIEvent<PointerEventData &> initializePotentialDrag;
    UIEvent<PointerEventData &> beginDrag;
    UIEvent<PointerEventData &> drag;
    UIEvent<PointerEventData &> endDrag;
    // Wheel events go to the nearest handler upwards, so they stop here and do not reach a scroll
    // view above.
    UIEvent<PointerEventData &> scroll;

    void OnPointerDown(PointerEventData &e) override { pointerDown.Invoke(e); }
    void OnPointerUp(PointerEventData &e) override { pointerUp.Invoke(e); }
    void OnPointerClick(PointerEventData &e) override { pointerClick.Invoke(e); }
    void OnPointerEnter(PointerEventData &e) override { pointerEnter.Invoke(e); }
    void OnPointerExit(PointerEventData &e) override { pointerExit.Invoke(e); }
    void OnInitializePotentialDrag(PointerEventData &e) override
    {
        initializePotentialDrag.Invoke(e);
    }
    void OnBeginDrag(PointerEventData &e) override { beginDrag.Invoke(e); }
    void OnDrag(PointerEventData &e) override { drag.Invoke(e); }
    void OnEndDrag(PointerEventData &e) override { endDrag.Invoke(e); }
    void OnScroll(PointerEventData &e) override { scroll.Invoke(e); }
};

} // namespace Platform
