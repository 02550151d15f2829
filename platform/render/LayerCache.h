#pragma once

#include "platform/ui/DrawList.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

class QPainter;

namespace Platform {

// The graphics that have not changed for a while, painted once into an image, so that a frame
// repaints a region by copying that image and painting only what changes on top of it (a log
// scrolling over translucent panels and a picture costs the text alone, not every layer under
// it). A graphic is held only if it is steady and nothing drawn before it that the image does
// not hold overlaps it: for every pixel the held graphics are then the first ones drawn there,
// and the image followed by the rest in drawing order is the whole frame.
class LayerCache final
{
public:
    struct Entry
    {
        std::uint64_t serial = 0;
        std::uint64_t state = 0;
        QRect pixels;   // where it may draw; empty when nothing of it shows
        int steady = 0; // frames it has been presented unchanged
    };

    // Frames a graphic stays unchanged before the image takes it: a graphic that changes now
    // and then would cost a repaint of the image each time.
    static constexpr int STEADY_FRAMES = 20;
    // Frames between two admissions of new graphics: what settles at different times is taken
    // in one repair.
    static constexpr int ADMIT_EVERY_FRAMES = 8;

    // Decides what the image holds for the list just built (`entries` in drawing order, one per
    // item) and repaints the image where that changed. `pixels` is the target's size. Without
    // `mayAdmit` nothing joins the image this time: a frame that repaints nothing has no use for
    // it, and an idle screen is not woken to fill it.
    void Update(const DrawList &list, const std::vector<Entry> &entries, QSize pixels,
                const QColor &background, bool mayAdmit = true);
    // Paints `region` of the frame: the image, then the graphics it does not hold. Only valid
    // for the list given to the last Update. Returns how many graphics were painted.
    int Paint(QPainter &painter, const DrawList &list, QSize pixels, const QRegion &region) const;
    // Forgets the image (the next Update starts over).
    void Clear();

    [[nodiscard]] bool ready() const { return !_image.isNull(); }
    [[nodiscard]] int heldCount() const { return _heldCount; }
    // Updates so far that repainted part of the image.
    [[nodiscard]] std::uint64_t repairs() const { return _repairs; }

private:
    struct Held
    {
        std::uint64_t state = 0;
        QRect pixels;
        std::uint64_t mark = 0;
    };

    QImage _image;
    QColor _background;
    std::vector<bool> _held;                         // per item of the last Update
    std::unordered_map<std::uint64_t, Held> _inImage; // serial to what the image shows of it
    std::uint64_t _mark = 0;
    int _heldCount = 0;
    int _framesSinceAdmit = 0;
    std::uint64_t _repairs = 0;
};

// Few rectangles covering `rects`: overlapping ones are united, and when more than `most`
// remain, all of them are. Linear in the rectangles for a bounded `most`.
[[nodiscard]] std::vector<QRect> MergeRects(const std::vector<QRect> &rects, std::size_t most);

} // namespace Platform
