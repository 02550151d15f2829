#include "platform/render/CanvasRenderer.h"

#include "platform/engine/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace Platform {
namespace {

// Whether the first thing drawn is an opaque, untransformed plain fill of the whole target, so
// that clearing the target first would be wasted.
bool CoversTarget(const DrawList &list, QSize pixels)
{
    if (list.items().empty()) {
        return false;
    }
    const DrawList::Item &first = list.items().front();
    auto *image = dynamic_cast<const Image *>(first.graphic);
    if (!image || image->hasPicture() || image->type != Image::Type::Simple || first.clip
        || first.alpha < 1 || image->EffectiveColor().alpha() != 255) {
        return false;
    }
    const QTransform canvasToPixel(first.scaleFactor, 0, 0, -first.scaleFactor, 0, pixels.height());
    const QRectF covered = (first.localToCanvas * canvasToPixel).mapRect(first.localRect);
    return covered.contains(QRectF(QPointF(0, 0), QSizeF(pixels)));
}

} // namespace

void CanvasRenderer::Render(QPainter &painter,
                            const DrawList &list,
                            QSize pixels,
                            const QColor &background)
{
    painter.save();
    painter.resetTransform();
    if (!CoversTarget(list, pixels)) {
        painter.fillRect(QRect(QPoint(0, 0), pixels), background);
    }
    // Rectangles are axis-aligned: edge antialiasing would only cost; text keeps its own.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF target(QPointF(0, 0), QSizeF(pixels));
    for (const DrawList::Item &item : list.items()) {
        // Canvas space (y up, units) to the target's pixels (y down).
        const QTransform canvasToPixel(item.scaleFactor,
                                       0,
                                       0,
                                       -item.scaleFactor,
                                       0,
                                       pixels.height());
        const QRectF &r = item.localRect;
        // Graphics paint from their top-left corner with y down.
        const QTransform paintToLocal(1, 0, 0, -1, r.left(), r.bottom());
        // What lies outside the target or its mask is not painted at all.
        const QRectF reach = item.graphic->PaintBounds(r.size());
        QRectF visible = (paintToLocal * item.localToCanvas * canvasToPixel)
                             .mapRect(reach)
                             .intersected(target);
        if (item.clip) {
            visible = visible.intersected(canvasToPixel.mapRect(*item.clip));
        }
        if (visible.isEmpty() || item.alpha <= 0) {
            continue;
        }
        painter.save();
        painter.resetTransform();
        if (item.clip) {
            painter.setClipRect(canvasToPixel.mapRect(*item.clip));
        }
        painter.setTransform(paintToLocal * item.localToCanvas * canvasToPixel);
        painter.setOpacity(1.0);
        item.graphic->Paint(painter, r.size(), item.alpha);
        painter.restore();
    }
    painter.restore();
}

QImage CanvasRenderer::RenderToImage(QSize pixels)
{
    const QSizeF screen = Screen::size();
    if (pixels.isEmpty()) {
        pixels = screen.toSize();
    }
    const bool resized = QSizeF(pixels) != screen;
    if (resized) {
        Screen::SetSize(QSizeF(pixels));
    }
    Canvas::ForceUpdateCanvases();
    DrawList list;
    list.Build();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        Render(painter, list, pixels);
    }
    if (resized) {
        Screen::SetSize(screen);
        Canvas::ForceUpdateCanvases();
    }
    return image;
}

bool CanvasRenderer::SaveScreenshot(const QString &path, QSize pixels)
{
    const QImage image = RenderToImage(pixels);
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        Log::Error(QStringLiteral("Screenshot: cannot create the folder of ") + path);
        return false;
    }
    if (!image.save(path, "PNG")) {
        Log::Error(QStringLiteral("Screenshot: cannot write ") + path);
        return false;
    }
    return true;
}

} // namespace Platform
