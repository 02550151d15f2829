#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"

#include <QColor>

namespace Platform {

class Graphic;

// Base of the controls: interactable or not (a canvas group above can veto it), and a colour
// tint of the target graphic by state (normal, highlighted under the pointer, pressed, disabled).
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler
{
public:
    enum class Transition
    {
        None,
        ColorTint
    };
    enum class SelectionState
    {
        Normal,
        Highlighted,
        Pressed,
        Disabled
    };
    // Tints multiplied into the target graphic's colour.
    struct ColorBlock
    {
        QColor normalColor{255, 255, 255, 255};
        QColor highlightedColor{245, 245, 245, 255};
        QColor pressedColor{200, 200, 200, 255};
        QColor disabledColor{200, 200, 200, 128};
        double colorMultiplier = 1;
        double fadeDuration = 0.1; // seconds
    };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    [[nodiscard]] Graphic *targetGraphic() const { return _target.Get(); }
    // Default: the graphic on the same object.
    void SetTargetGraphic(Graphic *graphic);

    [[nodiscard]] bool interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    // Interactable, and every canvas group above allows interaction.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] SelectionState currentSelectionState() const;
    [[nodiscard]] bool IsPressed() const { return _pressed; }
    [[nodiscard]] bool IsHighlighted() const { return _pointerInside; }

    void OnPointerDown(PointerEventData &eventData) override;
    void OnPointerUp(PointerEventData &eventData) override;
    void OnPointerEnter(PointerEventData &eventData) override;
    void OnPointerExit(PointerEventData &eventData) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Applies the tint for `state`; `instant` skips the fade.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant);
    void DescribeSelectable(QJsonObject &out) const;

private:
    WeakRef<Graphic> _target;
    bool _interactable = true;
    bool _pressed = false;
    bool _pointerInside = false;
    bool _lastGroupsAllow = true;
    SelectionState _shown = SelectionState::Normal;
};

} // namespace Platform
