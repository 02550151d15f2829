/*
 * Lets the keyboard move the EventSystem's selection and press the selected control, and shows and
 * reports where focus is. Each presenter gets an object that filters its events and runs once a
 * frame: keys go through Move or AccessibleControl::Press, and Frame then notices a changed
 * selection, tells the reader and adds or removes the ring. The stack of scopes and the ring flag
 * are shared by all windows. While a scope is open, Move reaches only controls inside it;
 * EnterScope and LeaveScope belong around a popup's life.
 */
#include "platform/access/KeyboardFocus.h"

#include "platform/access/AccessibleCanvas.h"
#include "platform/access/AccessibleControl.h"
#include "platform/access/Announcer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/Presenter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/Selectable.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

namespace Platform {
namespace {

struct Scope
{
    WeakRef<ScreenObject> scope;
    WeakRef<ScreenObject> previous; // what had focus when the scope opened
};

std::vector<Scope> &Scopes()
{
    static std::vector<Scope> scopes;
    return scopes;
}

// Set by a keyboard move and cleared by a mouse press or touch, so the ring shows only while the
// keyboard is in use.
bool g_ring = false;

void Collect(ScreenObject &object, std::vector<ScreenObject *> &out)
{
    if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) {
        return;
    }
    // Disabled controls are left out here, although the accessible list still contains them.
    if (Selectable *selectable = object.GetComponent<Selectable>();
        selectable && selectable->IsInteractable()) {
        out.push_back(&object);
    }
    for (const auto &child : object.Children()) {
        Collect(*child, out);
    }
}

// Scopes whose popup went without saying so give focus back too.
void DropClosedScopes()
{
    auto &scopes = Scopes();
    // Only the top of the stack is looked at, so a dead scope below a live one waits until it
    // comes to the top. When several go at once, the outermost one is handled last and its
    // remembered focus wins.
    while (!scopes.empty() && !scopes.back().scope.Get()) {
        ScreenObject *previous = scopes.back().previous.Get();
        scopes.pop_back();
        if (previous && EventSystem::current()) {
            EventSystem::current()->SetSelectedGameObject(previous);
        }
    }
}

bool TypingInInput()
{
    EventSystem *events = EventSystem::current();
    ScreenObject *selected = events ? events->currentSelectedGameObject() : nullptr;
    InputField *input = selected ? selected->GetComponent<InputField>() : nullptr;
    // Being selected is not enough: the arrow keys belong to the field only while it is open for
    // typing.
    return input && input->isFocused();
}

// The ring around the focused control, drawn over the canvas.
void PaintRing(Presenter &canvas, QPainter &painter)
{
    EventSystem *events = EventSystem::current();
    ScreenObject *selected = events ? events->currentSelectedGameObject() : nullptr;
    if (!g_ring || !selected || !selected->ActiveInHierarchy()) {
        return;
    }
    // The line lies 4 pixels outside the control and is 4 wide, centred on the rectangle, so it
    // covers 2 to 6 pixels outside. A control of 100 by 40 gets a ring rectangle of 108 by 48.
    const QRectF ring = AccessibleControl::WidgetRect(canvas, *selected).adjusted(-4, -4, 4, 4);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 214, 90), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, 6, 6);
}

} // namespace

KeyboardFocus::KeyboardFocus(Presenter &presenter) : QObject(&presenter), _presenter(&presenter)
{
    presenter.installEventFilter(this);
    _frameHook = Engine::Current().AddPhaseHook(FramePhase::LateUpdate, [this] { Frame(); });
}

KeyboardFocus::~KeyboardFocus()
{
    // The engine can be gone before the window, and the hook with it.
    if (Engine::Exists()) {
        Engine::Current().RemovePhaseHook(_frameHook);
    }
}

void KeyboardFocus::Attach(Presenter &presenter)
{
    // The constructor hooks into the current engine, so without one there is nothing to attach to.
    if (Engine::Exists()) {
        new KeyboardFocus(presenter); // owned by the presenter
    }
}

void KeyboardFocus::EnterScope(ScreenObject *scope)
{
    if (!scope) {
        return;
    }
    EventSystem &events = EventSystem::Ensure();
    // Read before the selection changes below, since this is what LeaveScope gives back.
    ScreenObject *previous = events.currentSelectedGameObject();
    Scopes().push_back({scope->Ref(), previous ? previous->Ref() : WeakRef<ScreenObject>()});
    const std::vector<ScreenObject *> inside = Focusable();
    // A scope without usable controls clears the selection, so Enter and Space do not act on the
    // screen behind it.
    events.SetSelectedGameObject(inside.empty() ? nullptr : inside.front());
}

