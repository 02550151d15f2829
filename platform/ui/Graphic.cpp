/*
 * Keeps a graphic's own colour apart from a fade multiplier and animates the latter. The CrossFade
 * calls set up a fade that Update advances each frame, and EffectiveColor multiplies the two for
 * drawing. Visible changes go through SetVisualDirty, which raises the revision and requests a
 * redraw.
 */
#include "platform/ui/Graphic.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <QJsonArray>

namespace Platform {
namespace {

QColor Lerp(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

std::uint64_t Graphic::NextSerial()
{
    // Counting starts at 1, so 0 is never a graphic's serial.
    static std::uint64_t next = 0;
    return ++next;
}

void Graphic::SetColor(const QColor &color)
{
    if (color == _color) {
        return;
    }
    _color = color;
    SetVisualDirty();
}

void Graphic::CrossFadeAlpha(double alpha, double duration, bool ignoreTimeScale)
{
    // Starts from the target of a running fade, so a colour change under way still reaches its
    // colour and only the alpha is replaced.
    QColor target = _fading ? _fadeTo : _renderer;
    target.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

void Graphic::CrossFadeColor(const QColor &target,
                             double duration,
                             bool ignoreTimeScale,
                             bool useAlpha)
{
    QColor to = target;
    if (!useAlpha) {
        to.setAlphaF(_renderer.alphaF());
    }
    if (duration <= 0) {
        _fading = false;
        if (_renderer != to) {
            _renderer = to;
            SetVisualDirty();
        }
        return;
    }
    // Starts from the tint shown now, so interrupting a fade causes no jump.
    _fadeFrom = _renderer;
    _fadeTo = to;
    _fadeDuration = duration;
    _fadeElapsed = 0;
    _fadeUnscaled = ignoreTimeScale;
    _fading = true;
}

QColor Graphic::EffectiveColor() const
{
    return QColor::fromRgbF(_color.redF() * _renderer.redF(),
                            _color.greenF() * _renderer.greenF(),
                            _color.blueF() * _renderer.blueF(),
                            _color.alphaF() * _renderer.alphaF());
}

void Graphic::Update()
{
    if (!_fading) {
        return;
    }
    const Engine &engine = Engine::Current();
    _fadeElapsed += _fadeUnscaled ? engine.unscaledDeltaTime() : engine.deltaTime();
    // With a duration of 0.2 s and 0.05 s elapsed, t is 0.25, and a fade from alpha 1 to 0 shows
    // 0.75. The cap stops a long frame from overshooting.
    const double t = std::min(1.0, _fadeElapsed / _fadeDuration);
    _renderer = Lerp(_fadeFrom, _fadeTo, t);
    if (t >= 1) {
        _renderer = _fadeTo;
        _fading = false;
    }
    SetVisualDirty();
}

void Graphic::SetVisualDirty()
{
    ++_revision;
    // Without an object to mark, the engine as a whole is marked instead, if there is one.
    if (gameObject()) {
        gameObject()->MarkDirty();
    } else if (Engine::Exists()) {
        Engine::Current().MarkDirty();
    }
}

void Graphic::DescribeGraphic(QJsonObject &out) const
{
    out.insert(QStringLiteral("color"), _color.name(QColor::HexArgb));
    // The alpha includes the fade, whereas the colour above does not.
    out.insert(QStringLiteral("alpha"), EffectiveColor().alphaF());
    out.insert(QStringLiteral("raycastTarget"), raycastTarget);
}

} // namespace Platform
