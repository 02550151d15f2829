/*
 * Answers a screen reader's questions about one object by looking up its UI components at the
 * moment of the call, so no answer is cached. The static functions hold the rules for role, name,
 * listing, pressing and geometry; they take a plain object, so the canvas list and the keyboard
 * code can use them without an interface. The virtual methods resolve the weak reference first and
 * give an empty or invisible answer when it leads nowhere. Actions end in Press or in the
 * EventSystem's selection, which is also what state() reports as focus.
 */
#include "platform/access/AccessibleControl.h"

#include "platform/engine/ScreenObject.h"
#include "platform/render/Presenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace Platform {
namespace {

// Decides both what is listed as a control and which texts count as part of one, so a new kind of
// control has to be added here as well as in RoleOf and, if it can be pressed, in Press.
bool IsControl(const ScreenObject &object)
{
    return object.GetComponent<Button>() || object.GetComponent<Toggle>()
           || object.GetComponent<InputField>() || object.GetComponent<Slider>()
           || object.GetComponent<Dropdown>();
}

Selectable *SelectableOf(const ScreenObject &object)
{
    return object.GetComponent<Selectable>();
}

} // namespace

QRectF AccessibleControl::WidgetRect(const QWidget &canvas, const ScreenObject &object)
{
    const QRectF r = RectUtility::ScreenRect(&object);
    const auto *presenter = dynamic_cast<const Presenter *>(&canvas);
    const QRect area = presenter ? presenter->CanvasRect() : canvas.rect();
    // Flips y: r.bottom() is y plus height, the upper edge while y points up, and QRect::bottom()
    // is the last row inside, hence the + 1. With an area from y 100 and 800 high, bottom() is
    // 899; an object at y 50 and 40 high gives 900 - 90 = 810 as its top in the widget.
    return QRectF(area.left() + r.left(), area.bottom() + 1 - r.bottom(), r.width(), r.height());
}

AccessibleControl::AccessibleControl(QWidget *canvas, ScreenObject *object)
    : _canvas(canvas), _object(object ? object->Ref() : WeakRef<ScreenObject>())
{
}

// The first component that matches decides, so the order of the tests matters for an object that
// carries more than one of them.
QAccessible::Role AccessibleControl::RoleOf(const ScreenObject &object)
{
    if (object.GetComponent<Button>()) {
        return QAccessible::Button;
    }
    if (auto *toggle = object.GetComponent<Toggle>()) {
        // Toggles of one group are the tabs of a bar.
        return toggle->group() ? QAccessible::PageTab : QAccessible::CheckBox;
    }
    if (object.GetComponent<InputField>()) {
        return QAccessible::EditableText;
    }
    if (object.GetComponent<Slider>()) {
        return QAccessible::Slider;
    }
    if (object.GetComponent<Dropdown>()) {
        return QAccessible::ComboBox;
    }
    return QAccessible::StaticText;
}

