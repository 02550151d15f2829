/*
 * Edits a single line of text with caret, selection, clipboard and input-method composition.
 * Pointer, key and input-method events end in a few editing methods, which change the text through
 * Replace and then call UpdateLabel. That method builds the shown text and passes on to
 * UpdateCaret, which scrolls the label and places the caret. Editing starts in OnSelect, normally
 * reached through the event system's selection, and ends in DeactivateInputField. The selection
 * runs between _anchor, the fixed end, and _focus, the caret; both are UTF-16 indices into the
 * text.
 */
#include "platform/ui/InputField.h"

#include "platform/device/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>
#include <cmath>

#include <QTextBoundaryFinder>

namespace Platform {
namespace {

// Never leaves `at` between the two halves of a surrogate pair.
int SafeCut(const QString &s, int at)
{
    // For a pair at indices 0 and 1, a cut at 1 moves back to 0. The range tests come first so
    // that neither neighbour is read outside the string.
    if (at > 0 && at < s.size() && s.at(at - 1).isHighSurrogate() && s.at(at).isLowSurrogate()) {
        return at - 1;
    }
    return at;
}

const QColor kSelection(51, 153, 255, 110);
// Presses this close in time (seconds of unscaled frame time) and place (screen pixels) count as
// a double or triple tap.
constexpr double MULTI_TAP_SECONDS = 0.4;
constexpr double MULTI_TAP_PIXELS = 24;
// Canvas units of the caret's width.
constexpr double CARET_WIDTH = 3;

} // namespace

void InputField::SetText(const QString &text)
{
    Replace(0, int(_text.size()), Filter(text, 0), true);
    // Listeners called by Replace may have set the text again, so the caret goes to the end of
    // whatever is there now.
    _anchor = _focus = int(_text.size());
    UpdateLabel();
}

void InputField::SetTextWithoutNotify(const QString &text)
{
    // The same as SetText but without onValueChanged, so a listener can correct the text without
    // calling itself.
    Replace(0, int(_text.size()), Filter(text, 0), false);
    _anchor = _focus = int(_text.size());
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit)
{
    // Zero or less means no limit. The limit counts UTF-16 units, so a character stored as a
    // surrogate pair takes two. Longer text is cut at once, and one unit earlier if the cut would
    // split a pair.
    _limit = std::max(0, limit);
    if (_limit > 0 && _text.size() > _limit) {
        Replace(SafeCut(_text, _limit), int(_text.size()), QString(), true);
    }
    UpdateLabel();
}

void InputField::SetTextComponent(RichTextLabel *label)
{
    // The label is held weakly, so each use fetches it and tests for null.
    _textComponent = label ? label->RefAs<RichTextLabel>() : WeakRef<RichTextLabel>();
    if (label) {
        label->SetRichText(false);
        label->SetEnableWordWrapping(false); // one line, scrolled sideways
    }
    UpdateLabel();
}

void InputField::SetPlaceholder(Graphic *placeholder)
{
    _placeholder = placeholder ? placeholder->RefAs<Graphic>() : WeakRef<Graphic>();
    UpdateLabel();
}

void InputField::ActivateInputField()
{
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    EventSystem &events = EventSystem::Ensure();
    // Being selected is not enough to return here: after a submit the object can still be selected
    // while _focused is false.
    if (events.currentSelectedGameObject() == gameObject() && _focused) {
        return;
    }
    events.SetSelectedGameObject(gameObject());
    if (!_focused) {
        OnSelect(); // selected already, but editing had ended (after a submit)
    }
}

void InputField::DeactivateInputField()
{
    if (!_focused) {
        return;
    }
    // Cleared before onEndEdit runs, so a listener that ends the edit again returns at the guard
    // and the event fires once. The unfinished composition is dropped, and the selection collapses
    // to the caret. The event system's selection is left as it is.
    _focused = false;
    _preedit.clear();
    _anchor = _focus = std::clamp(_focus, 0, int(_text.size()));
    UpdateLabel();
    onEndEdit.Invoke(_text);
}

void InputField::SetCaretPosition(int position)
{
    MoveCaret(position, false);
}

void InputField::SetSelection(int anchor, int focus)
{
    const int size = int(_text.size());
    // The anchor may lie after the focus, as when selecting backwards. Ends out of range are
    // clamped, and ends inside a surrogate pair move before it.
    _anchor = SafeCut(_text, std::clamp(anchor, 0, size));
    _focus = SafeCut(_text, std::clamp(focus, 0, size));
    UpdateLabel();
}

void InputField::SelectAll()
{
    SetSelection(0, int(_text.size()));
}

QString InputField::selectedText() const
{
    return _text.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

QString InputField::Filter(const QString &typed, int at) const
{
    QString out;
    for (QChar ch : typed) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t')
            || (ch.category() == QChar::Other_Control)) {
            continue; // one line, no control characters
        }
        // The index the character would get, counting only those accepted so far. For "a-5" typed
        // at 0 into an empty integer field the letter is dropped, the minus still sees position 0,
        // and "-5" results.
        const int pos = at + int(out.size());
        switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password:
            out.append(ch);
            break;
        case ContentType::Pin:
            // isDigit also accepts digits of other scripts; the second test keeps ASCII only.
            if (ch.isDigit() && ch.unicode() < 128) {
                out.append(ch);
            }
            break;
        case ContentType::IntegerNumber:
            if ((ch.isDigit() && ch.unicode() < 128)
                || (ch == QLatin1Char('-') && pos == 0 && !_text.startsWith(QLatin1Char('-')))) {
                out.append(ch);
            }
            break;
        case ContentType::DecimalNumber:
            if ((ch.isDigit() && ch.unicode() < 128)
                || (ch == QLatin1Char('-') && pos == 0 && !_text.startsWith(QLatin1Char('-')))
                || (ch == QLatin1Char('.') && !_text.contains(QLatin1Char('.'))
                    && !out.contains(QLatin1Char('.')))) {
                out.append(ch);
            }
            break;
        case ContentType::Alphanumeric:
            if (ch.unicode() < 128 && ch.isLetterOrNumber()) {
                out.append(ch);
            }
            break;
        }
    }
    return out;
}

