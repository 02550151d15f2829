#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace Platform {

class Graphic;
class ToggleGroup;

// An on/off control; a tap flips it. In a group it is exclusive with the group's other toggles.
// `graphic` (the check mark) is shown while on.
class Toggle final : public Selectable, public IPointerClickHandler
{
public:
    UIEvent<bool> onValueChanged;
    // Any toggle whose state changed, notified or not (a screen reader says it).
    [[nodiscard]] static UIEvent<Toggle *> &StateChanged();

    [[nodiscard]] bool isOn() const { return _isOn; }
    // Sets the state and calls onValueChanged when it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    [[nodiscard]] ToggleGroup *group() const { return _group.Get(); }
    void SetGroup(ToggleGroup *group);
    [[nodiscard]] Graphic *graphic() const { return _graphic.Get(); }
    void SetGraphic(Graphic *graphic);

    void OnPointerClick(PointerEventData &eventData) override;
    void Describe(QJsonObject &out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool sendCallback);
    void PlayEffect();
    [[nodiscard]] bool InActiveGroup() const;

    bool _isOn = false;
    WeakRef<ToggleGroup> _group;
    WeakRef<Graphic> _graphic;
};

} // namespace Platform
