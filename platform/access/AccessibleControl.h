#pragma once

#include "platform/engine/LifeToken.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>

namespace Platform {

class InputField;
class ScreenObject;

// One control or text of the canvas as assistive technology sees it: role from its component
// (button, toggle, input, slider, drop-down, text), name from its label, state, rectangle in
// global pixels and the press action. An input also offers its text (a password as the
// asterisks shown) and takes edits, since a screen reader reads and writes an entry through
// those rather than its value. It reads the object through a weak reference, so it is safe after
// the object is gone (it then reports itself invalid).
class AccessibleControl final : public QAccessibleInterface,
                                public QAccessibleActionInterface,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface
{
public:
    AccessibleControl(QWidget *canvas, ScreenObject *object);

    [[nodiscard]] static QAccessible::Role RoleOf(const ScreenObject &object);
    // What a screen reader says for the object: its label's plain text, else its name.
    [[nodiscard]] static QString NameOf(const ScreenObject &object);
    // Whether the object is something a reader lists (a control, or text outside a control).
    [[nodiscard]] static bool IsListed(const ScreenObject &object);
    // Runs the object's main action as a tap would; false when it has none or is disabled.
    static bool Press(ScreenObject &object);
    // The object's rectangle in `canvas` widget pixels (y down), letterbox included.
    [[nodiscard]] static QRectF WidgetRect(const QWidget &canvas, const ScreenObject &object);

    [[nodiscard]] ScreenObject *screenObject() const { return _object.Get(); }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The input's text as shown, the selection and the caret; edits go through the input's own
    // filter and limit.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    [[nodiscard]] InputField *Input() const;
    // What the input shows: its text, or as many asterisks for a password.
    [[nodiscard]] QString Shown() const;

    QPointer<QWidget> _canvas;
    WeakRef<ScreenObject> _object;
};

} // namespace Platform
