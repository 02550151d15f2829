/*
 * Paints layered landscapes into an image and encodes images as PNG. A chapter number picks a
 * palette blended from four times of day, and DrawLandscape paints back to front with it: sky,
 * stars at night, sun or moon, ridges with mist, sometimes a lake, then pines and perhaps a
 * pavilion. One generator seeded from the picture's number supplies the random values, so adding,
 * removing or moving a draw from it changes the shapes that come after.
 */
#include "PictureMaker.h"

#include <cmath>

#include <QBuffer>
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace MudWorld {

namespace {

struct Palette
{
    QColor skyTop;
    QColor skyBottom;
    QColor light; // sun or moon
    QColor far;   // farthest ridge; nearer ridges darken towards `near`
    QColor near;
    bool night = false;
};

// Blends linearly: `t` 0 gives `a`, 1 gives `b`. Alpha is not carried over, so the result is
// opaque.
QColor Mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The day passes over the twelve chapters: dawn, noon, dusk, night.
Palette ChapterPalette(int chapter)
{
    static const Palette kKeys[] = {
        {QColor(0xf6, 0xd6, 0xb8),
         QColor(0xfb, 0xee, 0xdc),
         QColor(0xff, 0xb0, 0x7a),
         QColor(0xb8, 0xb0, 0xb8),
         QColor(0x3a, 0x3a, 0x48)},
        {QColor(0x9c, 0xc8, 0xe8),
         QColor(0xe8, 0xf2, 0xf4),
         QColor(0xff, 0xfa, 0xe8),
         QColor(0xa8, 0xbc, 0xb8),
         QColor(0x2a, 0x40, 0x3a)},
        {QColor(0xe0, 0x8a, 0x5a),
         QColor(0xf4, 0xd0, 0x9a),
         QColor(0xff, 0x70, 0x40),
         QColor(0xa0, 0x78, 0x70),
         QColor(0x30, 0x22, 0x28)},
        {QColor(0x10, 0x18, 0x30),
         QColor(0x38, 0x48, 0x6a),
         QColor(0xf0, 0xf0, 0xe0),
         QColor(0x4a, 0x56, 0x70),
         QColor(0x0c, 0x10, 0x1a),
         true},
    };
    // Chapters 1 to 12 map to 0 to 3 along the four key palettes. Chapter 5 gives 4 / 11 * 3 =
    // 1.09, so index 1 and t 0.09: noon with a touch of dusk. Chapter 12 gives exactly 3; capping
    // the index at 2 makes that t = 1, the full night palette, and keeps index + 1 inside the
    // array.
    const double position = (chapter - 1) / 11.0 * 3.0;
    const int index = std::min(static_cast<int>(position), 2);
    const double t = position - index;
    const Palette &a = kKeys[index];
    const Palette &b = kKeys[index + 1];
    // `night` cannot be blended, so it flips halfway: chapter 10 has t 0.45 and no stars, chapter
    // 11 has 0.73 and gets them.
    return {Mix(a.skyTop, b.skyTop, t),
            Mix(a.skyBottom, b.skyBottom, t),
            Mix(a.light, b.light, t),
            Mix(a.far, b.far, t),
            Mix(a.near, b.near, t),
            t > 0.5 ? b.night : a.night};
}

// Builds a closed outline: 15 points from left to right, shut along the bottom edge so that
// filling it paints everything below the crest. A point lies at most 1.25 amplitudes above `base`
// and 0.25 below it.
QPainterPath Ridge(QRandomGenerator &random, int width, int height, double base, double amplitude)
{
    QPainterPath path;
    path.moveTo(0, height);
    const int steps = 14;
    double y = base;
    for (int i = 0; i <= steps; ++i) {
        const double x = width * i / static_cast<double>(steps);
        y = base - amplitude * random.bounded(1.0)
            + 0.25 * amplitude * std::sin(i * 0.9 + random.bounded(3.0));
        path.lineTo(x, y);
    }
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

void DrawPine(QPainter &painter, double x, double ground, double size, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(x - size * 0.05, ground - size, size * 0.1, size));
    // Each lower tier is wider and overlaps the one above. For size 100 the tips are 118, 96 and
    // 74 above the ground and the half-widths 22, 34 and 46.
    for (int tier = 0; tier < 3; ++tier) {
        const double top = ground - size * (1.0 - tier * 0.22);
        const double spread = size * (0.22 + tier * 0.12);
        QPainterPath tierPath;
        tierPath.moveTo(x, top - size * 0.18);
        tierPath.lineTo(x - spread, top + size * 0.12);
        tierPath.lineTo(x + spread, top + size * 0.12);
        tierPath.closeSubpath();
        painter.drawPath(tierPath);
    }
}

void DrawPavilion(QPainter &painter, double x, double ground, double size, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(x - size * 0.35, ground - size * 0.5, size * 0.08, size * 0.5));
    painter.drawRect(QRectF(x + size * 0.27, ground - size * 0.5, size * 0.08, size * 0.5));
    // The posts reach up to 0.5 of the size and the eaves hang at 0.45, so no gap shows. The
    // control points lie below the straight line to the peak, which makes the slopes sag inwards.
    QPainterPath roof;
    roof.moveTo(x - size * 0.6, ground - size * 0.45);
    roof.quadTo(x - size * 0.3, ground - size * 0.55, x, ground - size * 0.85);
    roof.quadTo(x + size * 0.3, ground - size * 0.55, x + size * 0.6, ground - size * 0.45);
    roof.closeSubpath();
    painter.drawPath(roof);
}

void DrawLandscape(QPainter &painter, int width, int height, int seed, const Palette &palette)
{
    QRandomGenerator random(static_cast<quint32>(seed) * 2654435761u + 17u);
    painter.setRenderHint(QPainter::Antialiasing);

    // Below 70% of the height the gradient keeps its last colour. This fill must come first and
    // cover the whole image, since a new QImage holds uninitialised pixels.
    QLinearGradient sky(0, 0, 0, height * 0.7);
    sky.setColorAt(0, palette.skyTop);
    sky.setColorAt(1, palette.skyBottom);
    painter.fillRect(0, 0, width, height, sky);

    if (palette.night) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 240, 200));
        for (int i = 0; i < 60; ++i) {
            const double r = 0.6 + random.bounded(1.4);
            painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height * 0.45)),
                                r,
                                r);
        }
    }

    const QPointF lightCentre(width * (0.2 + random.bounded(0.6)), height * 0.18);
    const double lightRadius = std::min(width, height) * 0.07;
    // The halo fades to alpha 0 at 3.5 radii, exactly where its ellipse ends, so no edge shows.
    QRadialGradient glow(lightCentre, lightRadius * 3.5);
    QColor halo = palette.light;
    halo.setAlpha(110);
    glow.setColorAt(0, halo);
    halo.setAlpha(0);
    glow.setColorAt(1, halo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(lightCentre, lightRadius * 3.5, lightRadius * 3.5);
    painter.setBrush(palette.light);
    painter.drawEllipse(lightCentre, lightRadius, lightRadius);

    // Far to near, with bases at 0.42, 0.56, 0.70 and 0.84 of the height and shrinking amplitudes,
    // so a nearer ridge covers the foot of the one behind.
    const int ridges = 4;
    for (int i = 0; i < ridges; ++i) {
        const double t = i / static_cast<double>(ridges - 1);
        const double base = height * (0.42 + 0.14 * i);
        painter.setBrush(Mix(palette.far, palette.near, t));
        painter.drawPath(Ridge(random, width, height, base, height * (0.16 - 0.025 * i)));
        // Mist between the ridges, as in ink-wash paintings.
        QLinearGradient mist(0, base - height * 0.02, 0, base + height * 0.08);
        QColor haze = palette.skyBottom;
        haze.setAlpha(0);
        mist.setColorAt(0, haze);
        haze.setAlpha(150);
        mist.setColorAt(0.5, haze);
        haze.setAlpha(0);
        mist.setColorAt(1, haze);
        painter.fillRect(QRectF(0, base - height * 0.02, width, height * 0.1), mist);
    }

    // Chapters 1, 4, 7 and 10 have the lake; banners, seeded with 100 + index, have it at every
    // third index.
    if (seed % 3 == 1) {
        // A lake across the foreground with the light's reflection.
        const double top = height * 0.8;
        QLinearGradient water(0, top, 0, height);
        water.setColorAt(0, Mix(palette.skyBottom, palette.near, 0.35));
        water.setColorAt(1, Mix(palette.skyTop, palette.near, 0.6));
        painter.fillRect(QRectF(0, top, width, height - top), water);
        painter.setBrush(palette.light);
        for (int i = 0; i < 7; ++i) {
            const double w = lightRadius * (1.6 - i * 0.18);
            painter.drawRect(QRectF(lightCentre.x() - w / 2, top + 10 + i * 14, w, 2.5));
        }
    }

    const QColor ink = palette.near.darker(160);
    // With a lake the pines and pavilion are placed from its far shore, 0.8 being the water's top
    // edge.
    const double ground = height * (seed % 3 == 1 ? 0.8 : 0.93);
    for (int i = 0; i < 3 + seed % 4; ++i) {
        DrawPine(painter,
                 random.bounded(width),
                 ground + random.bounded(height * 0.04),
                 height * (0.08 + random.bounded(0.08)),
                 ink);
    }
    if (seed % 2 == 0) {
        DrawPavilion(painter, width * (0.25 + random.bounded(0.5)), ground, height * 0.09, ink);
    }
}

} // namespace