// Swaps the range [from, to) for new text, cut to the limit, and leaves the caret behind it with
// nothing selected. It neither filters nor refreshes the label; both are left to the caller.
void InputField::Replace(int from, int to, const QString &with, bool notify)
{
    QString insert = with;
    if (_limit > 0) {
        // Room counts the units about to be removed: with limit 10, 9 units of text and 2 of them
        // replaced, 3 may come in. In a full field without a selection the room is 0, so the text
        // stays the same and no event fires.
        const int room = _limit - (int(_text.size()) - (to - from));
        if (room <= 0) {
            insert.clear();
        } else if (insert.size() > room) {
            insert = insert.left(SafeCut(insert, room));
        }
    }
    const QString before = _text;
    _text.replace(from, to - from, insert);
    _anchor = _focus = from + int(insert.size());
    // Replacing text by equal text is not reported as a change.
    if (_text != before && notify) {
        onValueChanged.Invoke(_text);
    }
}

void InputField::Insert(const QString &typed)
{
    if (readOnly) {
        return;
    }
    const QString filtered = Filter(typed, SelectionStart());
    // Nothing acceptable was typed and nothing is selected, so there is nothing to change.
    if (filtered.isEmpty() && SelectionStart() == SelectionEnd()) {
        return;
    }
    Replace(SelectionStart(), SelectionEnd(), filtered, true);
    UpdateLabel();
}

void InputField::DeleteSelectionOrChar(int direction)
{
    if (readOnly) {
        return;
    }
    // A selection is removed whatever the direction. Without one, a negative direction deletes
    // before the caret, a positive one after it, and 0 deletes nothing.
    if (SelectionStart() != SelectionEnd()) {
        Replace(SelectionStart(), SelectionEnd(), QString(), true);
    } else if (direction < 0 && _focus > 0) {
        int from = _focus - 1;
        // Takes both halves of a surrogate pair: with a pair at 2 and 3 and the caret at 4,
        // deletion starts at 2.
        if (from > 0 && _text.at(from).isLowSurrogate() && _text.at(from - 1).isHighSurrogate()) {
            --from;
        }
        Replace(from, _focus, QString(), true);
    } else if (direction > 0 && _focus < _text.size()) {
        int to = _focus + 1;
        if (to < _text.size() && _text.at(to - 1).isHighSurrogate()
            && _text.at(to).isLowSurrogate()) {
            ++to;
        }
        Replace(_focus, to, QString(), true);
    }
    UpdateLabel();
}

