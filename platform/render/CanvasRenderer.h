#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

namespace Platform {

class DrawList;

// Paints the canvases of the current engine with QPainter: each graphic in drawing order, with
// its object's scale, the groups' alpha and the clipping of masks above it.
class CanvasRenderer final
{
public:
    CanvasRenderer() = delete;

    // Paints `list` on a target of `pixels` (the screen's size), over `background`.
    static void Render(QPainter &painter,
                       const DrawList &list,
                       QSize pixels,
                       const QColor &background = QColor(0, 0, 0));
    // Lays out and paints the current frame at `pixels` (default: the screen's size). A size
    // other than the screen's lays the canvases out for it, then restores them.
    [[nodiscard]] static QImage RenderToImage(QSize pixels = QSize());
    // RenderToImage saved as a PNG; false when the file cannot be written.
    [[nodiscard]] static bool SaveScreenshot(const QString &path, QSize pixels = QSize());
};

} // namespace Platform
