/*
 * Presents one screen object to assistive technology as a control or a piece of text. The static
 * functions work on an object directly and decide its role, name, listing and press action from
 * its components; the instance methods look the object up through the weak reference on each call
 * and give an empty or neutral answer when it is gone. Text methods apply to inputs alone and read
 * through Shown, which hides a password but keeps its length, so offsets fit both the shown and
 * the real text. Edits meet in replaceText, and positions are converted between y-up screen space
 * and y-down widget pixels by way of WidgetRect.
 */
#include "platform/access/AccessibleControl.h"

#include "platform/engine/ScreenObject.h"
#include "platform/render/Presenter.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

#include <algorithm>

namespace Platform {
namespace {

// Besides choosing what is listed, this keeps a control's own label from being listed or taken as
// the caption of a neighbouring input.
bool IsControl(const ScreenObject &object)
{
    return object.GetComponent<Button>() || object.GetComponent<Toggle>()
           || object.GetComponent<InputField>() || object.GetComponent<Slider>()
           || object.GetComponent<Dropdown>();
}

// Null marks plain text for state() and actionNames(): read-only, with no actions.
Selectable *SelectableOf(const ScreenObject &object)
{
    return object.GetComponent<Selectable>();
}

// The anchor lies after the focus when text was selected backwards: anchor 7 and focus 3 give a
// start of 3 and an end of 7.
int SelectionStart(const InputField &input)
{
    return std::min(input.selectionAnchorPosition(), input.selectionFocusPosition());
}

int SelectionEnd(const InputField &input)
{
    return std::max(input.selectionAnchorPosition(), input.selectionFocusPosition());
}

} // namespace

// With y up, r.bottom() is the upper edge on screen. QRect::bottom() is one less than top plus
// height, hence the + 1. In an area 600 high starting at 0, a rectangle from y 100 to 150 gets top
// 599 + 1 - 150 = 450 and keeps its height of 50.
QRectF AccessibleControl::WidgetRect(const QWidget &canvas, const ScreenObject &object)
{
    const QRectF r = RectUtility::ScreenRect(&object);
    const auto *presenter = dynamic_cast<const Presenter *>(&canvas);
    const QRect area = presenter ? presenter->CanvasRect() : canvas.rect();
    return QRectF(area.left() + r.left(), area.bottom() + 1 - r.bottom(), r.width(), r.height());
}

// A null object gives an empty reference, so the methods answer as they do for an object that is
// gone.
AccessibleControl::AccessibleControl(QWidget *canvas, ScreenObject *object)
    : _canvas(canvas), _object(object ? object->Ref() : WeakRef<ScreenObject>())
{
}

// The first match wins, so an object with both a Button and a Toggle is a button; Press tests
// these two in the same order.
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
            // Looks at no more than two siblings back, nearest first: an input at index 3 tries 2,
            // then 1, and one at index 0 tries none.
            for (int i = index - 1; i >= 0 && i >= index - 2; --i) {
                const ScreenObject *before = parent->Child(i);
                auto *caption = before ? before->GetComponentInChildren<RichTextLabel>() : nullptr;
                // A control or a blank label is passed over without ending the search, so a
                // caption is still found with a button between it and the input.
                if (caption && !IsControl(*before) && !caption->plainText().trimmed().isEmpty()) {
                    return caption->plainText().simplified();
                }
            }
        }
        // Returning the hint here leaves the child label search below to inputs that have no hint
        // label.
        if (auto *hint = dynamic_cast<RichTextLabel *>(input->placeholder())) {
            return hint->plainText().trimmed();
        }
    }
    if (auto *label = object.GetComponentInChildren<RichTextLabel>()) {
        const QString text = label->plainText().simplified();
        if (!text.isEmpty()) {
            return text;
        }
    }
    // Visible text wins over a given name, so this serves objects without readable text, such as a
    // button showing just an icon. The object's own name is the last resort.
    if (auto *given = object.GetComponent<AccessibleName>(); given && !given->name.isEmpty()) {
        return given->name;
    }
    return object.Name();
}

bool AccessibleControl::IsListed(const ScreenObject &object)
{
    if (IsControl(object)) {
        return true;
    }
    // The label must be on the object itself; looking in children would list a container as well
    // as the text inside it.
    auto *label = object.GetComponent<RichTextLabel>();
    if (!label || label->plainText().trimmed().isEmpty()) {
        return false;
    }
    // A control's caption is its name, not a text of its own.
    for (const ScreenObject *up = object.Parent(); up; up = up->Parent()) {
        // Every ancestor is checked, not just the parent, since a caption may sit several levels
        // inside its control.
        if (IsControl(*up)) {
            return false;
        }
    }
    return true;
}

