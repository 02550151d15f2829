#include "platform/render/CanvasRenderer.h"

#include "platform/engine/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Screen.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace Platform {

void CanvasRenderer::Render(QPainter &painter,
                            const DrawList &list,
                            QSize pixels,
                            const QColor &background)
{
    painter.save();
    painter.resetTransform();
    painter.fillRect(QRect(QPoint(0, 0), pixels), background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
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
