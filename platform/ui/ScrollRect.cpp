/*
 * Scrolls a content rectangle inside a viewport by changing its anchoredPosition. A drag records
 * its starting points and OnDrag places the content relative to them; the wheel adds steps; Update
 * springs or coasts the content while no drag is on, measures velocity during one, and reports
 * changes once per frame. The edge maths runs on cached bounds in the viewport's local space with
 * y up, so UpdateBounds must come before CalculateOffset whenever the content, its layout or the
 * viewport may have changed.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectUtility.h"

#include <cmath>
#include <limits>

#include <QJsonArray>

namespace Platform {
namespace {

double &At(QPointF &p, int axis)
{
    return axis == 0 ? p.rx() : p.ry();
}

double Get(QPointF p, int axis)
{
    return axis == 0 ? p.x() : p.y();
}

double Min(const QRectF &r, int axis)
{
    return axis == 0 ? r.left() : r.top(); // y up: top() is the lower edge
}

double Max(const QRectF &r, int axis)
{
    return axis == 0 ? r.right() : r.bottom();
}

double Extent(const QRectF &r, int axis)
{
    return axis == 0 ? r.width() : r.height();
}

// Turns the distance pulled past an edge into the smaller distance shown. The result keeps the
// sign of the pull and approaches viewSize without reaching it, so resistance grows with the pull.
// With a view of 1000, a pull of 100 gives (1 - 1 / 1.055) * 1000, about 52.
double RubberDelta(double overStretching, double viewSize)
{
    if (viewSize <= 0) {
        return 0;
    }
    return (1 - 1 / (std::abs(overStretching) * 0.55 / viewSize + 1)) * viewSize
           * (overStretching < 0 ? -1 : 1);
}

// The critically damped spring the elastic return uses.
double
SmoothDamp(double current, double target, double &velocity, double smoothTime, double deltaTime)
{
    // The lower bound keeps omega finite when the smoothing time is zero.
    smoothTime = std::max(0.0001, smoothTime);
    const double omega = 2 / smoothTime;
    const double x = omega * deltaTime;
    // Polynomial approximation of e^-x. For a positive step it stays between 0 and 1, so a long
    // frame cannot make the spring blow up.
    const double exp = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double change = current - target;
    const double temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    double output = target + (change + temp) * exp;
    // The step has reached or crossed the target. Output is assigned first, so the velocity that
    // follows comes out as 0 and the spring stops instead of swinging back. The division needs a
    // non-zero deltaTime, which Update checks before calling.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = (output - target) / deltaTime;
    }
    return output;
}

} // namespace

void ScrollRect::SetContent(ScreenObject *content)
{
    _content = content ? content->Ref() : WeakRef<ScreenObject>();
    // Makes the next Update record the new content as its baseline without calling onValueChanged.
    _hasPrev = false;
}

// Falls back to this object when no viewport is set or the weak reference yields nothing, so
// callers need no separate default.
ScreenObject *ScrollRect::viewport() const
{
    ScreenObject *v = _viewport.Get();
    return v ? v : gameObject();
}

void ScrollRect::SetViewport(ScreenObject *viewport)
{
    _viewport = viewport ? viewport->Ref() : WeakRef<ScreenObject>();
    // Before the component is active this is left to OnEnable, which adds the mask itself.
    if (gameObject() && IsActiveAndEnabled()) {
        EnsureMask();
    }
}

void ScrollRect::EnsureMask()
{
    ScreenObject *v = viewport();
    if (v && !v->GetComponent<RectMask2D>()) {
        v->AddComponent<RectMask2D>();
    }
}

void ScrollRect::OnEnable()
{
    EnsureMask();
    _hasPrev = false;
}

// Gives the content's enclosing rectangle in the viewport's local space, or an empty one without
// content. Both bounds can then be compared directly, whatever objects lie between the two.
QRectF ScrollRect::ContentBoundsInViewport() const
{
    ScreenObject *c = _content.Get();
    if (!c) {
        return QRectF();
    }
    return RectUtility::LocalToLocal(c, viewport()).mapRect(RectUtility::Rect(c));
}

// Refreshes the cached view and content rectangles from the current layout. After it, content
// bounds are at least as large as the view on both axes unless there is no content;
// CalculateOffset relies on this.
void ScrollRect::UpdateBounds()
{
    _viewBounds = RectUtility::Rect(viewport());
    QRectF content = ContentBoundsInViewport();
    ScreenObject *c = _content.Get();
    if (!c) {
        _contentBounds = QRectF();
        return;
    }
    // Content smaller than the view counts as view-sized, placed by its pivot.
    QSizeF size = content.size();
    QPointF center = content.center();
    const QPointF pivot = c->rect.pivot;
    const double excessX = _viewBounds.width() - size.width();
    const double excessY = _viewBounds.height() - size.height();
    if (excessX > 0) {
        center.rx() -= excessX * (pivot.x() - 0.5);
        size.setWidth(_viewBounds.width());
    }
    // The shift keeps the pivot in place while the size grows. With a view from 0 to 1000 and
    // content from 600 to 1000 with pivot y 1, the excess is 600 and the centre moves from 800 to
    // 500, so the bounds become 0 to 1000 and the top edge has not moved.
    if (excessY > 0) {
        center.ry() -= excessY * (pivot.y() - 0.5);
        size.setHeight(_viewBounds.height());
    }
    _contentBounds = QRectF(center.x() - size.width() / 2,
                            center.y() - size.height() / 2,
                            size.width(),
                            size.height());
}

// Returns the correction to add once the content has moved by delta, so that it covers the view
// again. With a view from 0 to 500 and content from -300 to 700, a delta of 350 puts the left edge
// at 50, and the offset is -50. Axes that do not scroll, and unrestricted movement, give 0.
QPointF ScrollRect::CalculateOffset(QPointF delta) const
{
    QPointF offset(0, 0);
    if (movementType == MovementType::Unrestricted) {
        return offset;
    }
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) {
            continue;
        }
        const double lo = Min(_contentBounds, axis) + Get(delta, axis);
        const double hi = Max(_contentBounds, axis) + Get(delta, axis);
        const double maxOffset = Max(_viewBounds, axis) - hi;
        const double minOffset = Min(_viewBounds, axis) - lo;
        if (axis == 0) {
            // A positive left edge gap shows up as a negative minOffset. The tolerance ignores
            // rounding noise, which would otherwise count as an overshoot and keep the elastic
            // return running.
            if (minOffset < -0.001) {
                At(offset, axis) = minOffset;
            } else if (maxOffset > 0.001) {
                At(offset, axis) = maxOffset;
            }
        } else {
            if (maxOffset > 0.001) {
                At(offset, axis) = maxOffset;
            } else if (minOffset < -0.001) {
                At(offset, axis) = minOffset;
            }
        }
    }
    return offset;
}

// Common path for drag, wheel and Update. An axis that is switched off keeps its present
// coordinate, and an unchanged position does not mark the content dirty. After a move the bounds
// are refreshed so that later calculations in the same frame see the new place.
void ScrollRect::SetContentAnchoredPosition(QPointF position)
{
    ScreenObject *c = _content.Get();
    if (!c) {
        return;
    }
    if (!horizontal) {
        position.setX(c->rect.anchoredPosition.x());
    }
    if (!vertical) {
        position.setY(c->rect.anchoredPosition.y());
    }
    if (position != c->rect.anchoredPosition) {
        c->rect.anchoredPosition = position;
        c->MarkDirty();
        UpdateBounds();
    }
}

// Measures how much of the hidden length lies before the view's lower edge. With a view from 0 to
// 500 and content from -250 to 750, this is 250 / 500 = 0.5.
double ScrollRect::NormalizedPosition(int axis)
{
    UpdateBounds();
    const double contentSize = Extent(_contentBounds, axis);
    const double viewSize = Extent(_viewBounds, axis);
    // Nothing is hidden, so the division below would be by zero or nearly so. The result is then
    // one of the two ends, depending on whether the content starts below the view's lower edge.
    if (contentSize <= viewSize + 1e-6) {
        return Min(_viewBounds, axis) > Min(_contentBounds, axis) ? 1 : 0;
    }
    return (Min(_viewBounds, axis) - Min(_contentBounds, axis)) / (contentSize - viewSize);
}

// Inverse of NormalizedPosition for one axis. With a view from 0 to 500 and content 1000 long,
// value 1 puts the content's lower edge at -500, which lines up the upper edges. The value is not
// clamped, and the axis is moved even if dragging along it is switched off.
void ScrollRect::SetNormalizedPosition(double value, int axis)
{
    ScreenObject *c = _content.Get();
    if (!c) {
        return;
    }
    // The content's size must be current before it is positioned.
    LayoutRebuilder::ForceRebuildLayoutImmediate(c);
    UpdateBounds();
    const double hidden = Extent(_contentBounds, axis) - Extent(_viewBounds, axis);
    const double contentMin = Min(_viewBounds, axis) - value * hidden;
    QPointF position = c->rect.anchoredPosition;
    const double newPosition = Get(position, axis) + contentMin - Min(_contentBounds, axis);
    if (std::abs(Get(position, axis) - newPosition) > 0.01) {
        At(position, axis) = newPosition;
        c->rect.anchoredPosition = position;
        c->MarkDirty();
        // Leftover inertia would carry the content away from the position just set.
        At(_velocity, axis) = 0;
        UpdateBounds();
    }
}

QPointF ScrollRect::normalizedPosition()
{
    return QPointF(NormalizedPosition(0), NormalizedPosition(1));
}

void ScrollRect::SetNormalizedPosition(QPointF position)
{
    SetNormalizedPosition(position.x(), 0);
    SetNormalizedPosition(position.y(), 1);
}

double ScrollRect::horizontalNormalizedPosition()
{
    return NormalizedPosition(0);
}

void ScrollRect::SetHorizontalNormalizedPosition(double value)
{
    SetNormalizedPosition(value, 0);
}

double ScrollRect::verticalNormalizedPosition()
{
    return NormalizedPosition(1);
}

void ScrollRect::SetVerticalNormalizedPosition(double value)
{
    SetNormalizedPosition(value, 1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData &eventData)
{
    Q_UNUSED(eventData);
    // Stops coasting from an earlier drag before a new one can begin.
    _velocity = QPointF(0, 0);
}

void ScrollRect::OnBeginDrag(PointerEventData &eventData)
{
    if (!IsActiveAndEnabled() || !_content) {
        return;
    }
    UpdateBounds();
    QPointF local;
    // On failure _dragging stays false, so OnDrag and OnEndDrag ignore the rest of this gesture.
    if (!RectUtility::ScreenPointToLocalPointInRectangle(viewport(), eventData.position, &local)) {
        return;
    }
    // OnDrag works from these two starting points instead of adding up small moves, so the
    // resistance and edge corrections of one event do not build up in the next.
    _pointerStartLocal = local;
    _contentStartPosition = _content->rect.anchoredPosition;
    _dragging = true;
    onBeginDrag.Invoke(eventData);
}

void ScrollRect::OnDrag(PointerEventData &eventData)
{
    if (!_dragging || !IsActiveAndEnabled() || !_content) {
        return;
    }
    QPointF local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(viewport(), eventData.position, &local)) {
        return;
    }
    UpdateBounds();
    QPointF position = _contentStartPosition + (local - _pointerStartLocal);
    // The cached bounds describe the content where it is now, so the delta is taken from the
    // current position, not from the start of the drag.
    const QPointF offset = CalculateOffset(position - _content->rect.anchoredPosition);
    position += offset;
    // Adding the offset has put the content exactly at its edge; elastic movement gives part of
    // the pull back. If the left edge is pulled 100 past a view 1000 wide, offset is -100 and
    // RubberDelta about -52, so the content ends 52 past the edge.
    if (movementType == MovementType::Elastic) {
        if (offset.x() != 0) {
            position.rx() -= RubberDelta(offset.x(), _viewBounds.width());
        }
        if (offset.y() != 0) {
            position.ry() -= RubberDelta(offset.y(), _viewBounds.height());
        }
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData &eventData)
{
    // The active state is not tested here, so a drag can still end after the component was
    // disabled midway. The velocity measured during the drag is left for Update to use.
    if (!_dragging) {
        return;
    }
    _dragging = false;
    onEndDrag.Invoke(eventData);
}

void ScrollRect::OnScroll(PointerEventData &eventData)
{
    if (!IsActiveAndEnabled() || !_content) {
        return;
    }
    UpdateBounds();
    // Wheel up (positive y) shows what is above: the content moves down. On a horizontal-only
    // view the vertical wheel moves along it: down shows what is to the right.
    const QPointF wheel = eventData.scrollDelta;
    QPointF delta(wheel.x(), -wheel.y());
    if (vertical && !horizontal) {
        // A mostly sideways wheel also scrolls a vertical-only view: a wheel of (3, 1) gives a
        // delta of (0, 3).
        if (std::abs(wheel.x()) > std::abs(wheel.y())) {
            delta.setY(wheel.x());
        }
        delta.setX(0);
    }
    if (horizontal && !vertical) {
        if (std::abs(wheel.y()) > std::abs(wheel.x())) {
            delta.setX(wheel.y());
        }
        delta.setY(0);
    }
    QPointF position = _content->rect.anchoredPosition + delta * scrollSensitivity;
    // Clamped movement is corrected at once. Elastic movement may pass the edge here, and Update
    // then brings it back.
    if (movementType == MovementType::Clamped) {
        position += CalculateOffset(position - _content->rect.anchoredPosition);
    }
    SetContentAnchoredPosition(position);
    UpdateBounds();
    onScrolled.Invoke(eventData);
}

void ScrollRect::Update()
{
    ScreenObject *c = _content.Get();
    if (!c) {
        return;
    }
    UpdateBounds();
    const double dt = Engine::Current().unscaledDeltaTime();
    // A zero delta asks how far the content is out of bounds where it stands.
    const QPointF offset = CalculateOffset(QPointF(0, 0));
    if (!_dragging && dt > 0 && (offset != QPointF(0, 0) || _velocity != QPointF(0, 0))) {
        QPointF position = c->rect.anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            // Outside its bounds an axis is driven by the spring towards the nearest valid
            // position, taking over whatever velocity it had. The axes are handled separately, so
            // one can spring back while the other coasts.
            if (movementType == MovementType::Elastic && Get(offset, axis) != 0) {
                double speed = Get(_velocity, axis);
                At(position, axis)
                    = SmoothDamp(Get(c->rect.anchoredPosition, axis),
                                 Get(c->rect.anchoredPosition, axis) + Get(offset, axis),
                                 speed,
                                 elasticity,
                                 dt);
                if (std::abs(speed) < 1) {
                    speed = 0;
                }
                At(_velocity, axis) = speed;
            } else if (inertia) {
                // Raising the rate to the power dt makes the slowdown independent of the frame
                // rate: with 0.135, a speed of 1000 falls to 135 after one second however many
                // frames that took.
                At(_velocity, axis) *= std::pow(decelerationRate, dt);
                // Exponential decay does not reach zero by itself in practice, so speeds under one
                // unit per second are cut off.
                if (std::abs(Get(_velocity, axis)) < 1) {
                    At(_velocity, axis) = 0;
                }
                At(position, axis) += Get(_velocity, axis) * dt;
            } else {
                At(_velocity, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            position += CalculateOffset(position - c->rect.anchoredPosition);
        }
        SetContentAnchoredPosition(position);
    }
    if (_dragging && inertia && dt > 0) {
        // Blends the speed since the recorded position into the running velocity, so one uneven
        // frame does not decide the throw. A dt of 0.02 takes over 20% of the difference, and 0.1
        // or more all of it. This must run before UpdatePrevData overwrites _prevPosition.
        const QPointF newVelocity = (c->rect.anchoredPosition - _prevPosition) / dt;
        _velocity += (newVelocity - _velocity) * std::min(1.0, dt * 10);
    }
    if (!_hasPrev || _viewBounds != _prevViewBounds || _contentBounds != _prevContentBounds
        || c->rect.anchoredPosition != _prevPosition) {
        const bool first = !_hasPrev;
        // The state is stored before listeners run, so if one of them moves the content, the next
        // Update sees a difference and reports it. The first recording is silent.
        UpdatePrevData();
        if (!first) {
            onValueChanged.Invoke(normalizedPosition());
        }
    }
}

void ScrollRect::UpdatePrevData()
{
    if (ScreenObject *c = _content.Get()) {
        _prevPosition = c->rect.anchoredPosition;
    }
    _prevViewBounds = _viewBounds;
    _prevContentBounds = _contentBounds;
    _hasPrev = true;
}

void ScrollRect::Describe(QJsonObject &out) const
{
    // Reading the normalised position refreshes the cached bounds, which a const method could not
    // do; the content itself is not moved.
    auto *self = const_cast<ScrollRect *>(this);
    const QPointF n = self->normalizedPosition();
    out.insert(QStringLiteral("horizontalNormalizedPosition"), n.x());
    out.insert(QStringLiteral("verticalNormalizedPosition"), n.y());
    out.insert(QStringLiteral("dragging"), _dragging);
    if (ScreenObject *c = _content.Get()) {
        out.insert(QStringLiteral("content"), c->Path());
        out.insert(QStringLiteral("contentX"), c->rect.anchoredPosition.x());
        out.insert(QStringLiteral("contentY"), c->rect.anchoredPosition.y());
    }
}

} // namespace Platform
