/*
 * Maps a pointer position along a horizontal track to a value in a range and shows it through the
 * anchors of a fill and a handle. Pointer input goes through UpdateDrag and SetNormalizedValue to
 * Set, which clamps, stores, updates the anchors and then notifies. Changes to the range or
 * rounding pass the present value through Set again.
 */
#include "platform/ui/Slider.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/RectUtility.h"

#include <algorithm>
#include <cmath>

namespace Platform {

void Slider::SetMinValue(double value)
{
    _min = value;
    Set(_value, true);
    // Set returns early when the value still fits, yet its place in the range may have moved: with
    // value 5, raising the maximum from 10 to 20 shifts the normalised value from 0.5 to 0.25.
    UpdateVisuals();
}

void Slider::SetMaxValue(double value)
{
    _max = value;
    Set(_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole)
{
    _whole = whole;
    Set(_value, true);
    UpdateVisuals();
}

double Slider::ClampValue(double value) const
{
    // The limits may be given in reverse, while std::clamp needs the lower one first.
    const double lo = std::min(_min, _max);
    const double hi = std::max(_min, _max);
    double v = std::clamp(value, lo, hi);
    if (_whole) {
        v = std::round(v);
    }
    return v;
}

void Slider::SetValue(double value)
{
    Set(value, true);
}

void Slider::SetValueWithoutNotify(double value)
{
    Set(value, false);
}

void Slider::Set(double value, bool sendCallback)
{
    const double v = ClampValue(value);
    // Compared after clamping and rounding, so dragging within one whole step, or past an end,
    // causes no further callbacks.
    if (v == _value) {
        return;
    }
    _value = v;
    UpdateVisuals();
    if (sendCallback) {
        onValueChanged.Invoke(_value);
    }
}

double Slider::normalizedValue() const
{
    // An empty range would divide by zero. Reversed limits work below: from 10 to 0, value 8 gives
    // -2 / -10 = 0.2.
    if (_max == _min) {
        return 0;
    }
    return std::clamp((_value - _min) / (_max - _min), 0.0, 1.0);
}

void Slider::SetNormalizedValue(double value)
{
    SetValue(_min + (_max - _min) * std::clamp(value, 0.0, 1.0));
}

void Slider::SetFillRect(ScreenObject *fill)
{
    _fill = fill ? fill->Ref() : WeakRef<ScreenObject>();
    UpdateVisuals();
}

void Slider::SetHandleRect(ScreenObject *handle)
{
    _handle = handle ? handle->Ref() : WeakRef<ScreenObject>();
    UpdateVisuals();
}

void Slider::UpdateVisuals()
{
    const double n = normalizedValue();
    if (ScreenObject *fill = _fill.Get()) {
        fill->rect.anchorMin.setX(0);
        fill->rect.anchorMax.setX(n);
        fill->MarkDirty();
    }
    if (ScreenObject *handle = _handle.Get()) {
        // Equal anchors place the handle at a point, while the fill stretches from 0 to n.
        handle->rect.anchorMin.setX(n);
        handle->rect.anchorMax.setX(n);
        handle->MarkDirty();
    }
}

void Slider::UpdateDrag(const PointerEventData &eventData)
{
    // The track is the area the handle or the fill moves in.
    ScreenObject *track = gameObject();
    // The parent is measured because the handle and fill themselves move with the value. The
    // handle's parent comes first, then the fill's, then this object.
    if (ScreenObject *handle = _handle.Get(); handle && handle->Parent()) {
        track = handle->Parent();
    } else if (ScreenObject *fill = _fill.Get(); fill && fill->Parent()) {
        track = fill->Parent();
    }
    QPointF local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(track, eventData.position, &local)) {
        return;
    }
    const QRectF r = RectUtility::Rect(track);
    if (r.width() <= 0) {
        return;
    }
    // On a track from -100 to 100, a local x of 50 gives 150 / 200 = 0.75. Points beyond the ends
    // are clamped by SetNormalizedValue.
    SetNormalizedValue((local.x() - r.left()) / r.width());
}

void Slider::OnPointerDown(PointerEventData &eventData)
{
    // The base class records the press and its tint first; the value then jumps to the pressed
    // point without waiting for a drag.
    Selectable::OnPointerDown(eventData);
    if (IsActiveAndEnabled() && IsInteractable()) {
        UpdateDrag(eventData);
    }
}

void Slider::OnDrag(PointerEventData &eventData)
{
    if (IsActiveAndEnabled() && IsInteractable()) {
        UpdateDrag(eventData);
    }
}

void Slider::OnInitializePotentialDrag(PointerEventData &eventData)
{
    eventData.useDragThreshold = false; // the handle follows the finger at once
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::Describe(QJsonObject &out) const
{
    DescribeSelectable(out);
    out.insert(QStringLiteral("value"), _value);
    out.insert(QStringLiteral("minValue"), _min);
    out.insert(QStringLiteral("maxValue"), _max);
    out.insert(QStringLiteral("wholeNumbers"), _whole);
}

} // namespace Platform
