#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UIEvent.h"

#include <QPointF>
#include <QRectF>

namespace Platform {

class ScreenObject;

// A viewport onto a larger content rectangle that a drag (or the wheel) moves. The normalised
// position is 0 at the left/bottom end and 1 at the right/top end of the content. Elastic
// movement lets the content be pulled past its ends and springs back; with inertia it keeps
// moving after a drag and slows down. The viewport (default: this object) clips the content.
class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler
{
public:
    enum class MovementType
    {
        Unrestricted,
        Elastic,
        Clamped
    };

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    double elasticity = 0.1; // seconds to spring back
    bool inertia = true;
    double decelerationRate = 0.135; // velocity kept per second
    double scrollSensitivity = 1;    // canvas units per wheel step

    // Called with the normalised position whenever the content moved or the bounds changed.
    UIEvent<QPointF> onValueChanged;
    UIEvent<const PointerEventData &> onBeginDrag;
    UIEvent<const PointerEventData &> onEndDrag;
    // After a wheel step has moved the content.
    UIEvent<const PointerEventData &> onScrolled;

    [[nodiscard]] ScreenObject *content() const { return _content.Get(); }
    void SetContent(ScreenObject *content);
    // The clipping rectangle; default this object.
    [[nodiscard]] ScreenObject *viewport() const;
    void SetViewport(ScreenObject *viewport);

    [[nodiscard]] QPointF normalizedPosition();
    void SetNormalizedPosition(QPointF position);
    [[nodiscard]] double horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(double value);
    [[nodiscard]] double verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(double value);

    [[nodiscard]] QPointF velocity() const { return _velocity; }
    void SetVelocity(QPointF velocity) { _velocity = velocity; }
    void StopMovement() { _velocity = QPointF(0, 0); }
    [[nodiscard]] bool isDragging() const { return _dragging; }

    void OnInitializePotentialDrag(PointerEventData &eventData) override;
    void OnBeginDrag(PointerEventData &eventData) override;
    void OnDrag(PointerEventData &eventData) override;
    void OnEndDrag(PointerEventData &eventData) override;
    void OnScroll(PointerEventData &eventData) override;

    void Describe(QJsonObject &out) const override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void UpdateBounds();
    [[nodiscard]] QRectF ContentBoundsInViewport() const;
    [[nodiscard]] QPointF CalculateOffset(QPointF delta) const;
    void SetContentAnchoredPosition(QPointF position);
    void SetNormalizedPosition(double value, int axis);
    [[nodiscard]] double NormalizedPosition(int axis);
    void UpdatePrevData();
    void EnsureMask();

    WeakRef<ScreenObject> _content;
    WeakRef<ScreenObject> _viewport;
    QRectF _viewBounds;
    QRectF _contentBounds;
    QRectF _prevViewBounds;
    QRectF _prevContentBounds;
    QPointF _prevPosition;
    QPointF _velocity;
    QPointF _pointerStartLocal;
    QPointF _contentStartPosition;
    bool _dragging = false;
    bool _hasPrev = false;
};

} // namespace Platform
