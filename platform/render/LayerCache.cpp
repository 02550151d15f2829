#include "platform/render/LayerCache.h"

#include "platform/render/CanvasRenderer.h"

#include <QPainter>

namespace Platform {
namespace {

// Beyond this many rectangles, what is drawn outside the image counts as their union: the test
// for each graphic stays cheap, and a union only makes the image hold less.
constexpr std::size_t MAX_OPEN_RECTS = 16;
constexpr std::size_t MAX_REPAIR_RECTS = 16;
// A larger target gets no image: its memory would outweigh what it saves.
constexpr qint64 MAX_IMAGE_PIXELS = qint64(1) << 24;

bool Touches(const std::vector<QRect> &rects, const QRect &r)
{
    for (const QRect &other : rects) {
        if (other.intersects(r)) {
            return true;
        }
    }
    return false;
}

// Adds `r` to disjoint rectangles, uniting it with every one it overlaps.
void AddRect(std::vector<QRect> &rects, QRect r, std::size_t most)
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size();) {
            if (rects[i].intersects(r)) {
                r |= rects[i];
                rects[i] = rects.back();
                rects.pop_back();
                merged = true;
            } else {
                ++i;
            }
        }
    }
    rects.push_back(r);
    if (rects.size() > most) {
        QRect all;
        for (const QRect &each : rects) {
            all |= each;
        }
        rects.assign(1, all);
    }
}

} // namespace

std::vector<QRect> MergeRects(const std::vector<QRect> &rects, std::size_t most)
{
    std::vector<QRect> merged;
    for (const QRect &r : rects) {
        if (!r.isEmpty()) {
            AddRect(merged, r, std::max<std::size_t>(most, 1));
        }
    }
    return merged;
}

void LayerCache::Clear()
{
    _image = QImage();
    _inImage.clear();
    _held.clear();
    _heldCount = 0;
}

void LayerCache::Update(const DrawList &list, const std::vector<Entry> &entries, QSize pixels,
                        const QColor &background, bool mayAdmit)
{
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > MAX_IMAGE_PIXELS) {
        Clear();
        return;
    }
    if (_image.size() != pixels || _background != background) {
        _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _image.fill(background);
        _background = background;
        _inImage.clear();
    }
    const bool admit = ++_framesSinceAdmit >= ADMIT_EVERY_FRAMES && mayAdmit;
    if (admit) {
        _framesSinceAdmit = 0;
    }
    ++_mark;
    _held.assign(entries.size(), false);
    _heldCount = 0;
    std::vector<QRect> open; // where graphics the image does not hold are drawn so far
    const qint64 admitLimit = qint64(pixels.width()) * pixels.height() / 4;
    qint64 admitted = 0;
    std::vector<QRect> repair;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        if (e.pixels.isEmpty()) {
            continue; // draws nothing: neither held nor in the way
        }
        const auto it = _inImage.find(e.serial);
        const bool shown = it != _inImage.end() && it->second.state == e.state
                           && it->second.pixels == e.pixels;
        // What joins the image is repainted into it: a quarter of the target at most per frame
        // (the first to join always may), so a screen that settles costs a few light frames,
        // not one heavy one.
        const qint64 area = qint64(e.pixels.width()) * e.pixels.height();
        const bool joins = admit && (admitted == 0 || admitted + area <= admitLimit);
        if (e.steady >= STEADY_FRAMES && (shown || joins) && !Touches(open, e.pixels)) {
            if (!shown) {
                admitted += area;
            }
            _held[i] = true;
            ++_heldCount;
            if (shown) {
                it->second.mark = _mark;
            } else {
                if (it != _inImage.end()) {
                    repair.push_back(it->second.pixels);
                }
                repair.push_back(e.pixels);
                _inImage[e.serial] = Held{e.state, e.pixels, _mark};
            }
        } else {
            AddRect(open, e.pixels, MAX_OPEN_RECTS);
        }
    }
    for (auto it = _inImage.begin(); it != _inImage.end();) {
        if (it->second.mark != _mark) {
            repair.push_back(it->second.pixels);
            it = _inImage.erase(it);
        } else {
            ++it;
        }
    }
    if (entries.size() != list.items().size()) {
        Clear(); // not the list the entries describe: the image could not be repaired
        return;
    }
    if (repair.empty()) {
        return;
    }
    QRegion region;
    for (const QRect &r : MergeRects(repair, MAX_REPAIR_RECTS)) {
        region += r.intersected(_image.rect());
    }
    ++_repairs;
    QPainter painter(&_image);
    painter.setClipRegion(region);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(region.boundingRect(), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    CanvasRenderer::Render(painter, list, pixels, background, &region, &_held, true);
}

int LayerCache::Paint(QPainter &painter, const DrawList &list, QSize pixels,
                      const QRegion &region) const
{
    painter.save();
    painter.setClipRegion(region, Qt::IntersectClip);
    // The image is opaque: copied, not blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : region) {
        painter.drawImage(r.topLeft(), _image, r);
    }
    painter.restore();
    return CanvasRenderer::Render(painter, list, pixels, _background, &region, &_held, false);
}

} // namespace Platform
