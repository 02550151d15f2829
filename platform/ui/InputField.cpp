#include "platform/ui/InputField.h"

#include "platform/device/Clipboard.h"
#include "platform/engine/ScreenObject.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>

#include <QFontMetricsF>

namespace Platform {
namespace {

// Never leaves `at` between the two halves of a surrogate pair.
int SafeCut(const QString &s, int at)
{
    if (at > 0 && at < s.size() && s.at(at - 1).isHighSurrogate() && s.at(at).isLowSurrogate()) {
        return at - 1;
    }
    return at;
}

const QColor kSelection(51, 153, 255, 110);

} // namespace

void InputField::SetText(const QString &text)
{
    Replace(0, int(_text.size()), Filter(text, 0), true);
    _anchor = _focus = int(_text.size());
    UpdateLabel();
}

void InputField::SetTextWithoutNotify(const QString &text)
{
    Replace(0, int(_text.size()), Filter(text, 0), false);
    _anchor = _focus = int(_text.size());
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit)
{
    _limit = std::max(0, limit);
    if (_limit > 0 && _text.size() > _limit) {
        Replace(SafeCut(_text, _limit), int(_text.size()), QString(), true);
    }
    UpdateLabel();
}

void InputField::SetTextComponent(RichTextLabel *label)
{
    _textComponent = label ? label->RefAs<RichTextLabel>() : WeakRef<RichTextLabel>();
    if (label) {
        label->SetRichText(false);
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
        const int pos = at + int(out.size());
        switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password:
            out.append(ch);
            break;
        case ContentType::Pin:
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

void InputField::Replace(int from, int to, const QString &with, bool notify)
{
    QString insert = with;
    if (_limit > 0) {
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
    if (SelectionStart() != SelectionEnd()) {
        Replace(SelectionStart(), SelectionEnd(), QString(), true);
    } else if (direction < 0 && _focus > 0) {
        int from = _focus - 1;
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
    if (to > _focus) {
        if (to < _text.size() && _text.at(to).isLowSurrogate()) {
            ++to;
        }
    } else {
        to = SafeCut(_text, to);
    }
    _focus = to;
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
    if (contentType != ContentType::Password && SelectionStart() != SelectionEnd()) {
        Clipboard::SetText(selectedText());
    }
}

void InputField::Cut()
{
    if (contentType == ContentType::Password || readOnly || SelectionStart() == SelectionEnd()) {
        return;
    }
    Copy();
    DeleteSelectionOrChar(0);
}

void InputField::Submit()
{
    const QString submitted = _text;
    onSubmit.Invoke(submitted);
    DeactivateInputField();
}

void InputField::Cancel()
{
    if (_text != _original) {
        Replace(0, int(_text.size()), _original, true);
    }
    DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    ActivateInputField();
}

void InputField::OnSelect()
{
    if (!IsActiveAndEnabled() || !IsInteractable() || _focused) {
        return;
    }
    _focused = true;
    _original = _text;
    _anchor = _focus = int(_text.size());
    UpdateLabel();
    onSelect.Invoke(_text);
}

void InputField::OnDeselect()
{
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
        MoveCaret(0, shift);
        return;
    case Qt::Key_End:
        MoveCaret(int(_text.size()), shift);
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
    if (!commit.isEmpty()) {
        Insert(commit);
    }
    _preedit = preedit;
    UpdateLabel();
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable()
{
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
    const QString shownText
        = contentType == ContentType::Password ? QString(int(_text.size()), asteriskChar) : _text;
    const int caret = std::clamp(_focus, 0, int(shownText.size()));
    RichText shown;
    shown.text = shownText;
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
    UpdateCaret(shown.text, caret + int(_preedit.size()));
}

void InputField::UpdateCaret(const QString &shown, int caretInShown)
{
    RichTextLabel *label = _textComponent.Get();
    ScreenObject *caret = _caret.Get();
    if (!label || !label->gameObject()) {
        return;
    }
    if (!caret) {
        if (!_focused) {
            return;
        }
        caret = ScreenObject::Create(QStringLiteral("Caret"), label->gameObject());
        auto *image = caret->AddComponent<Image>();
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
    // Single line, left aligned: the caret sits after the advance of the text before it.
    const QFontMetricsF metrics(RichTextLayout::DefaultFont(qRound(label->fontSize())));
    const double x = label->margins().left + metrics.horizontalAdvance(shown.left(caretInShown));
    const double height = metrics.height();
    double centerFromTop = label->margins().top + height / 2;
    const QSizeF box = RectUtility::Size(label->gameObject());
    if (label->verticalAlignment() == RichTextLabel::VerticalAlignment::Middle) {
        centerFromTop = box.height() / 2;
    } else if (label->verticalAlignment() == RichTextLabel::VerticalAlignment::Bottom) {
        centerFromTop = box.height() - label->margins().bottom - height / 2;
    }
    caret->rect.anchorMin = QPointF(0, 1);
    caret->rect.anchorMax = QPointF(0, 1);
    caret->rect.pivot = QPointF(0.5, 0.5);
    caret->rect.sizeDelta = QSizeF(3, height);
    caret->rect.anchoredPosition = QPointF(x, -centerFromTop);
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
    if (auto *p = dynamic_cast<RichTextLabel *>(_placeholder.Get())) {
        out.insert(QStringLiteral("placeholder"), p->plainText());
    }
}

} // namespace Platform