QString AccessibleControl::NameOf(const ScreenObject &object)
{
    if (auto *input = object.GetComponent<InputField>()) {
        // The caption just before an input names it ("账号"), else its hint; the typed text is
        // its value.
        if (const ScreenObject *parent = object.Parent()) {
            const int index = object.SiblingIndex();
            // Looks back over two siblings at most, nearest first: an input at index 3 tries 2 and
            // then 1, and one at index 0 tries none.
            for (int i = index - 1; i >= 0 && i >= index - 2; --i) {
                const ScreenObject *before = parent->Child(i);
                auto *caption = before ? before->GetComponentInChildren<RichTextLabel>() : nullptr;
                // Another control is passed over, so the label of a neighbouring button is not
                // read as the name of this input.
                if (caption && !IsControl(*before) && !caption->plainText().trimmed().isEmpty()) {
                    return caption->plainText().simplified();
                }
            }
        }
        // The cast also covers an input that has no placeholder or one of another type; the search
        // then goes on to a label inside the input.
        if (auto *hint = dynamic_cast<RichTextLabel *>(input->placeholder())) {
            return hint->plainText().trimmed();
        }
    }
    if (auto *label = object.GetComponentInChildren<RichTextLabel>()) {
        // simplified() turns line breaks and runs of spaces into single spaces, so a caption of
        // several lines is read as one phrase.
        const QString text = label->plainText().simplified();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return object.Name();
}

bool AccessibleControl::IsListed(const ScreenObject &object)
{
    if (IsControl(object)) {
        return true;
    }
    // A control is listed even without a caption, but a text has to contain more than white space.
    auto *label = object.GetComponent<RichTextLabel>();
    if (!label || label->plainText().trimmed().isEmpty()) {
        return false;
    }
    // A control's caption is its name, not a text of its own.
    for (const ScreenObject *up = object.Parent(); up; up = up->Parent()) {
        if (IsControl(*up)) {
            return false;
        }
    }
    return true;
}

bool AccessibleControl::Press(ScreenObject &object)
{
    // The test comes before any action, so a disabled control does nothing. An object without a
    // Selectable passes it and is judged by its components below.
    if (Selectable *selectable = SelectableOf(object); selectable && !selectable->IsInteractable()) {
        return false;
    }
    if (auto *button = object.GetComponent<Button>()) {
        button->Press();
        return true;
    }
    if (auto *toggle = object.GetComponent<Toggle>()) {
        toggle->SetIsOn(!toggle->isOn());
        return true;
    }
    if (auto *dropdown = object.GetComponent<Dropdown>()) {
        dropdown->Show();
        return true;
    }
    if (auto *input = object.GetComponent<InputField>()) {
        // The field is selected before it is activated, so focus is already on it when it starts
        // to take text.
        EventSystem::Ensure().SetSelectedGameObject(&object);
        input->ActivateInputField();
        return true;
    }
    // Sliders and plain texts end here, as they have no press action.
    return false;
}

bool AccessibleControl::isValid() const
{
    const ScreenObject *o = _object.Get();
    return _canvas && o && !o->IsPendingDestroy();
}

QWindow *AccessibleControl::window() const
{
    // The native handle is taken from the top-level window, because a widget inside it need not
    // have one of its own.
    return _canvas ? _canvas->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleControl::parent() const
{
    // The accessible tree has two levels: the canvas is the parent of each listed object, however
    // deeply that object is nested on the screen.
    return _canvas ? QAccessible::queryAccessibleInterface(_canvas.data()) : nullptr;
}

QString AccessibleControl::text(QAccessible::Text t) const
{
    const ScreenObject *o = _object.Get();
    if (!o) {
        return {};
    }
    switch (t) {
    case QAccessible::Name:
        return NameOf(*o);
    case QAccessible::Value:
        if (auto *input = o->GetComponent<InputField>()) {
            return input->text();
        }
        if (auto *slider = o->GetComponent<Slider>()) {
            return QString::number(slider->value());
        }
        if (auto *dropdown = o->GetComponent<Dropdown>()) {
            // The caption on show says more to a listener than the index, which serves only when
            // there is no label.
            if (auto *label = o->GetComponentInChildren<RichTextLabel>()) {
                return label->plainText();
            }
            return QString::number(dropdown->value());
        }
        return {};
    default:
        return {};
    }
}

void AccessibleControl::setText(QAccessible::Text t, const QString &text)
{
    ScreenObject *o = _object.Get();
    // Only an input accepts a value from outside; for other objects the call has no effect.
    if (o && t == QAccessible::Value) {
        if (auto *input = o->GetComponent<InputField>()) {
            input->SetText(text);
        }
    }
}

// The corner comes from WidgetRect, which has y flipped; the size can be taken from screen space
// directly, since flipping does not change it.
QRect AccessibleControl::rect() const
{
    const ScreenObject *o = _object.Get();
    if (!o || !_canvas) {
        return {};
    }
    // Screen space is y up from the canvas's foot; accessibility wants global pixels.
    return QRect(_canvas->mapToGlobal(WidgetRect(*_canvas, *o).topLeft().toPoint()),
                 RectUtility::ScreenRect(o).size().toSize());
}

QAccessible::Role AccessibleControl::role() const
{
    const ScreenObject *o = _object.Get();
    return o ? RoleOf(*o) : QAccessible::NoRole;
}

QAccessible::State AccessibleControl::state() const
{
    QAccessible::State s;
    const ScreenObject *o = _object.Get();
    // childAt relies on this flag to skip objects that went away or were hidden after the list was
    // gathered.
    if (!o || !o->ActiveInHierarchy()) {
        s.invisible = true;
        return s;
    }
    if (Selectable *selectable = SelectableOf(*o)) {
        s.focusable = true;
        s.disabled = !selectable->IsInteractable();
        // current() can be null, and then no object counts as focused.
        EventSystem *events = EventSystem::current();
        s.focused = events && events->currentSelectedGameObject() == o;
        s.pressed = selectable->IsPressed();
    } else {
        s.readOnly = true;
    }
    if (auto *toggle = o->GetComponent<Toggle>()) {
        s.checkable = true;
        s.checked = toggle->isOn();
    }
    if (o->GetComponent<InputField>()) {
        s.editable = true;
    }
    return s;
}

void *AccessibleControl::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface) {
        // The class has two bases, so the cast must pick the action base before the pointer
        // becomes void; a plain this could point to the wrong part of the object.
        return static_cast<QAccessibleActionInterface *>(this);
    }
    return nullptr;
}

QStringList AccessibleControl::actionNames() const
{
    const ScreenObject *o = _object.Get();
    if (!o || !SelectableOf(*o)) {
        return {};
    }
    QStringList names{pressAction(), setFocusAction()};
    if (o->GetComponent<Toggle>()) {
        // A toggle offers toggle, press and set focus, in that order; doAction treats the first
        // two alike.
        names.prepend(toggleAction());
    }
    return names;
}

void AccessibleControl::doAction(const QString &actionName)
{
    ScreenObject *o = _object.Get();
    if (!o) {
        return;
    }
    if (actionName == setFocusAction()) {
        // Moves the selection only; an input is not opened for typing until it is pressed.
        EventSystem::Ensure().SetSelectedGameObject(o);
        return;
    }
    if (actionName == pressAction() || actionName == toggleAction()) {
        Press(*o);
    }
}

} // namespace Platform
