/*
 * Holds the screen's size, safe area and density as statics shared by the whole program, and marks
 * the current engine dirty when a new size or a safe area is set.
 */
#include "platform/ui/Screen.h"

#include "platform/engine/Engine.h"

namespace Platform {
namespace {

constexpr QSizeF kDefaultSize(1080, 1920);
QSizeF s_size = kDefaultSize;
QRectF s_safeArea;
double s_dpi = 160;

void ScreenChanged()
{
    // The screen can be set up before an engine exists, so Current() is called only after this
    // check.
    if (Engine::Exists()) {
        Engine::Current().MarkDirty();
    }
}

} // namespace

double Screen::width()
{
    return s_size.width();
}

double Screen::height()
{
    return s_size.height();
}

QSizeF Screen::size()
{
    return s_size;
}

QRectF Screen::safeArea()
{
    // The fallback is built on each read, so it follows later size changes.
    return s_safeArea.isEmpty() ? QRectF(QPointF(0, 0), s_size) : s_safeArea;
}

double Screen::dpi()
{
    return s_dpi;
}

void Screen::SetSize(QSizeF pixels)
{
    // An empty size is ignored, which keeps the stored width and height above zero.
    if (pixels.isEmpty() || pixels == s_size) {
        return;
    }
    s_size = pixels;
    ScreenChanged();
}

void Screen::SetSafeArea(QRectF area)
{
    s_safeArea = area;
    ScreenChanged();
}

void Screen::SetDpi(double dpi)
{
    if (dpi > 0) {
        s_dpi = dpi;
    }
}

void Screen::Reset()
{
    s_size = kDefaultSize;
    s_safeArea = QRectF();
    s_dpi = 160;
    ScreenChanged();
}

} // namespace Platform
