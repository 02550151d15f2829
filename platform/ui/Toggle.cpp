/*
 * Every change of the on state runs through Set, whether it comes from a tap or a setter. Set lets
 * an active group overrule the request, then refreshes the graphic and informs listeners.
 * Registration with the group follows enabling and disabling, so a disabled toggle changes without
 * regard to its group and is reconciled in OnEnable.
 */
#include "platform/ui/Toggle.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ToggleGroup.h"

namespace Platform {

bool Toggle::InActiveGroup() const
{
    ToggleGroup *g = _group.Get();
    return g && g->IsActiveAndEnabled() && IsActiveAndEnabled();
}

void Toggle::SetIsOn(bool on)
{
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on)
{
    Set(on, false);
}

void Toggle::Set(bool on, bool sendCallback)
{
    if (on == _isOn) {
        return;
    }
    // Stored before the group is asked, so that a toggle being switched off no longer counts as on
    // in AnyTogglesOn.
    _isOn = on;
    if (InActiveGroup()) {
        ToggleGroup *g = _group.Get();
        if (_isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            _isOn = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect();
    // A group may have kept it on: then nothing changed.
    const bool changed = on == _isOn;
    // After a refused switch-off, on is false but _isOn is true again: listeners here receive
    // true, while StateChanged stays silent.
    if (sendCallback) {
        onValueChanged.Invoke(_isOn);
    }
    if (changed) {
        StateChanged().Invoke(this);
    }
}

UIEvent<Toggle *> &Toggle::StateChanged()
{
    // One event shared by all toggles, created on first use; the argument tells listeners which
    // toggle changed.
    static UIEvent<Toggle *> event;
    return event;
}

void Toggle::SetGroup(ToggleGroup *group)
{
    if (ToggleGroup *old = _group.Get(); old && old != group) {
        old->UnregisterToggle(this);
    }
    _group = group ? group->RefAs<ToggleGroup>() : WeakRef<ToggleGroup>();
    if (group && IsActiveAndEnabled()) {
        group->RegisterToggle(this);
        // A toggle that joins while on displaces the others, with their callbacks; OnEnable does
        // the same silently.
        if (_isOn && group->IsActiveAndEnabled()) {
            group->NotifyToggleOn(this);
        }
    }
}

void Toggle::SetGraphic(Graphic *graphic)
{
    _graphic = graphic ? graphic->RefAs<Graphic>() : WeakRef<Graphic>();
    PlayEffect();
}

void Toggle::OnPointerClick(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    SetIsOn(!_isOn);
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    if (ToggleGroup *g = _group.Get()) {
        g->RegisterToggle(this);
        if (_isOn && g->IsActiveAndEnabled()) {
            g->NotifyToggleOn(this, false);
        }
    }
    PlayEffect();
}

void Toggle::OnDisable()
{
    if (ToggleGroup *g = _group.Get()) {
        g->UnregisterToggle(this);
    }
    Selectable::OnDisable();
}

void Toggle::PlayEffect()
{
    if (Graphic *g = _graphic.Get()) {
        g->CrossFadeAlpha(_isOn ? 1 : 0, 0, true);
    }
}

void Toggle::Describe(QJsonObject &out) const
{
    DescribeSelectable(out);
    out.insert(QStringLiteral("isOn"), _isOn);
    if (auto *label = gameObject()->GetComponentInChildren<RichTextLabel>()) {
        out.insert(QStringLiteral("label"), label->plainText());
    }
    if (ToggleGroup *g = _group.Get()) {
        out.insert(QStringLiteral("group"), g->gameObject()->Path());
    }
}

} // namespace Platform
