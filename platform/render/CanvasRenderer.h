#pragma once

#include "platform/ui/DrawList.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace Platform {

// Paints the canvases of the current engine with QPainter: each graphic in drawing order, with
// its object's scale, the groups' alpha and the clipping of masks above it.
class CanvasRenderer final
{
public:
    CanvasRenderer() = delete;

    // Paints `list` on a target of `pixels` (the screen's size), over `background`. With a
    // `region` (target pixels) only what lies in it is painted, the rest of the target is kept.
    // Returns how many graphics were painted. With `only`, just the items whose flag equals
    // `value` are painted, over what the target holds (it is not cleared first).
    static int Render(QPainter &painter,
                       const DrawList &list,
                       QSize pixels,
                       const QColor &background = QColor(0, 0, 0),
                       const QRegion *region = nullptr,
                       const std::vector<bool> *only = nullptr,
                       bool value = true);
    // The target pixels an item may touch (its paint bounds, cut to the target and its mask);
    // empty when nothing of it shows.
    [[nodiscard]] static QRectF PixelBounds(const DrawList::Item &item, QSize pixels);
    // Lays out and paints the current frame at `pixels` (default: the screen's size). A size
    // other than the screen's lays the canvases out for it, then restores them.
    [[nodiscard]] static QImage RenderToImage(QSize pixels = QSize());
    // RenderToImage saved as a PNG; false when the file cannot be written.
    [[nodiscard]] static bool SaveScreenshot(const QString &path, QSize pixels = QSize());
};

} // namespace Platform