void InputField::MoveCaret(int to, bool extend)
{
    to = std::clamp(to, 0, int(_text.size()));
    // Rounds in the direction of travel. With a pair at 2 and 3, moving right from 2 asks for 3
    // and must go on to 4; rounding back would leave the caret stuck at 2.
    if (to > _focus) {
        if (to < _text.size() && _text.at(to).isLowSurrogate()) {
            ++to;
        }
    } else {
        to = SafeCut(_text, to);
    }
    _focus = to;
    // Leaving the anchor behind is what makes or extends a selection.
    if (!extend) {
        _anchor = to;
    }
    UpdateLabel();
}

void InputField::Paste()
{
    Insert(Clipboard::Text());
}

void InputField::Copy() const
{
    // A password does not reach the clipboard, and an empty selection leaves the clipboard's
    // content alone.
    if (contentType != ContentType::Password && SelectionStart() != SelectionEnd()) {
        Clipboard::SetText(selectedText());
    }
}

void InputField::Cut()
{
    if (contentType == ContentType::Password || readOnly || SelectionStart() == SelectionEnd()) {
        return;
    }
    // The copy must come first, since the deletion clears the selection. Direction 0 removes the
    // selection only.
    Copy();
    DeleteSelectionOrChar(0);
}

void InputField::Submit()
{
    // A copy, so a listener that clears the field does not alter the value being passed. The
    // onEndEdit that may follow reports the text as the listeners left it.
    const QString submitted = _text;
    onSubmit.Invoke(submitted);
    if (!keepFocusOnSubmit) {
        DeactivateInputField();
    }
}

void InputField::Cancel()
{
    // Goes back to the text saved when editing began. Listeners first get onValueChanged with the
    // restored text, then onEndEdit.
    if (_text != _original) {
        Replace(0, int(_text.size()), _original, true);
    }
    DeactivateInputField();
}

void InputField::OnPointerDown(PointerEventData &eventData)
{
    Selectable::OnPointerDown(eventData);
    _selecting = false;
    _forwardDrag.Reset();
    const double now = Engine::Exists() ? Engine::Current().unscaledTime() : 0;
    const QPointF moved = eventData.position - _lastPressAt;
    // Time is measured from the previous press but distance from the first of the series, so
    // presses at 0, 0.3 and 0.6 seconds make a triple tap, while slowly wandering ones do not.
    if (_presses > 0 && now - _lastPressTime <= MULTI_TAP_SECONDS
        && std::hypot(moved.x(), moved.y()) <= MULTI_TAP_PIXELS) {
        ++_presses;
    } else {
        _presses = 1;
        _lastPressAt = eventData.position;
    }
    _lastPressTime = now;
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    if (!_focused && eventData.kind == PointerEventData::Kind::Touch) {
        return; // the tap's click starts the edit; a drag goes to what holds the input
    }
    // Where the press lands in the text as it is shown now, before the edit scrolls it.
    const int at = IndexAtScreenPoint(eventData.position);
    FocusAt(at);
    if (!_focused) {
        return;
    }
    // From here on the drag handlers extend the selection instead of passing the drag on.
    _selecting = true;
    if (_presses == 2) {
        SelectWordAt(at);
    } else if (_presses >= 3) {
        SelectAll();
    } else {
        MoveCaret(at, false);
    }
}

void InputField::OnPointerClick(PointerEventData &eventData)
{
    if (_focused) {
        return; // the press placed the caret already
    }
    // Reached by a touch tap, whose press deliberately left the field unfocused.
    FocusAt(IndexAtScreenPoint(eventData.position));
}

void InputField::FocusAt(int index)
{
    if (_focused) {
        return;
    }
    // OnSelect takes no position, so the index waits here while activation runs. It is cleared
    // afterwards, so that a later activation from code puts the caret at the end again.
    _focusAt = index;
    ActivateInputField();
    _focusAt.reset();
}

