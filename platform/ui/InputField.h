#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

#include <optional>

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Platform {

class Graphic;
class RichTextLayout;
class RichTextLabel;
class ScreenObject;

// A single-line text input. A tap focuses it (it becomes the event system's selected object);
// keys and input-method composition then edit it: the composition (preedit) is shown underlined
// at the caret and only committed text enters `text`. characterLimit counts UTF-16 code units
// (a Chinese character is one) and never splits a surrogate pair; 0 means no limit.
// Enter submits (onSubmit, then onEndEdit) and ends editing; Escape restores the text the edit
// began with and ends editing; losing focus ends editing (onEndEdit).
// While editing, a press puts the caret at the nearest character boundary, a drag selects from
// there, a second tap selects the word and a third all of it; a mouse press also starts the
// edit. A finger on an input that is not being edited may be scrolling what holds it: its drag
// goes to the nearest drag handler above, and only a tap starts the edit. Text wider than the
// field scrolls sideways to keep the caret in view and is clipped to the label's box.
class InputField final : public Selectable,
                         public IPointerClickHandler,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public ISelectHandler,
                         public IDeselectHandler,
                         public IKeyInputHandler
{
public:
    enum class ContentType
    {
        Standard,
        IntegerNumber, // digits, a leading minus
        DecimalNumber, // digits, one point, a leading minus
        Alphanumeric,  // ASCII letters and digits
        Pin,           // digits
        Password       // anything, shown as asteriskChar
    };

    UIEvent<const QString &> onValueChanged;
    UIEvent<const QString &> onEndEdit;
    UIEvent<const QString &> onSubmit;
    UIEvent<const QString &> onSelect;
    UIEvent<const QString &> onDeselect;

    [[nodiscard]] const QString &text() const { return _text; }
    // Replaces the text (filtered and cut to the limit); onValueChanged when it changed.
    void SetText(const QString &text);
    void SetTextWithoutNotify(const QString &text);
    [[nodiscard]] int characterLimit() const { return _limit; }
    // Cuts the current text to the new limit.
    void SetCharacterLimit(int limit);
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    // Editing goes on after Return (a command line); by default Return ends it.
    bool keepFocusOnSubmit = false;
    QChar asteriskChar = QLatin1Char('*');

    [[nodiscard]] RichTextLabel *textComponent() const { return _textComponent.Get(); }
    void SetTextComponent(RichTextLabel *label);
    // Shown while the text and the composition are empty.
    [[nodiscard]] Graphic *placeholder() const { return _placeholder.Get(); }
    void SetPlaceholder(Graphic *placeholder);

    [[nodiscard]] bool isFocused() const { return _focused; }
    // Focuses the input through the event system.
    void ActivateInputField();
    void DeactivateInputField();

    [[nodiscard]] int caretPosition() const { return _focus; }
    void SetCaretPosition(int position);
    [[nodiscard]] int selectionAnchorPosition() const { return _anchor; }
    [[nodiscard]] int selectionFocusPosition() const { return _focus; }
    void SetSelection(int anchor, int focus);
    void SelectAll();
    [[nodiscard]] QString selectedText() const;
    // The input method's text in progress; empty when none.
    [[nodiscard]] const QString &compositionString() const { return _preedit; }
    // The caret in screen space while editing (where an input method puts its candidates);
    // empty otherwise.
    [[nodiscard]] QRectF CaretScreenRect() const;
    // The character boundary of the text nearest a screen point.
    [[nodiscard]] int IndexAtScreenPoint(QPointF screenPoint) const;

    // Inserts at the caret, replacing the selection, as typing would (limit and filter apply).
    void Insert(const QString &typed);
    void Paste();
    void Copy() const;
    void Cut();

    void OnPointerDown(PointerEventData &eventData) override;
    void OnPointerClick(PointerEventData &eventData) override;
    void OnInitializePotentialDrag(PointerEventData &eventData) override;
    void OnBeginDrag(PointerEventData &eventData) override;
    void OnDrag(PointerEventData &eventData) override;
    void OnEndDrag(PointerEventData &eventData) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnKey(KeyEventData &eventData) override;
    void OnInputMethod(const QString &preedit, const QString &commit) override;

    void Describe(QJsonObject &out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    [[nodiscard]] QString Filter(const QString &typed, int at) const;
    void Replace(int from, int to, const QString &with, bool notify);
    void DeleteSelectionOrChar(int direction);
    void MoveCaret(int to, bool extend);
    void Submit();
    void Cancel();
    void UpdateLabel();
    void UpdateCaret();
    // Scrolls the label so that the caret at `caretInShown` stays between its margins.
    void ScrollToCaret(RichTextLayout &layout, int caretInShown);
    void SelectWordAt(int index);
    // Starts the edit with the caret at `index` rather than at the end.
    void FocusAt(int index);
    [[nodiscard]] int SelectionStart() const { return std::min(_anchor, _focus); }
    [[nodiscard]] int SelectionEnd() const { return std::max(_anchor, _focus); }

    QString _text;
    QString _preedit;
    QString _original;
    int _limit = 0;
    int _anchor = 0;
    int _focus = 0;
    bool _focused = false;
    int _shownCaret = 0;     // the caret in the label's text (the composition included)
    QSizeF _placedIn;        // the label size the caret was placed for
    bool _selecting = false; // the current press places the caret and its drag selects
    int _presses = 0;        // presses in a row, each soon after the last, near the first
    double _lastPressTime = -1;
    QPointF _lastPressAt;
    std::optional<int> _focusAt;        // where the edit being started puts the caret
    WeakRef<ScreenObject> _forwardDrag; // takes the drag of a finger that is not editing
    WeakRef<RichTextLabel> _textComponent;
    WeakRef<Graphic> _placeholder;
    WeakRef<ScreenObject> _caret;
};

} // namespace Platform
