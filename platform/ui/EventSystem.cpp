/*
 * Turns pointer, wheel and key input into handler calls on the objects of the screen tree.
 * PointerDown hit-tests the draw list and notes in the pointer's record what was pressed, what may
 * be dragged and what waits for a long press; PointerMove and PointerUp act on those notes, and
 * PointerUp clears them. Positions are converted to screen pixels on entry, so the records hold
 * pixels only. Keys and input-method text go to the selected object instead. Handlers can change
 * the tree while they run, so the records hold their targets as weak references.
 */
#include "platform/ui/EventSystem.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/PointerHandlers.h"

#include <cmath>
#include <vector>

namespace Platform {
namespace {

// Not owned. The system that woke last is the current one.
EventSystem *s_current = nullptr;

// False when either pointer is null, so a pointer over nothing counts as outside any control.
bool IsAncestorOrSelf(const ScreenObject *ancestor, const ScreenObject *object)
{
    for (const ScreenObject *o = object; o; o = o->Parent()) {
        if (o == ancestor) {
            return true;
        }
    }
    return false;
}

// The scale of the first canvas found in root order; canvas positions are read in that canvas's
// units even when other roots scale differently.
double FirstCanvasScale()
{
    if (!Engine::Exists()) {
        return 1;
    }
    for (ScreenObject *root : Engine::Current().Roots()) {
        if (auto *canvas = root->GetComponentInChildren<Canvas>()) {
            return canvas->ScaleFactor();
        }
    }
    return 1;
}

} // namespace

EventSystem *EventSystem::current()
{
    return s_current;
}

EventSystem &EventSystem::Ensure()
{
    // A system waiting to be destroyed is still in s_current, so it is checked for here and
    // replaced rather than handed out.
    if (s_current && !s_current->IsDestroyed() && !s_current->gameObject()->IsPendingDestroy()) {
        return *s_current;
    }
    ScreenObject *object = ScreenObject::Create(QStringLiteral("EventSystem"));
    object->DontDestroyOnLoad();
    return *object->AddComponent<EventSystem>();
}

void EventSystem::Awake()
{
    s_current = this;
}

void EventSystem::OnDestroy()
{
    // A replacement may have woken before the old system is destroyed; the old one must not clear
    // the newer pointer.
    if (s_current == this) {
        s_current = nullptr;
    }
}

// With a canvas scale of 2, the canvas position (10, 20) becomes the pixel (20, 40).
QPointF EventSystem::ToScreen(QPointF position, Space space)
{
    return space == Space::Screen ? position : position * FirstCanvasScale();
}

// The record is made on the pointer's first event and reused later, which is how the click count,
// last position and press number carry over from one press to the next. `used` starts false for
// each new event.
PointerEventData &EventSystem::Data(int pointerId, PointerEventData::Kind kind)
{
    auto [it, inserted] = _pointers.try_emplace(pointerId);
    if (inserted) {
        it->second.pointerId = pointerId;
    }
    it->second.kind = kind;
    it->second.used = false;
    return it->second;
}

ScreenObject *EventSystem::RaycastObject(QPointF position, Space space)
{
    // Rebuilt for each query, so the hit reflects changes that earlier handlers made to the tree.
    _drawList.Build();
    const DrawList::Item *hit = _drawList.HitTest(ToScreen(position, space));
    return hit ? hit->object : nullptr;
}

// Tells only the objects whose hover state changes. Moving from Panel/A/Icon to Panel/B exits
// Icon, then A, and enters B; Panel hears nothing. When either end is null there is no shared
// object, and the other chain is notified up to its root.
void EventSystem::HandlePointerExitAndEnter(PointerEventData &data, ScreenObject *newEnter)
{
    ScreenObject *oldEnter = data.pointerEnter.Get();
    if (oldEnter == newEnter) {
        return;
    }
    // The deepest object that both chains share keeps its state.
    ScreenObject *common = nullptr;
    if (oldEnter && newEnter) {
        for (ScreenObject *o = newEnter; o; o = o->Parent()) {
            if (IsAncestorOrSelf(o, oldEnter)) {
                common = o;
                break;
            }
        }
    }
    // Both chains are collected before any handler runs, because a handler may reparent or destroy
    // objects further along.
    std::vector<WeakRef<ScreenObject>> exits;
    for (ScreenObject *o = oldEnter; o && o != common; o = o->Parent()) {
        exits.push_back(o->Ref());
    }
    std::vector<WeakRef<ScreenObject>> enters;
    for (ScreenObject *o = newEnter; o && o != common; o = o->Parent()) {
        enters.push_back(o->Ref());
    }
    data.pointerEnter = newEnter ? newEnter->Ref() : WeakRef<ScreenObject>();
    for (const auto &ref : exits) {
        ExecuteEvents::Execute<IPointerExitHandler>(ref.Get(), [&data](IPointerExitHandler &h) {
            h.OnPointerExit(data);
        });
    }
    for (const auto &ref : enters) {
        ExecuteEvents::Execute<IPointerEnterHandler>(ref.Get(), [&data](IPointerEnterHandler &h) {
            h.OnPointerEnter(data);
        });
    }
}

void EventSystem::PointerDown(QPointF position,
                              Space space,
                              int pointerId,
                              PointerEventData::Kind kind)
{
    if (auto old = _pointers.find(pointerId); old != _pointers.end() && old->second.pressed) {
        // A press whose release never came (a lost touch) is cancelled: released where it was
        // last seen, without a click.
        old->second.eligibleForClick = false;
        // The stored position is already in pixels, and releasing there gives a zero delta, so
        // PointerUp skips its move and drag step.
        PointerUp(old->second.position, Space::Screen, pointerId, old->second.kind);
    }
    PointerEventData &data = Data(pointerId, kind);
    const QPointF screen = ToScreen(position, space);
    data.delta = QPointF(0, 0);
    data.position = screen;
    data.pressPosition = screen;
    data.pressed = true;
    data.eligibleForClick = true;
    data.dragging = false;
    data.useDragThreshold = true;
    ++data.pressId;

    ScreenObject *hit = RaycastObject(screen);
    data.pointerCurrentRaycast = hit ? hit->Ref() : WeakRef<ScreenObject>();
    HandlePointerExitAndEnter(data, hit);

    // A press outside the selected object's handler chain deselects it.
    if (ExecuteEvents::GetEventHandler<ISelectHandler>(hit) != _selected.Get()) {
        SetSelectedGameObject(nullptr);
    }

    ScreenObject *pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit,
        [&data](IPointerDownHandler &h) { h.OnPointerDown(data); });
    if (!pressed) {
        // A control that handles clicks but not presses must still become pointerPress, or
        // PointerUp would never click it.
        pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    }
    const double now = Engine::Exists() ? Engine::Current().unscaledTime() : 0;
    // Repeated taps count against the previous press, which a release has already cleared
    // from pointerPress.
    if (pressed && pressed == data.lastPress.Get() && now - data.clickTime < 0.3) {
        ++data.clickCount;
    } else {
        data.clickCount = 1;
    }
    // Renewed on each press, so the 0.3 s gap runs from press to press: presses on one button at
    // 1.0, 1.2 and 1.4 s count 1, 2, 3, and one at 1.8 s counts 1 again.
    data.clickTime = now;
    data.pointerPress = pressed ? pressed->Ref() : WeakRef<ScreenObject>();
    data.lastPress = data.pointerPress;
    data.rawPointerPress = hit ? hit->Ref() : WeakRef<ScreenObject>();