void InputField::OnInitializePotentialDrag(PointerEventData &eventData)
{
    if (_selecting) {
        // Selecting follows the pointer from the first pixel.
        eventData.useDragThreshold = false;
        return;
    }
    // The search starts at the parent because this field handles drags itself and would otherwise
    // be found. The result is kept weakly for the rest of the drag, as that object may disappear
    // meanwhile.
    ScreenObject *above = gameObject()
                              ? ExecuteEvents::GetEventHandler<IDragHandler>(gameObject()->Parent())
                              : nullptr;
    _forwardDrag = above ? above->Ref() : WeakRef<ScreenObject>();
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        above,
        [&eventData](IInitializePotentialDragHandler &h) {
            h.OnInitializePotentialDrag(eventData);
        });
}

void InputField::OnBeginDrag(PointerEventData &eventData)
{
    if (_selecting) {
        return;
    }
    ExecuteEvents::Execute<IBeginDragHandler>(
        _forwardDrag.Get(),
        [&eventData](IBeginDragHandler &h) { h.OnBeginDrag(eventData); });
}

void InputField::OnDrag(PointerEventData &eventData)
{
    if (_selecting) {
        // If editing ended during the drag, the movement is still consumed but changes nothing.
        if (_focused) {
            MoveCaret(IndexAtScreenPoint(eventData.position), true);
        }
        return;
    }
    ExecuteEvents::Execute<IDragHandler>(_forwardDrag.Get(),
                                         [&eventData](IDragHandler &h) { h.OnDrag(eventData); });
}

void InputField::OnEndDrag(PointerEventData &eventData)
{
    if (_selecting) {
        _selecting = false;
        return;
    }
    ExecuteEvents::Execute<IEndDragHandler>(_forwardDrag.Get(), [&eventData](IEndDragHandler &h) {
        h.OnEndDrag(eventData);
    });
    _forwardDrag.Reset();
}

void InputField::SelectWordAt(int index)
{
    const int size = int(_text.size());
    if (contentType == ContentType::Password || size == 0) {
        SelectAll(); // a password's words are not to be found by tapping
        return;
    }
    // A tap behind the last character counts as on it: in "hello world", index 11 becomes 10 and
    // selects 6 to 11.
    const int at = std::clamp(index < size ? index : index - 1, 0, size - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, _text);
    finder.setPosition(at);
    qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    // Looking for the start may have moved the finder, so it is put back before searching for the
    // end.
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    if (start < 0) {
        start = 0;
    }
    if (end < 0) {
        end = size;
    }
    SetSelection(int(start), int(end));
}

int InputField::IndexAtScreenPoint(QPointF screenPoint) const
{
    RichTextLabel *label = _textComponent.Get();
    QPointF local;
    if (!label || !label->gameObject()
        || !RectUtility::ScreenPointToLocalPointInRectangle(label->gameObject(),
                                                            screenPoint,
                                                            &local)) {
        // Without a usable label or point the caret's own index is returned, so the caret stays
        // where it is.
        return _focus;
    }
    const QRectF r = RectUtility::Rect(label->gameObject());
    // The local point has y upwards, while the layout counts down from the top-left corner: in a
    // rectangle from -20 to 20, a local y of 5 lies 15 below the top.
    const int shown
        = label->Layout().IndexAt(QPointF(local.x() - r.left(), r.bottom() - local.y()));
    // The composition is shown at the caret but is not text: a point on it is the caret.
    const int caret = std::clamp(_focus, 0, int(_text.size()));
    if (_focused && !_preedit.isEmpty() && shown > caret) {
        // Takes the composition's length off again. With the caret at 5 and 3 composed units,
        // shown index 12 is text index 9, and 6, inside the composition, becomes 5.
        return std::max(caret, shown - int(_preedit.size()));
    }
    return std::clamp(shown, 0, int(_text.size()));
}

QRectF InputField::CaretScreenRect() const
{
    ScreenObject *caret = _caret.Get();
    if (!_focused || !caret || !caret->ActiveInHierarchy()) {
        return {};
    }
    return RectUtility::ScreenRect(caret);
}

void InputField::OnSelect()
{
    if (!IsActiveAndEnabled() || !IsInteractable() || _focused) {
        return;
    }
    _focused = true;
    // Kept for Cancel to restore.
    _original = _text;
    _anchor = _focus
        = SafeCut(_text, std::clamp(_focusAt.value_or(int(_text.size())), 0, int(_text.size())));
    UpdateLabel();
    onSelect.Invoke(_text);
}