bool AccessibleControl::Press(ScreenObject &object)
{
    // Checked before any action, so a disabled control does nothing and the caller gets false.
    if (Selectable *selectable = SelectableOf(object); selectable && !selectable->IsInteractable()) {
        return false;
    }
    if (auto *button = object.GetComponent<Button>()) {
        button->Press();
        return true;
    }
    if (auto *toggle = object.GetComponent<Toggle>()) {
        // Nothing is told to the reader here; the listener added in AccessibleCanvas::Install does
        // that on Toggle::StateChanged.
        toggle->SetIsOn(!toggle->isOn());
        return true;
    }
    if (auto *dropdown = object.GetComponent<Dropdown>()) {
        dropdown->Show();
        return true;
    }
    if (auto *input = object.GetComponent<InputField>()) {
        // state() takes its focused flag from this selection, so the input being typed in is also
        // the one reported as focused.
        EventSystem::Ensure().SetSelectedGameObject(&object);
        input->ActivateInputField();
        return true;
    }
    // Sliders and plain text end here, as they have no press action.
    return false;
}

bool AccessibleControl::isValid() const
{
    const ScreenObject *o = _object.Get();
    // An object waiting to be destroyed can still be reached but already counts as invalid, in
    // line with the tree walk that leaves it out of the list.
    return _canvas && o && !o->IsPendingDestroy();
}