    // The drag target can differ from the pressed object, as with a button inside a scroll view;
    // ProcessDrag settles which of them keeps the press.
    ScreenObject *drag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    data.pointerDrag = drag ? drag->Ref() : WeakRef<ScreenObject>();
    if (drag) {
        // Runs before any movement, so a handler can still clear useDragThreshold and have the
        // drag begin on the first move.
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag,
            [&data](IInitializePotentialDragHandler &h) { h.OnInitializePotentialDrag(data); });
    }

    // Only a press over a long-press handler waits for one, so other presses cost nothing.
    ScreenObject *longPress = ExecuteEvents::GetEventHandler<ILongPressHandler>(hit);
    data.pointerLongPress = longPress ? longPress->Ref() : WeakRef<ScreenObject>();
    if (longPress) {
        (void)StartTask(DeliverLongPress(pointerId, data.pressId));
    }
}

// Takes the ids by value and looks the record up after the wait. If press 5 is released and press
// 6 begins meanwhile, the task of press 5 finds 6 in the record and ends.
FrameTask EventSystem::DeliverLongPress(int pointerId, std::uint64_t pressId)
{
    co_await WaitSeconds{longPressSeconds};
    auto it = _pointers.find(pointerId);
    if (it == _pointers.end()) {
        co_return;
    }
    PointerEventData &data = it->second;
    // Released, pressed anew, moved away or dragging: this press is no long press.
    if (!data.pressed || data.pressId != pressId || !data.pointerLongPress) {
        co_return;
    }
    WeakRef<ScreenObject> target = data.pointerLongPress;
    // Cleared before the call, so one press delivers at most one long press.
    data.pointerLongPress.Reset();
    data.used = false;
    if (ExecuteEvents::Execute<ILongPressHandler>(target.Get(), [&data](ILongPressHandler &h) {
            h.OnLongPress(data);
        })) {
        // A handled long press uses up the press; without a handler the release may still click.
        data.eligibleForClick = false;
    }
}

