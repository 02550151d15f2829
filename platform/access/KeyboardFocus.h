#pragma once

#include "platform/engine/LifeToken.h"

#include <vector>

#include <QObject>

namespace Platform {

class Presenter;
class ScreenObject;

// Keyboard focus on the canvas: Tab and Shift+Tab (and the arrow keys outside a text input)
// move the event system's selection through the controls in reading order, Enter or Space
// presses the focused one, and a ring is drawn around it. An open popup is a scope: focus moves
// into it when it opens, stays within it, and goes back where it was when it closes. Focus
// changes are told to assistive technology.
class KeyboardFocus final : public QObject
{
public:
    // Follows `presenter` (as its child) until it is destroyed.
    static void Attach(Presenter &presenter);

    // A popup opened: focus goes to its first control and stays within it.
    static void EnterScope(ScreenObject *scope);
    // The popup closed: focus returns to what had it before.
    static void LeaveScope(ScreenObject *scope);
    // The controls Tab visits now, in reading order, within the innermost open scope.
    [[nodiscard]] static std::vector<ScreenObject *> Focusable();
    // Moves focus `step` controls on (negative: back), wrapping; returns the new one.
    static ScreenObject *Move(int step);
    // Whether the ring is drawn (after focus moved by keyboard, until a pointer is used).
    [[nodiscard]] static bool ringShown();
    // Forgets the scopes (tests).
    static void Reset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardFocus(Presenter &presenter);
    ~KeyboardFocus() override;
    void Frame();

    Presenter *_presenter;
    int _frameHook = 0;
    int _overlay = 0;
    WeakRef<ScreenObject> _announcedFocus;
};

} // namespace Platform
