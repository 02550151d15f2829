#pragma once

#include <QRectF>
#include <QSizeF>

namespace Platform {

// The screen the canvases are shown on, in pixels. The presenter sets it from its widget; without
// one it is a 1080 x 1920 portrait phone, so headless code sees the reference layout at scale 1.
class Screen final
{
public:
    Screen() = delete;

    [[nodiscard]] static double width();
    [[nodiscard]] static double height();
    [[nodiscard]] static QSizeF size();
    // The part of the screen not covered by notches and system bars, y up from the bottom-left.
    // Default: the whole screen.
    [[nodiscard]] static QRectF safeArea();
    // Dots per inch; default 160 (a phone's "medium" density).
    [[nodiscard]] static double dpi();

    static void SetSize(QSizeF pixels);
    // An empty rectangle restores the default (the whole screen).
    static void SetSafeArea(QRectF area);
    static void SetDpi(double dpi);
    // Back to the defaults (tests).
    static void Reset();
};

} // namespace Platform