void EventSystem::PointerMove(QPointF position,
                              Space space,
                              int pointerId,
                              PointerEventData::Kind kind)
{
    PointerEventData &data = Data(pointerId, kind);
    const QPointF screen = ToScreen(position, space);
    data.delta = screen - data.position;
    data.position = screen;
    if (!data.pressed && kind == PointerEventData::Kind::Touch) {
        return; // a finger that is not down is nowhere
    }
    ScreenObject *hit = RaycastObject(screen);
    data.pointerCurrentRaycast = hit ? hit->Ref() : WeakRef<ScreenObject>();
    HandlePointerExitAndEnter(data, hit);
    if (!data.pressed) {
        return;
    }
    // Leaving the pressed control gives up the click, even if the pointer comes back.
    if (ScreenObject *press = data.pointerPress.Get(); press && !IsAncestorOrSelf(press, hit)) {
        data.eligibleForClick = false;
    }
    if (data.pointerLongPress) {
        const QPointF moved = data.position - data.pressPosition;
        if (std::hypot(moved.x(), moved.y()) > longPressSlop) {
            // Moving back does not restore it; DeliverLongPress finds it empty and ends.
            data.pointerLongPress.Reset();
        }
    }
    ProcessDrag(data);
}

// Called on moves and on a release that moved. The event that begins a drag also delivers the
// first OnDrag.
void EventSystem::ProcessDrag(PointerEventData &data)
{
    ScreenObject *drag = data.pointerDrag.Get();
    if (!drag) {
        return;
    }
    if (!data.dragging) {
        const QPointF moved = data.position - data.pressPosition;
        const double distance = std::hypot(moved.x(), moved.y());
        // With a threshold of 10, a move of (6, 8) has a distance of exactly 10 and starts the
        // drag; (6, 7) does not.
        if (data.useDragThreshold && distance < pixelDragThreshold) {
            return;
        }
        ExecuteEvents::Execute<IBeginDragHandler>(drag, [&data](IBeginDragHandler &h) {
            h.OnBeginDrag(data);
        });
        data.dragging = true;
        data.pointerLongPress.Reset();
    }
    // The press gives way to the drag: it is released without a click.
    if (ScreenObject *press = data.pointerPress.Get(); press && press != data.pointerDrag.Get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&data](IPointerUpHandler &h) {
            h.OnPointerUp(data);
        });
        data.eligibleForClick = false;
        // Emptied so that PointerUp does not send this object a second OnPointerUp. An object that
        // is both pressed and dragged keeps its press until the release.
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
    }
    data.eligibleForClick = false;
    // Fetched again, since the handlers above may have destroyed the target.
    ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.Get(),
                                         [&data](IDragHandler &h) { h.OnDrag(data); });
}

