/*
 * Keeps a chosen index into a list of options and shows them in a popup on request. Show builds
 * the popup on the root canvas, as a full-screen blocker with the list above it, both held by weak
 * references. Tapping a row closes the popup and then sets the value; tapping the blocker only
 * closes it. Value changes pass through Set, which limits the index, refreshes the caption and
 * notifies, except that ClearOptions resets the index directly and silently.
 */
#include "platform/ui/Dropdown.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>

#include <QJsonArray>

namespace Platform {
namespace {

// The list draws at this order and the blocker one below it, so rows get their taps before the
// blocker. Canvases with a higher order would cover both.
constexpr int kListSortingOrder = 30000;

} // namespace

void Dropdown::SetValue(int value)
{
    Set(value, true);
}

void Dropdown::SetValueWithoutNotify(int value)
{
    Set(value, false);
}

void Dropdown::Set(int value, bool sendCallback)
{
    // With three options a value of 7 becomes 2 and -1 becomes 0; without options the index is 0.
    value = options.empty() ? 0 : std::clamp(value, 0, int(options.size()) - 1);
    const bool changed = value != _value;
    // The value is stored and the caption refreshed before the callback, so listeners already see
    // the new state.
    _value = value;
    RefreshShownValue();
    if (changed && sendCallback) {
        onValueChanged.Invoke(_value);
    }
}

void Dropdown::AddOptions(const QStringList &texts)
{
    for (const QString &t : texts) {
        options.push_back(OptionData{t, QImage()});
    }
    RefreshShownValue();
}

void Dropdown::ClearOptions()
{
    options.clear();
    _value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue()
{
    if (RichTextLabel *caption = _caption.Get()) {
        // An index past the end shows an empty caption instead of reading outside the options.
        caption->SetText(options.empty() || _value >= int(options.size())
                             ? QString()
                             : options[size_t(_value)].text);
    }
}

void Dropdown::SetCaptionText(RichTextLabel *label)
{
    _caption = label ? label->RefAs<RichTextLabel>() : WeakRef<RichTextLabel>();
    RefreshShownValue();
}

void Dropdown::Show()
{
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    Canvas *root = RectUtility::RootCanvasOf(gameObject());
    if (!root) {
        return;
    }
    ScreenObject *canvasObject = root->gameObject();
    const QRectF own = RectUtility::CanvasRect(gameObject());
    // Without an item height of its own, a row is as tall as the dropdown itself.
    const double row = itemHeight > 0 ? itemHeight : own.height();
    const double fontSize = captionText() ? captionText()->fontSize() : 32;

    // The blocker catches taps outside the list and closes it.
    ScreenObject *blocker = ScreenObject::Create(QStringLiteral("Blocker"), canvasObject);
    blocker->rect.Stretch();
    auto *blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->overrideSorting = true;
    blockerCanvas->sortingOrder = kListSortingOrder - 1;
    // The image is fully transparent and is there to give the blocker a surface that can be hit.
    blocker->AddComponent<Image>()->SetColor(QColor(0, 0, 0, 0));
    auto *blockerButton = blocker->AddComponent<Button>();
    blockerButton->transition = Selectable::Transition::None;
    // The listeners hold a weak reference because the popup is not a child of the dropdown, which
    // may be destroyed first.
    auto self = RefAs<Dropdown>();
    blockerButton->onClick.AddListener([self] {
        if (Dropdown *d = self.Get()) {
            d->Hide();
        }
    });
    _blocker = blocker->Ref();

    ScreenObject *list = ScreenObject::Create(QStringLiteral("Dropdown List"), canvasObject);
    auto *listCanvas = list->AddComponent<Canvas>();
    listCanvas->overrideSorting = true;
    listCanvas->sortingOrder = kListSortingOrder;
    list->AddComponent<Image>()->SetColor(listColors.list);
    // Anchored to the canvas's lower left corner with a top left pivot, the list can be positioned
    // directly in canvas coordinates.
    list->rect.anchorMin = list->rect.anchorMax = QPointF(0, 0);
    list->rect.pivot = QPointF(0, 1);
    const double height = row * double(options.size());
    list->rect.sizeDelta = QSizeF(own.width(), height);
    // Below the dropdown, or above it when the screen ends first.
    const double top = own.top() - height >= 0 ? own.top() : own.bottom() + height;
    // Here top() is the lower edge, as y grows upwards. Three rows of 80 need 240: a dropdown from
    // 500 to 580 gets its list from 260 to 500, while one from 200 to 280 lacks the room and gets
    // it from 280 to 520.
    list->rect.anchoredPosition = QPointF(own.left(), top);
    _list = list->Ref();

    for (size_t i = 0; i < options.size(); ++i) {
        ScreenObject *item
            = ScreenObject::Create(QStringLiteral("Item %1: %2").arg(i).arg(options[i].text), list);
        item->rect.anchorMin = QPointF(0, 1);
        item->rect.anchorMax = QPointF(1, 1);
        item->rect.pivot = QPointF(0.5, 1);
        item->rect.sizeDelta = QSizeF(0, row);
        // Rows hang from the list's top edge, so with rows of 80 the third one starts at -160.
        item->rect.anchoredPosition = QPointF(0, -row * double(i));
        auto *background = item->AddComponent<Image>();
        background->SetColor(int(i) == _value ? listColors.chosenRow : listColors.row);
        auto *button = item->AddComponent<Button>();
        const int index = int(i);
        button->onClick.AddListener([self, index] {
            if (Dropdown *d = self.Get()) {
                // The popup is closed before the value is set, so a listener that opens the
                // dropdown again does not have its new list closed at once.
                d->Hide();
                d->SetValue(index);
            }
        });
        ScreenObject *labelObject = ScreenObject::Create(QStringLiteral("Item Label"), item);
        labelObject->rect.Stretch();
        labelObject->rect.SetOffsetMin(QPointF(20, 0));
        auto *label = labelObject->AddComponent<RichTextLabel>();
        label->raycastTarget = false;
        label->SetFontSize(fontSize);
        label->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
        // An invalid text colour means none was chosen, and the label keeps its default.
        if (listColors.text.isValid()) {
            label->SetColor(listColors.text);
        }
        label->SetText(options[i].text);
    }
}

void Dropdown::Hide()
{
    if (ScreenObject *list = _list.Get(); list && Engine::Exists()) {
        Engine::Current().Destroy(list);
    }
    if (ScreenObject *blocker = _blocker.Get(); blocker && Engine::Exists()) {
        Engine::Current().Destroy(blocker);
    }
    // The references are cleared even when there is no engine to destroy the objects, and a second
    // call finds nothing to do.
    _list.Reset();
    _blocker.Reset();
}

void Dropdown::OnPointerClick(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    if (IsExpanded()) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::OnEnable()
{
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable()
{
    // The popup hangs under the root canvas, so disabling the dropdown would not hide it by
    // itself.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::Describe(QJsonObject &out) const
{
    DescribeSelectable(out);
    out.insert(QStringLiteral("value"), _value);
    QJsonArray texts;
    for (const OptionData &o : options) {
        texts.append(o.text);
    }
    out.insert(QStringLiteral("options"), texts);
    out.insert(QStringLiteral("expanded"), IsExpanded());
}

} // namespace Platform
