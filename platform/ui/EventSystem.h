#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UIEvent.h"

#include <cstdint>
#include <map>

#include <QPointF>
#include <QString>

namespace Platform {

class ScreenObject;

// Turns pointer, key and input-method input into events on the objects under the pointer:
// press, release, click, long press, enter, leave, begin drag, drag, end drag, scroll, select,
// deselect.
// Hit-testing takes the topmost graphic that catches hits, in drawing order, with the canvas
// groups' flags applied. A press becomes a click when released on the same control, unless the
// pointer left it or a drag began (a drag goes to the nearest drag handler above the hit, so
// a drag that starts on a button inside a scroll view scrolls the view). A press held still over
// a long-press handler for longPressSeconds of frame time goes to that handler instead of
// clicking; moving beyond longPressSlop, or a drag, gives the long press up for that press.
// The pointer API takes screen space (pixels, y up from the bottom-left) or canvas space.
class EventSystem final : public Component
{
public:
    enum class Space
    {
        Screen,
        Canvas // units of the first root canvas, y up
    };

    // The live event system, or nullptr.
    [[nodiscard]] static EventSystem *current();
    // The live one, else a new one on a surviving object named "EventSystem".
    static EventSystem &Ensure();

    // Scroll units one wheel notch delivers; scroll views scale it by their sensitivity.
    static constexpr double SCROLL_UNITS_PER_NOTCH = 40;

    // Keys the selected object left unused (or every key while nothing is selected), for
    // screen-wide keys such as Page Up over a log.
    UIEvent<KeyEventData &> onUnusedKey;

    // Screen pixels a press must move before it turns into a drag; default 10.
    int pixelDragThreshold = 10;
    // Seconds a press is held before it is a long press, and the screen pixels it may wander
    // meanwhile (below the drag threshold, so a slow scroll never turns into one).
    double longPressSeconds = 0.5;
    int longPressSlop = 8;
    // Escape (desktop) or the back key (Android) that the selected object did not use.
    UIEvent<> onBack;

    void PointerDown(QPointF position,
                     Space space = Space::Screen,
                     int pointerId = 0,
                     PointerEventData::Kind kind = PointerEventData::Kind::Touch);
    void PointerMove(QPointF position,
                     Space space = Space::Screen,
                     int pointerId = 0,
                     PointerEventData::Kind kind = PointerEventData::Kind::Touch);
    void PointerUp(QPointF position,
                   Space space = Space::Screen,
                   int pointerId = 0,
                   PointerEventData::Kind kind = PointerEventData::Kind::Touch);
    // A press and a release at the same point.
    void Tap(QPointF position, Space space = Space::Screen);
    // Wheel steps at a point (y up scrolls content down).
    void Scroll(QPointF position, QPointF delta, Space space = Space::Screen);
    // A key for the selected object; Escape and Back it leaves unused raise onBack.
    void SendKey(int key,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString &text = QString());
    // Input-method composition for the selected object.
    void SendInputMethod(const QString &preedit, const QString &commit);

    // The topmost object under a point that catches hits, or nullptr.
    [[nodiscard]] ScreenObject *RaycastObject(QPointF position, Space space = Space::Screen);
    // Converts to screen space.
    [[nodiscard]] static QPointF ToScreen(QPointF position, Space space);

    [[nodiscard]] ScreenObject *currentSelectedGameObject() const { return _selected.Get(); }
    // Deselects the old object and selects the new (either may be nullptr).
    void SetSelectedGameObject(ScreenObject *object);
    // The state of a pointer, or nullptr when it was never used.
    [[nodiscard]] const PointerEventData *Pointer(int pointerId) const;
    // Whether any pointer is over an object that catches hits.
    [[nodiscard]] bool IsPointerOverGameObject(int pointerId = 0) const;

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    PointerEventData &Data(int pointerId, PointerEventData::Kind kind);
    void HandlePointerExitAndEnter(PointerEventData &data, ScreenObject *newEnter);
    void ProcessDrag(PointerEventData &data);
    FrameTask DeliverLongPress(int pointerId, std::uint64_t pressId);

    std::map<int, PointerEventData> _pointers;
    WeakRef<ScreenObject> _selected;
    DrawList _drawList;
    bool _selecting = false;
};

} // namespace Platform