void KeyboardFocus::LeaveScope(ScreenObject *scope)
{
    auto &scopes = Scopes();
    for (auto it = scopes.begin(); it != scopes.end(); ++it) {
        if (it->scope.Get() == scope) {
            ScreenObject *previous = it->previous.Get();
            // Worked out before erase() makes the iterator invalid. Closing a scope that lies
            // under another one must not pull focus out of the one still on top.
            const bool innermost = it + 1 == scopes.end();
            scopes.erase(it);
            if (innermost && EventSystem::current()) {
                EventSystem::current()->SetSelectedGameObject(previous);
            }
            return;
        }
    }
}

std::vector<ScreenObject *> KeyboardFocus::Focusable()
{
    // Has to come first: it guarantees that the top scope, if there is one, still leads to an
    // object, which the dereference below relies on.
    DropClosedScopes();
    std::vector<ScreenObject *> out;
    if (!Scopes().empty()) {
        Collect(*Scopes().back().scope.Get(), out);
        return out;
    }
    if (Engine::Exists()) {
        for (ScreenObject *root : Engine::Current().Roots()) {
            Collect(*root, out);
        }
    }
    return out;
}

ScreenObject *KeyboardFocus::Move(int step)
{
    const std::vector<ScreenObject *> controls = Focusable();
    if (controls.empty()) {
        return nullptr;
    }
    EventSystem &events = EventSystem::Ensure();
    const auto at = std::find(controls.begin(), controls.end(), events.currentSelectedGameObject());
    const int count = int(controls.size());
    // A selection outside the list starts just beyond one end, so with three controls a step of 1
    // goes from -1 to 0 and a step of -1 from 3 to 2.
    int index = at == controls.end() ? (step > 0 ? -1 : count) : int(at - controls.begin());
    // The remainder of a negative number is negative in C++, so count is added and the remainder
    // taken again: from 0, a step of -1 among three gives -1, then 2, then 2.
    index = ((index + step) % count + count) % count;
    events.SetSelectedGameObject(controls[std::size_t(index)]);
    g_ring = true;
    if (Engine::Exists()) {
        Engine::Current().MarkDirty();
    }
    return controls[std::size_t(index)];
}

bool KeyboardFocus::ringShown()
{
    return g_ring;
}

void KeyboardFocus::Reset()
{
    Scopes().clear();
    g_ring = false;
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) {
        g_ring = false;
        // The press is only noted, not consumed, so it still reaches the window.
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const bool typing = TypingInInput();
    switch (key->key()) {
    case Qt::Key_Tab:
        // Tab moves focus even while an input is open for typing, unlike the arrow keys below.
        Move(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return true;
    case Qt::Key_Backtab:
        Move(-1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (typing) {
            return false;
        }
        Move(1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (typing) {
            return false;
        }
        Move(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        EventSystem *events = EventSystem::current();
        ScreenObject *selected = events ? events->currentSelectedGameObject() : nullptr;
        if (typing || !selected) {
            return false;
        }
        // The key counts as handled only if something was pressed; on a disabled control or a
        // slider it goes on to the window.
        return AccessibleControl::Press(*selected);
    }
    default:
        return false;
    }
}

void KeyboardFocus::Frame()
{
    // Comes before the early returns below, so announcements keep flowing while focus stays put.
    Announcer::Pump();
    DropClosedScopes();
    EventSystem *events = EventSystem::current();
    ScreenObject *selected = events ? events->currentSelectedGameObject() : nullptr;
    // An overlay makes the window repaint whole every frame, so the ring is one only while shown.
    const bool ringShown = g_ring && selected && selected->ActiveInHierarchy();
    // Zero in _overlay means that no overlay is registered, so it is added once and removed once
    // however many frames pass.
    if (ringShown && !_overlay) {
        _overlay = _presenter->AddOverlay(
            [canvas = _presenter](QPainter &painter, QSize) { PaintRing(*canvas, painter); });
    } else if (!ringShown && _overlay) {
        _presenter->RemoveOverlay(_overlay);
        _overlay = 0;
        _presenter->update(); // where the ring was
    }
    // Comparing each frame catches a selection changed by any route, whether by key, scope or
    // other code, and reports it once.
    if (selected == _announcedFocus.Get()) {
        return;
    }
    _announcedFocus = selected ? selected->Ref() : WeakRef<ScreenObject>();
    if (!selected || !QAccessible::isActive()) {
        return;
    }
    auto *canvas
        = dynamic_cast<AccessibleCanvas *>(QAccessible::queryAccessibleInterface(_presenter));
    // A selected object that the canvas does not list has no interface, and then no focus event is
    // sent.
    if (QAccessibleInterface *iface = canvas ? canvas->InterfaceFor(selected) : nullptr) {
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace Platform
