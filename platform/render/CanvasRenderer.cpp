/*
 * Turns a draw list into pixels with QPainter, both for the widget and for off-screen images.
 * Render walks the items in drawing order, asks PixelBounds whether any of an item can show, then
 * lets the graphic paint itself under a transform chained from paint space to local, canvas and
 * pixel space. The layer cache calls Render with flags so that one list is painted in two
 * complementary passes. RenderToImage builds a list of its own, and may change the global screen
 * size for the duration of the call.
 */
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
    auto *image = ComponentCast<const Image>(first.graphic);
    // Anything that might let the target show through answers false. A needless no costs one extra
    // fill, while a wrong yes would leave old pixels visible.
    if (!image || image->hasPicture() || image->type != Image::Type::Simple || first.clip
        || first.alpha < 1 || image->EffectiveColor().alpha() != 255) {
        return false;
    }
    const QTransform canvasToPixel(first.scaleFactor, 0, 0, -first.scaleFactor, 0, pixels.height());
    const QRectF covered = (first.localToCanvas * canvasToPixel).mapRect(first.localRect);
    return covered.contains(QRectF(QPointF(0, 0), QSizeF(pixels)));
}

} // namespace

namespace {

// Canvas space (y up, units) to the target's pixels (y down).
QTransform CanvasToPixel(const DrawList::Item &item, QSize pixels)
{
    // With a scale of 2 and a target 960 pixels high, canvas point (10, 100) lands on pixel (20,
    // 760): y is 960 - 2 * 100.
    return QTransform(item.scaleFactor, 0, 0, -item.scaleFactor, 0, pixels.height());
}

// Graphics paint from their top-left corner with y down.
QTransform PaintToLocal(const DrawList::Item &item)
{
    const QRectF &r = item.localRect;
    // In y-up local space the rectangle's bottom() is its largest y, so it is the visual top edge:
    // paint point (0, 0) maps to (left, bottom) and larger paint y moves down from there.
    return QTransform(1, 0, 0, -1, r.left(), r.bottom());
}

} // namespace

QRectF CanvasRenderer::PixelBounds(const DrawList::Item &item, QSize pixels)
{
    if (item.alpha <= 0) {
        return QRectF();
    }
    const QTransform canvasToPixel = CanvasToPixel(item, pixels);
    // The paint bounds are in the graphic's own paint space, so they go through the same chain of
    // transforms as the painting in Render. Keep the two in step, or items are skipped or
    // repainted in the wrong place.
    const QRectF reach = item.graphic->PaintBounds(item.localRect.size());
    QRectF visible = (PaintToLocal(item) * item.localToCanvas * canvasToPixel)
                         .mapRect(reach)
                         .intersected(QRectF(QPointF(0, 0), QSizeF(pixels)));
    if (item.clip) {
        visible = visible.intersected(canvasToPixel.mapRect(*item.clip));
    }
    return visible.isEmpty() ? QRectF() : visible;
}

int CanvasRenderer::Render(QPainter &painter,
                            const DrawList &list,
                            QSize pixels,
                            const QColor &background,
                            const QRegion *region,
                            const std::vector<bool> *only,
                            bool value)
{
    painter.save();
    painter.resetTransform();
    const QRect whole(QPoint(0, 0), pixels);
    const QRect area = region ? region->boundingRect().intersected(whole) : whole;
    if (area.isEmpty()) {
        painter.restore();
        return 0;
    }
    if (region) {
        painter.setClipRegion(*region);
    }
    // The clip set above limits this fill to the region, although `area` is just its bounding box.
    // A pass with `only` relies on what the caller has already put in the target.
    if (!only && !CoversTarget(list, pixels)) {
        painter.fillRect(area, background);
    }
    // Rectangles are axis-aligned: edge antialiasing would only cost; text keeps its own.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int painted = 0;
    const std::vector<DrawList::Item> &items = list.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawList::Item &item = items[i];
        // An item beyond the end of the flags is skipped whichever value is asked for.
        if (only && (i >= only->size() || (*only)[i] != value)) {
            continue;
        }
        // What lies outside the target, its mask or the repainted region is not painted at all.
        const QRectF visible = PixelBounds(item, pixels);
        if (visible.isEmpty() || (region && !region->intersects(visible.toAlignedRect()))) {
            continue;
        }
        const QTransform canvasToPixel = CanvasToPixel(item, pixels);
        painter.save();
        painter.resetTransform();
        // The mask is set while the painter is still in pixel space; after the item's transform it
        // would be mapped a second time.
        if (item.clip) {
            painter.setClipRect(canvasToPixel.mapRect(*item.clip), Qt::IntersectClip);
        }
        painter.setTransform(PaintToLocal(item) * item.localToCanvas * canvasToPixel);
        painter.setOpacity(1.0);
        item.graphic->Paint(painter, item.localRect.size(), item.alpha);
        painter.restore();
        ++painted;
    }
    painter.restore();
    return painted;
}

QImage CanvasRenderer::RenderToImage(QSize pixels)
{
    const QSizeF screen = Screen::size();
    if (pixels.isEmpty()) {
        pixels = screen.toSize();
    }
    // A fractional screen size counts as different too: 360.5 by 640 rounds to 361 by 640 and is
    // laid out anew.
    const bool resized = QSizeF(pixels) != screen;
    if (resized) {
        Screen::SetSize(QSizeF(pixels));
    }
    Canvas::ForceUpdateCanvases();
    DrawList list;
    list.Build();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter has to end before the image is returned, hence the inner scope.
        QPainter painter(&image);
        Render(painter, list, pixels);
    }
    // Puts the size back and lays out again, so that later code does not see geometry made for the
    // picture.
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
