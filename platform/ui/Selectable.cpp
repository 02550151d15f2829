/*
 * Derives one of four visual states from the pointer flags, the interactable flag and the canvas
 * groups above, and tints the target graphic to match. Event handlers change a flag and call
 * EvaluateAndTransition, which compares the derived state with the last one shown and passes
 * changes to DoStateTransition. An instant call skips that comparison, so the tint is applied even
 * when the state is the same.
 */
#include "platform/ui/Selectable.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace Platform {

void Selectable::SetTargetGraphic(Graphic *graphic)
{
    _target = graphic ? graphic->RefAs<Graphic>() : WeakRef<Graphic>();
    // A new graphic does not have the current tint yet, so it is applied instantly although the
    // state has not changed. Before activation OnEnable does this.
    if (gameObject() && IsActiveAndEnabled()) {
        EvaluateAndTransition(true);
    }
}

void Selectable::SetInteractable(bool interactable)
{
    if (interactable == _interactable) {
        return;
    }
    _interactable = interactable;
    // A press does not survive being switched off, so switching on again cannot show the pressed
    // state. The pointer flag stays, and the control can return as highlighted.
    if (!interactable) {
        _pressed = false;
    }
    if (gameObject()) {
        EvaluateAndTransition(false);
        gameObject()->MarkDirty();
    }
}

bool Selectable::IsInteractable() const
{
    return _interactable && gameObject() && CanvasGroup::AllowsInteraction(gameObject());
}

Selectable::SelectionState Selectable::currentSelectionState() const
{
    // The order sets the priority: disabled hides a press, and a press hides the highlight. A
    // pressed control stays pressed when the pointer leaves it.
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (_pressed) {
        return SelectionState::Pressed;
    }
    if (_pointerInside) {
        return SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    if (!IsInteractable()) {
        return;
    }
    _pressed = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    // Cleared without checking interactability, so a control blocked during a press does not stay
    // pressed.
    _pressed = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    _pointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    _pointerInside = false;
    EvaluateAndTransition(false);
}

void Selectable::Awake()
{
    // A target chosen before Awake is kept.
    if (!_target) {
        if (auto *graphic = gameObject()->GetComponent<Graphic>()) {
            _target = graphic->RefAs<Graphic>();
        }
    }
}

void Selectable::OnEnable()
{
    // Baseline for the comparison in Update.
    _lastGroupsAllow = CanvasGroup::AllowsInteraction(gameObject());
    EvaluateAndTransition(true);
}

void Selectable::OnDisable()
{
    _pressed = false;
    _pointerInside = false;
    // Goes straight to the normal tint, since evaluating could give the disabled one. _shown is
    // left as it was; the instant evaluation in OnEnable does not depend on it.
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::Update()
{
    // A canvas group above may change its flag at any time.
    const bool allow = CanvasGroup::AllowsInteraction(gameObject());
    if (allow != _lastGroupsAllow) {
        _lastGroupsAllow = allow;
        EvaluateAndTransition(false);
    }
}

void Selectable::EvaluateAndTransition(bool instant)
{
    const SelectionState state = currentSelectionState();
    if (state == _shown && !instant) {
        return;
    }
    _shown = state;
    DoStateTransition(state, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant)
{
    Graphic *graphic = _target.Get();
    if (transition != Transition::ColorTint || !graphic) {
        return;
    }
    QColor tint;
    switch (state) {
    case SelectionState::Normal:
        tint = colors.normalColor;
        break;
    case SelectionState::Highlighted:
        tint = colors.highlightedColor;
        break;
    case SelectionState::Pressed:
        tint = colors.pressedColor;
        break;
    case SelectionState::Disabled:
        tint = colors.disabledColor;
        break;
    }
    const double m = colors.colorMultiplier;
    // Channels are capped at 1 after scaling. With a multiplier of 2, the default disabled alpha
    // of 128 / 255 reaches the cap, so the tint becomes opaque.
    tint = QColor::fromRgbF(float(std::min(1.0, tint.redF() * m)),
                            float(std::min(1.0, tint.greenF() * m)),
                            float(std::min(1.0, tint.blueF() * m)),
                            float(std::min(1.0, tint.alphaF() * m)));
    graphic->CrossFadeColor(tint, instant ? 0 : colors.fadeDuration, true, true);
}

void Selectable::DescribeSelectable(QJsonObject &out) const
{
    out.insert(QStringLiteral("interactable"), IsInteractable());
    // Indexed by the enum's value, so the order must match SelectionState.
    static const char *names[] = {"normal", "highlighted", "pressed", "disabled"};
    out.insert(QStringLiteral("state"), QString::fromLatin1(names[int(currentSelectionState())]));
}

} // namespace Platform