QImage PictureMaker::StoryScene(int chapter)
{
    chapter = std::clamp(chapter, 1, 12);
    QImage image(STORY_WIDTH, STORY_HEIGHT, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawLandscape(painter, STORY_WIDTH, STORY_HEIGHT, chapter, ChapterPalette(chapter));
    return image;
}

QImage PictureMaker::Banner(int index)
{
    QImage image(BANNER_WIDTH, BANNER_HEIGHT, QImage::Format_RGB32);
    QPainter painter(&image);
    // Stepping by 5, which shares no factor with 12, visits all twelve palettes before repeating:
    // banners 1, 2, 3 and 4 use chapters 6, 11, 4 and 9.
    const int chapter = 1 + (std::max(index, 1) * 5) % 12;
    DrawLandscape(painter, BANNER_WIDTH, BANNER_HEIGHT, 100 + index, ChapterPalette(chapter));
    // A red seal in the corner, the mark of a notice.
    painter.setPen(QPen(QColor(0xb0, 0x20, 0x20), 4));
    painter.setBrush(QColor(0xc8, 0x30, 0x28, 220));
    painter.drawRoundedRect(QRectF(BANNER_WIDTH - 110, 30, 70, 70), 8, 8);
    painter.setPen(QPen(QColor(0xf8, 0xe8, 0xd8), 5));
    painter.drawLine(QPointF(BANNER_WIDTH - 95, 50), QPointF(BANNER_WIDTH - 55, 50));
    painter.drawLine(QPointF(BANNER_WIDTH - 75, 45), QPointF(BANNER_WIDTH - 75, 85));
    painter.drawLine(QPointF(BANNER_WIDTH - 95, 80), QPointF(BANNER_WIDTH - 55, 80));
    return image;
}

QByteArray PictureMaker::ToPng(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes into `bytes` itself, so nothing needs copying out afterwards.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace MudWorld
