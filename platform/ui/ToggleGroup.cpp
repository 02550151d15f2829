/*
 * Holds weak references to toggles and switches the others off when one goes on, by calling back
 * into Toggle::Set. Registration order matters, since it decides which toggle wins when the state
 * is repaired. Queries build fresh lists from the live references, so a callback that registers or
 * unregisters toggles leaves a running loop's list alone.
 */
#include "platform/ui/ToggleGroup.h"

#include "platform/ui/Toggle.h"

#include <algorithm>

namespace Platform {

void ToggleGroup::NotifyToggleOn(Toggle *toggle, bool sendCallback)
{
    for (Toggle *other : Toggles()) {
        if (other == toggle) {
            continue;
        }
        if (sendCallback) {
            other->Set(false, true);
        } else {
            other->SetIsOnWithoutNotify(false);
        }
    }
}

void ToggleGroup::RegisterToggle(Toggle *toggle)
{
    // A toggle can arrive twice, from SetGroup and again from OnEnable, but is listed once.
    for (const auto &t : _toggles) {
        if (t.Get() == toggle) {
            return;
        }
    }
    _toggles.push_back(toggle->RefAs<Toggle>());
}

void ToggleGroup::UnregisterToggle(Toggle *toggle)
{
    // Also sweeps out entries whose toggle no longer exists.
    std::erase_if(_toggles,
                  [toggle](const WeakRef<Toggle> &t) { return !t.Get() || t.Get() == toggle; });
}

std::vector<Toggle *> ToggleGroup::Toggles() const
{
    std::vector<Toggle *> out;
    for (const auto &t : _toggles) {
        if (Toggle *toggle = t.Get()) {
            out.push_back(toggle);
        }
    }
    return out;
}

bool ToggleGroup::AnyTogglesOn() const
{
    return GetFirstActiveToggle() != nullptr;
}

std::vector<Toggle *> ToggleGroup::ActiveToggles() const
{
    std::vector<Toggle *> out;
    for (Toggle *t : Toggles()) {
        if (t->isOn()) {
            out.push_back(t);
        }
    }
    return out;
}

Toggle *ToggleGroup::GetFirstActiveToggle() const
{
    const auto active = ActiveToggles();
    return active.empty() ? nullptr : active.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback)
{
    const bool old = allowSwitchOff;
    // Otherwise the last toggle on would find none on in Set and turn itself back on.
    allowSwitchOff = true;
    for (Toggle *t : Toggles()) {
        if (sendCallback) {
            t->Set(false, true);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState()
{
    const auto toggles = Toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles.empty()) {
        toggles.front()->SetIsOn(true);
        NotifyToggleOn(toggles.front());
    }
    const auto active = ActiveToggles();
    // The earliest registered stays on: with A off and B and C on, only C goes off. B being on
    // lets Set accept that.
    if (active.size() > 1) {
        for (size_t i = 1; i < active.size(); ++i) {
            active[i]->SetIsOn(false);
        }
    }
}

void ToggleGroup::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("allowSwitchOff"), allowSwitchOff);
    out.insert(QStringLiteral("toggles"), int(Toggles().size()));
    out.insert(QStringLiteral("on"), int(ActiveToggles().size()));
}

} // namespace Platform