QWindow *AccessibleControl::window() const
{
    // The native window belongs to the top-level widget, so an embedded canvas has to ask for it
    // there. The handle may be null before that window is created.
    return _canvas ? _canvas->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleControl::parent() const
{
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
        if (o->GetComponent<InputField>()) {
            // Goes through Shown so that a password's value is masked as well.
            return Shown();
        }
        if (auto *slider = o->GetComponent<Slider>()) {
            return QString::number(slider->value());
        }
        if (auto *dropdown = o->GetComponent<Dropdown>()) {
            // The label holds the choice as the user sees it; the bare number is given when there
            // is none.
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
    if (o && t == QAccessible::Value) {
        if (auto *input = o->GetComponent<InputField>()) {
            input->SetText(text);
        }
    }
}

QRect AccessibleControl::rect() const
{
    const ScreenObject *o = _object.Get();
    // The null rectangle returned here contains no point, so AccessibleCanvas::childAt never picks
    // this control.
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
    // An object that is gone or inactive reports nothing but invisible; no component is asked.
    if (!o || !o->ActiveInHierarchy()) {
        s.invisible = true;
        return s;
    }
    if (Selectable *selectable = SelectableOf(*o)) {
        // A disabled control stays focusable in this report, and the disabled flag tells the
        // difference.
        s.focusable = true;
        s.disabled = !selectable->IsInteractable();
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
    if (auto *input = o->GetComponent<InputField>()) {
        // Comes after the general case so that an input's own readOnly setting has the last word
        // on both flags.
        s.editable = !input->readOnly;
        s.readOnly = input->readOnly;
        s.passwordEdit = input->contentType == InputField::ContentType::Password;
    }
    return s;
}

// Qt asks here for the optional interfaces. The result is a void pointer that the caller turns
// back into the requested base, and each base sits at its own address within this object, so the
// cast to that exact base is needed.
void *AccessibleControl::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface *>(this);
    }
    // Offered for inputs alone, so labels and buttons are not taken for text fields.
    if (type == QAccessible::TextInterface && Input()) {
        return static_cast<QAccessibleTextInterface *>(this);
    }
    // A read-only input still offers its text for reading but no editing.
    if (type == QAccessible::EditableTextInterface && Input() && !Input()->readOnly) {
        return static_cast<QAccessibleEditableTextInterface *>(this);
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
    // Toggling goes first in the list, ahead of press; both names lead to the same Press call.
    if (o->GetComponent<Toggle>()) {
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
    // This moves the selection without activating an input for typing, which Press does.
    if (actionName == setFocusAction()) {
        EventSystem::Ensure().SetSelectedGameObject(o);
        return;
    }
    if (actionName == pressAction() || actionName == toggleAction()) {
        Press(*o);
    }
}

// Null both for an object that is gone and for one that is not an input, so one test in the text
// methods covers both.
InputField *AccessibleControl::Input() const
{
    const ScreenObject *o = _object.Get();
    return o ? o->GetComponent<InputField>() : nullptr;
}

QString AccessibleControl::Shown() const
{
    InputField *input = Input();
    if (!input) {
        return {};
    }
    // A reader must never speak a password; it says how long it is, as the screen shows.
    return input->contentType == InputField::ContentType::Password
               ? QString(input->text().size(), input->asteriskChar)
               : input->text();
}

void AccessibleControl::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    InputField *input = Input();
    // One range at most is offered, at index 0. Both outputs are written on every path, so the
    // caller never reads unset values.
    if (!input || selectionIndex != 0 || SelectionStart(*input) == SelectionEnd(*input)) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = SelectionStart(*input);
    *endOffset = SelectionEnd(*input);
}

int AccessibleControl::selectionCount() const
{
    InputField *input = Input();
    // A collapsed range, where start equals end, is just a caret and counts as no selection, in
    // agreement with selection().
    return input && SelectionStart(*input) != SelectionEnd(*input) ? 1 : 0;
}

void AccessibleControl::addSelection(int startOffset, int endOffset)
{
    // With a single range to offer, adding a selection means setting that one.
    setSelection(0, startOffset, endOffset);
}

void AccessibleControl::removeSelection(int selectionIndex)
{
    if (InputField *input = Input(); input && selectionIndex == 0) {
        // No range is cleared directly: the caret is placed again where it already stands, and
        // dropping the selection is left to that call.
        input->SetCaretPosition(input->caretPosition());
    }
}

void AccessibleControl::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (InputField *input = Input(); input && selectionIndex == 0) {
        input->SetSelection(startOffset, endOffset);
    }
}

int AccessibleControl::cursorPosition() const
{
    InputField *input = Input();
    return input ? input->caretPosition() : 0;
}

void AccessibleControl::setCursorPosition(int position)
{
    if (InputField *input = Input()) {
        input->SetCaretPosition(position);
    }
}

QString AccessibleControl::text(int startOffset, int endOffset) const
{
    const QString shown = Shown();
    // -1 as the end means the end of the text.
    if (endOffset < 0 || endOffset > shown.size()) {
        endOffset = int(shown.size());
    }
    // The end is settled first because clamp needs a valid upper bound. For "hello", 2 to -1
    // becomes 2 to 5 and gives "llo"; a start of 4 with an end of 2 is pulled back to 2 and gives
    // an empty string.
    startOffset = std::clamp(startOffset, 0, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
}

int AccessibleControl::characterCount() const
{
    // Counting the shown text gives a password's real length, since there is one asterisk for each
    // character.
    return int(Shown().size());
}

QRect AccessibleControl::characterRect(int) const
{
    // Characters are not placed one by one for readers; the field's box holds them all.
    return rect();
}

int AccessibleControl::offsetAtPoint(const QPoint &point) const
{
    const ScreenObject *o = _object.Get();
    InputField *input = Input();
    // -1 tells the reader that no character lies at this point.
    if (!o || !input || !_canvas || !rect().contains(point)) {
        return -1;
    }
    // Back from global pixels to screen space (y up from the canvas's foot).
    const QRectF inWidget = WidgetRect(*_canvas, *o);
    // Just the offset within the box is carried over, so letterbox margins cancel out. With the
    // box at left 20, top 450 in the widget and left 20, bottom 150 on screen, the local point
    // (30, 460) becomes (30, 140).
    const QPointF local = _canvas->mapFromGlobal(point);
    const QRectF onScreen = RectUtility::ScreenRect(o);
    return input->IndexAtScreenPoint(QPointF(onScreen.left() + local.x() - inWidget.left(),
                                             onScreen.bottom() - (local.y() - inWidget.top())));
}

// The run reaches at least to the offset asked for, so an offset of 9 in a text of 5 characters
// gets 0 to 9.
QString AccessibleControl::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run of plain text: no attributes anywhere.
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return {};
}

void AccessibleControl::deleteText(int startOffset, int endOffset)
{
    // An end of -1 is understood by replaceText, so it deletes to the end of the text.
    replaceText(startOffset, endOffset, {});
}

void AccessibleControl::insertText(int offset, const QString &text)
{
    // Start and end are the same, so an offset within the text cuts nothing; one past the end is
    // pulled back and appends.
    replaceText(offset, offset, text);
}

void AccessibleControl::replaceText(int startOffset, int endOffset, const QString &text)
{
    InputField *input = Input();
    if (!input || input->readOnly) {
        return;
    }
    // The real text is needed here, not Shown(): otherwise an edit to a password would write the
    // asterisks back as its content.
    const QString current = input->text();
    if (endOffset < 0 || endOffset > current.size()) {
        endOffset = int(current.size());
    }
    startOffset = std::clamp(startOffset, 0, endOffset);
    // The whole text is rebuilt and set at once. Replacing 1 to 3 of "hello" with "XY" joins "h",
    // "XY" and "lo" into "hXYlo".
    input->SetText(current.left(startOffset) + text + current.mid(endOffset));
}

} // namespace Platform
