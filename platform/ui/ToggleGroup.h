#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <vector>

namespace Platform {

class Toggle;

// Makes its toggles exclusive: at most one is on; without allowSwitchOff, once one is on there
// is always one on (turning the on toggle off again is refused).
class ToggleGroup final : public Component
{
public:
    bool allowSwitchOff = false;

    // Turns every other toggle off (with their callbacks when sendCallback).
    void NotifyToggleOn(Toggle *toggle, bool sendCallback = true);
    void RegisterToggle(Toggle *toggle);
    void UnregisterToggle(Toggle *toggle);
    [[nodiscard]] bool AnyTogglesOn() const;
    [[nodiscard]] std::vector<Toggle *> ActiveToggles() const;
    [[nodiscard]] Toggle *GetFirstActiveToggle() const;
    [[nodiscard]] std::vector<Toggle *> Toggles() const;
    // Turns all toggles off, even when switching off is not allowed.
    void SetAllTogglesOff(bool sendCallback = true);
    // Repairs the invariants: one on when switch-off is forbidden, never two.
    void EnsureValidState();

    void Describe(QJsonObject &out) const override;

protected:
    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

private:
    std::vector<WeakRef<Toggle>> _toggles;
};

} // namespace Platform
