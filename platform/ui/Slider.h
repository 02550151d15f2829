#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace Platform {

// A value in [minValue, maxValue] (rounded with wholeNumbers) set by pressing or dragging along
// the slider from left to right. The fill rectangle's right anchor and the handle's anchors
// follow the normalised value.
class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler
{
public:
    UIEvent<double> onValueChanged;

    [[nodiscard]] double minValue() const { return _min; }
    [[nodiscard]] double maxValue() const { return _max; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    [[nodiscard]] bool wholeNumbers() const { return _whole; }
    void SetWholeNumbers(bool whole);

    [[nodiscard]] double value() const { return _value; }
    // Clamped (and rounded); calls onValueChanged when it changed.
    void SetValue(double value);
    void SetValueWithoutNotify(double value);
    [[nodiscard]] double normalizedValue() const;
    void SetNormalizedValue(double value);

    void SetFillRect(ScreenObject *fill);
    void SetHandleRect(ScreenObject *handle);

    void OnPointerDown(PointerEventData &eventData) override;
    void OnDrag(PointerEventData &eventData) override;
    void OnInitializePotentialDrag(PointerEventData &eventData) override;
    void Describe(QJsonObject &out) const override;

protected:
    void OnEnable() override;

private:
    void Set(double value, bool sendCallback);
    [[nodiscard]] double ClampValue(double value) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData &eventData);

    double _min = 0;
    double _max = 1;
    bool _whole = false;
    double _value = 0;
    WeakRef<ScreenObject> _fill;
    WeakRef<ScreenObject> _handle;
};

} // namespace Platform
