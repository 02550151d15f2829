#pragma once

#include "platform/engine/Component.h"

#include <cstdint>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace Platform {

// Something drawn on a canvas: a colour, a fade multiplier (cross-fades) and whether it catches
// hits. A graphic with raycastTarget off lets taps pass to what lies below.
class Graphic : public Component
{
public:
    [[nodiscard]] QColor color() const { return _color; }
    void SetColor(const QColor &color);
    bool raycastTarget = true;

    // Fades the drawn alpha (not `color`) to `alpha` over `duration` seconds of frame time
    // (unscaled with ignoreTimeScale); a duration of 0 or less applies it at once.
    void CrossFadeAlpha(double alpha, double duration, bool ignoreTimeScale);
    // Fades the tint multiplied into `color` (alpha too when useAlpha).
    void CrossFadeColor(const QColor &target, double duration, bool ignoreTimeScale, bool useAlpha);
    // The fade multiplier now: colour and alpha.
    [[nodiscard]] QColor rendererColor() const { return _renderer; }
    // `color` times the fade multiplier.
    [[nodiscard]] QColor EffectiveColor() const;

    // Paints into a box of `size` canvas units whose top-left corner is the painter's origin,
    // y pointing down; `alpha` is the group alpha, to be multiplied into what is drawn.
    virtual void Paint(QPainter &painter, QSizeF size, double alpha) = 0;
    // The area painting may touch, in the same frame as Paint (top-left origin, y down); by
    // default the box itself. The renderer skips graphics whose area is not visible.
    [[nodiscard]] virtual QRectF PaintBounds(QSizeF size) const
    {
        return QRectF(QPointF(0, 0), size);
    }
    // Whether a hit at `local` (own local space, y up, pivot at 0) lands on the graphic.
    [[nodiscard]] virtual bool Raycast(QPointF local) const
    {
        Q_UNUSED(local);
        return true;
    }
    // Changes whenever the drawing would change; the presenter compares it to skip repaints.
    [[nodiscard]] std::uint64_t Revision() const { return _revision; }
    // Unique for the process's life, unlike an address: tells a new graphic from a freed one.
    [[nodiscard]] std::uint64_t Serial() const { return _serial; }

protected:
    void Update() override;
    // Call after any change that alters what is drawn.
    void SetVisualDirty();
    void DescribeGraphic(QJsonObject &out) const;

private:
    QColor _color{255, 255, 255, 255};
    QColor _renderer{255, 255, 255, 255};
    QColor _fadeFrom;
    QColor _fadeTo;
    double _fadeDuration = 0;
    double _fadeElapsed = 0;
    bool _fadeUnscaled = false;
    bool _fading = false;
    std::uint64_t _revision = 1;
    std::uint64_t _serial = NextSerial();
    static std::uint64_t NextSerial();
};

} // namespace Platform
