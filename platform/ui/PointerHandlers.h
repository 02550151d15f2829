#pragma once

#include "platform/ui/PointerEventData.h"

#include <QString>
#include <Qt>

namespace Platform {

// Interfaces a component implements to receive events from the EventSystem. An event goes to
// the nearest object (the hit or an ancestor) with a component that implements its interface.

class IPointerDownHandler
{
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData &eventData) = 0;
};

class IPointerUpHandler
{
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData &eventData) = 0;
};

class IPointerClickHandler
{
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData &eventData) = 0;
};

class IPointerEnterHandler
{
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData &eventData) = 0;
};

class IPointerExitHandler
{
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData &eventData) = 0;
};

// A press held still (within EventSystem::longPressSlop) for EventSystem::longPressSeconds. The
// press then ends without a click, so what a tap would do does not happen as well.
class ILongPressHandler
{
public:
    virtual ~ILongPressHandler() = default;
    virtual void OnLongPress(PointerEventData &eventData) = 0;
};

class IInitializePotentialDragHandler
{
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData &eventData) = 0;
};

class IBeginDragHandler
{
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData &eventData) = 0;
};

class IDragHandler
{
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData &eventData) = 0;
};

class IEndDragHandler
{
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData &eventData) = 0;
};

class IScrollHandler
{
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData &eventData) = 0;
};

class ISelectHandler
{
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};

class IDeselectHandler
{
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

// A key press for the selected object: Qt's key code, modifiers and the text it types.
struct KeyEventData
{
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    bool used = false;
};

// Keyboard and input-method input for the selected object.
class IKeyInputHandler
{
public:
    virtual ~IKeyInputHandler() = default;
    virtual void OnKey(KeyEventData &eventData) = 0;
    // Composition in progress (`preedit`, shown but not yet text) and text the input method
    // commits; either may be empty.
    virtual void OnInputMethod(const QString &preedit, const QString &commit) = 0;
};

} // namespace Platform