void InputField::OnDeselect()
{
    // Read before the call that clears it. If editing had already ended, as after a submit,
    // onDeselect is not sent; otherwise it follows onEndEdit.
    const bool was = _focused;
    DeactivateInputField();
    if (was) {
        onDeselect.Invoke(_text);
    }
}

void InputField::OnKey(KeyEventData &eventData)
{
    if (!_focused) {
        return;
    }
    // Taken as used from the start; the branches that do nothing with the key hand it back.
    eventData.used = true;
    const bool shift = eventData.modifiers & Qt::ShiftModifier;
    const bool control = eventData.modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    switch (eventData.key) {
    case Qt::Key_Backspace:
        DeleteSelectionOrChar(-1);
        return;
    case Qt::Key_Delete:
        DeleteSelectionOrChar(1);
        return;
    case Qt::Key_Left:
        // A plain arrow with a selection collapses it to the edge on that side instead of moving
        // one step.
        if (!shift && SelectionStart() != SelectionEnd()) {
            MoveCaret(SelectionStart(), false);
        } else {
            MoveCaret(_focus - 1, shift);
        }
        return;
    case Qt::Key_Right:
        if (!shift && SelectionStart() != SelectionEnd()) {
            MoveCaret(SelectionEnd(), false);
        } else {
            MoveCaret(_focus + 1, shift);
        }
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (_text.isEmpty()) {
            eventData.used = false; // no caret to move: the key is free for the screen
            return;
        }
        MoveCaret(eventData.key == Qt::Key_Home ? 0 : int(_text.size()), shift);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Submit();
        return;
    case Qt::Key_Escape:
        Cancel();
        return;
    default:
        break;
    }
    // Tested before the text is inserted, so shortcuts do not type their letter.
    if (control) {
        switch (eventData.key) {
        case Qt::Key_A:
            SelectAll();
            return;
        case Qt::Key_C:
            Copy();
            return;
        case Qt::Key_X:
            Cut();
            return;
        case Qt::Key_V:
            Paste();
            return;
        default:
            eventData.used = false;
            return;
        }
    }
    if (!eventData.text.isEmpty()) {
        Insert(eventData.text);
    } else {
        eventData.used = false;
    }
}

void InputField::OnInputMethod(const QString &preedit, const QString &commit)
{
    if (!_focused || readOnly) {
        return;
    }
    // The commit enters the text first, through the same filter and limit as typing. The
    // composition is only displayed: until it is committed it is not in _text and raises no change
    // event.
    if (!commit.isEmpty()) {
        Insert(commit);
    }
    _preedit = preedit;
    UpdateLabel();
}