void EventSystem::PointerUp(QPointF position,
                            Space space,
                            int pointerId,
                            PointerEventData::Kind kind)
{
    PointerEventData &data = Data(pointerId, kind);
    const QPointF screen = ToScreen(position, space);
    data.delta = screen - data.position;
    data.position = screen;
    ScreenObject *hit = RaycastObject(screen);
    data.pointerCurrentRaycast = hit ? hit->Ref() : WeakRef<ScreenObject>();
    // A release away from the last known position counts as a final move, so a jump straight from
    // press to release can still drag or lose its click.
    if (data.pressed && data.delta != QPointF(0, 0)) {
        HandlePointerExitAndEnter(data, hit);
        if (ScreenObject *press = data.pointerPress.Get(); press && !IsAncestorOrSelf(press, hit)) {
            data.eligibleForClick = false;
        }
        ProcessDrag(data);
    }

    WeakRef<ScreenObject> press = data.pointerPress;
    if (press) {
        ExecuteEvents::Execute<IPointerUpHandler>(press.Get(), [&data](IPointerUpHandler &h) {
            h.OnPointerUp(data);
        });
    }
    // Searched from the object under the release, so letting go over a button's icon still finds
    // the button.
    ScreenObject *clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    if (press && press.Get() == clickTarget && data.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(press.Get(), [&data](IPointerClickHandler &h) {
            h.OnPointerClick(data);
        });
    }
    if (data.dragging && data.pointerDrag) {
        ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(),
                                                [&data](IEndDragHandler &h) { h.OnEndDrag(data); });
    }
    // Cleared only after the handlers, which may read the press state. lastPress and clickTime
    // stay, because the next press needs them for its click count.
    data.pressed = false;
    data.dragging = false;
    data.eligibleForClick = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    data.pointerDrag.Reset();
    data.pointerLongPress.Reset();
    if (kind == PointerEventData::Kind::Touch) {
        // A lifted finger hovers over nothing, while a mouse stays over what it hit.
        HandlePointerExitAndEnter(data, nullptr);
    } else {
        HandlePointerExitAndEnter(data, hit);
    }
}

void EventSystem::Tap(QPointF position, Space space)
{
    PointerDown(position, space);
    PointerUp(position, space);
}

void EventSystem::Scroll(QPointF position, QPointF delta, Space space)
{
    PointerEventData &data = Data(-1, PointerEventData::Kind::Mouse);
    data.position = ToScreen(position, space);
    // Passed on as given; only the position is converted by `space`.
    data.scrollDelta = delta;
    ScreenObject *hit = RaycastObject(data.position);
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit, [&data](IScrollHandler &h) {
        h.OnScroll(data);
    });
}

// Offers the key in turn to the selected object, to onUnusedKey and, for Escape or Back, to
// onBack; each later stage runs only while `used` is false. An Escape that a text field marks as
// used therefore does not go back.
void EventSystem::SendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    KeyEventData data{key, modifiers, text, false};
    ExecuteEvents::Execute<IKeyInputHandler>(_selected.Get(),
                                             [&data](IKeyInputHandler &h) { h.OnKey(data); });
    if (!data.used) {
        onUnusedKey.Invoke(data);
    }
    if (!data.used && (key == Qt::Key_Escape || key == Qt::Key_Back)) {
        onBack.Invoke();
    }
}

void EventSystem::SendInputMethod(const QString &preedit, const QString &commit)
{
    ExecuteEvents::Execute<IKeyInputHandler>(_selected.Get(), [&](IKeyInputHandler &h) {
        h.OnInputMethod(preedit, commit);
    });
}

void EventSystem::SetSelectedGameObject(ScreenObject *object)
{
    // A selection change requested from inside OnDeselect or OnSelect is dropped, not queued.
    if (_selecting || object == _selected.Get()) {
        return;
    }
    _selecting = true;
    if (ScreenObject *old = _selected.Get()) {
        ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler &h) { h.OnDeselect(); });
    }
    // Set between the two calls: OnDeselect still sees the old selection, OnSelect already the new
    // one.
    _selected = object ? object->Ref() : WeakRef<ScreenObject>();
    if (object) {
        ExecuteEvents::Execute<ISelectHandler>(object, [](ISelectHandler &h) { h.OnSelect(); });
    }
    _selecting = false;
}

const PointerEventData *EventSystem::Pointer(int pointerId) const
{
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second;
}

// Answers from the pointer's last press, move or release without a new hit test; false for a
// pointer not seen yet.
bool EventSystem::IsPointerOverGameObject(int pointerId) const
{
    const PointerEventData *data = Pointer(pointerId);
    return data && data->pointerCurrentRaycast;
}

void EventSystem::Describe(QJsonObject &out) const
{
    if (ScreenObject *selected = _selected.Get()) {
        out.insert(QStringLiteral("selected"), selected->Path());
    }
}

} // namespace Platform