void InputField::Update()
{
    Selectable::Update();
    // A field resized by its layout keeps the caret in view at its new width.
    RichTextLabel *label = _textComponent.Get();
    // UpdateCaret records the size it worked with in _placedIn, so a resize is handled once and
    // not on every update.
    if (label && label->gameObject() && RectUtility::Size(label->gameObject()) != _placedIn) {
        UpdateCaret();
    }
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable()
{
    // Ends the edit first, so onEndEdit is still sent for a field disabled while in use.
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::UpdateLabel()
{
    const bool empty = _text.isEmpty() && _preedit.isEmpty();
    if (Graphic *p = _placeholder.Get()) {
        p->SetEnabled(empty);
    }
    RichTextLabel *label = _textComponent.Get();
    if (!label) {
        return;
    }
    // One mask character per UTF-16 unit, so caret and tap positions in the shown text are equally
    // valid in the real one.
    const QString shownText
        = contentType == ContentType::Password ? QString(int(_text.size()), asteriskChar) : _text;
    const int caret = std::clamp(_focus, 0, int(shownText.size()));
    RichText shown;
    shown.text = shownText;
    // A composition is underlined and takes the place of the selection mark.
    if (_focused && !_preedit.isEmpty()) {
        shown.text.insert(caret, _preedit);
        RichText::Run run;
        run.start = caret;
        run.length = int(_preedit.size());
        run.underline = true;
        shown.runs.push_back(run);
    } else if (_focused && SelectionStart() != SelectionEnd()) {
        RichText::Run run;
        run.start = SelectionStart();
        run.length = SelectionEnd() - SelectionStart();
        run.mark = kSelection;
        shown.runs.push_back(run);
    }
    label->SetParsedText(shown);
    // The caret is drawn behind the composition: text index 5 with 3 composed units is shown at 8.
    _shownCaret = caret + (_focused ? int(_preedit.size()) : 0);
    UpdateCaret();
}

// Chooses the smallest change of scroll that keeps the caret between the label's margins.
void InputField::ScrollToCaret(RichTextLayout &layout, int caretInShown)
{
    const qreal boxWidth = layout.Width();
    RichTextLabel *label = _textComponent.Get();
    if (boxWidth <= 0 || !label) {
        layout.SetHorizontalScroll(std::nullopt);
        return;
    }
    const qreal left = label->margins().left;
    const qreal right = boxWidth - label->margins().right;
    // Positions as if not scrolled.
    const qreal current = layout.HorizontalScroll().value_or(0);
    // The layout reports scrolled positions, so adding the current scroll back gives fixed
    // coordinates to compare with.
    const QRectF text = layout.LineRect(0).translated(current, 0);
    qreal scroll = 0;
    if (text.width() > right - left) {
        if (_focused) {
            // Stops empty space from opening at either end: with 100 visible and the text
            // shortened to 120, a scroll of 150 falls back to 20. The bounds are in order because
            // the text is known to be wider than the box. A caret at 130 with scroll 0 then needs
            // 30.
            scroll = std::clamp(current, text.left() - left, text.right() - right);
            const qreal caret = layout.CaretPosition(caretInShown).x() + current;
            if (caret - scroll < left) {
                scroll = caret - left;
            } else if (caret - scroll > right) {
                scroll = caret - right;
            }
        } else {
            scroll = text.left() - left; // the start of the text when not editing
        }
    }
    layout.SetHorizontalScroll(scroll);
}

void InputField::UpdateCaret()
{
    RichTextLabel *label = _textComponent.Get();
    if (!label || !label->gameObject()) {
        return;
    }
    _placedIn = RectUtility::Size(label->gameObject());
    RichTextLayout &layout = label->Layout();
    const std::optional<qreal> scrolled = layout.HorizontalScroll();
    // Must come before CaretRect is read below, since the caret's place depends on the scroll.
    ScrollToCaret(layout, _shownCaret);
    if (layout.HorizontalScroll() != scrolled) {
        label->gameObject()->MarkDirty();
    }
    ScreenObject *caret = _caret.Get();
    if (!caret) {
        // The caret object is created at the first edit and afterwards only shown or hidden.
        if (!_focused) {
            return;
        }
        caret = ScreenObject::Create(QStringLiteral("Caret"), label->gameObject());
        auto *image = caret->AddComponent<Image>();
        // Keeps the caret from catching presses meant for the field.
        image->raycastTarget = false;
        _caret = caret->Ref();
    }
    if (auto *image = caret->GetComponent<Image>()) {
        image->SetColor(label->color());
    }
    caret->SetActive(_focused);
    if (!_focused) {
        return;
    }
    // The layout's box has its origin at the label's top-left corner, y down.
    const QRectF at = layout.CaretRect(_shownCaret);
    caret->rect.anchorMin = QPointF(0, 1);
    caret->rect.anchorMax = QPointF(0, 1);
    caret->rect.pivot = QPointF(0.5, 0.5);
    caret->rect.sizeDelta = QSizeF(CARET_WIDTH, at.height());
    // The anchor is the label's top-left corner with y upwards, hence the negated layout y. With a
    // centred pivot, the 3 units of width straddle the caret position.
    caret->rect.anchoredPosition = QPointF(at.left(), -at.center().y());
    caret->MarkDirty();
}

void InputField::Describe(QJsonObject &out) const
{
    DescribeSelectable(out);
    out.insert(QStringLiteral("text"),
               contentType == ContentType::Password ? QString(int(_text.size()), asteriskChar)
                                                    : _text);
    out.insert(QStringLiteral("isFocused"), _focused);
    out.insert(QStringLiteral("characterLimit"), _limit);
    out.insert(QStringLiteral("caretPosition"), _focus);
    if (!_preedit.isEmpty()) {
        out.insert(QStringLiteral("composition"), _preedit);
    }
    // Only a placeholder that is a text label has text to report.
    if (auto *p = dynamic_cast<RichTextLabel *>(_placeholder.Get())) {
        out.insert(QStringLiteral("placeholder"), p->plainText());
    }
}

} // namespace Platform
