/*
 * Draws a plain coloured rectangle or a tinted picture, and reports the picture's pixel size to
 * the layout. Painting goes through up to two cached stages: Tinted multiplies the colour into the
 * picture, and Scaled brings the needed part to device pixels. Each stage remembers what it was
 * made from and is redone when that changes. Setting or clearing the picture empties both. The
 * colour's alpha stays out of the caches and is applied as painter opacity, so fading needs no new
 * pixels.
 */
#include "platform/ui/Image.h"

#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"

#include <algorithm>

#include <QPaintDevice>
#include <QPainter>

namespace Platform {

void Image::SetPicture(const QImage &picture)
{
    // The scan below reads each line as 32-bit QRgb values and depends on this format.
    _picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    _opaque = !_picture.isNull();
    // Stops at the first pixel that is not fully opaque; a null picture counts as not opaque and
    // skips the scan.
    for (int y = 0; _opaque && y < _picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(_picture.constScanLine(y));
        for (int x = 0; x < _picture.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                _opaque = false;
                break;
            }
        }
    }
    // The picture is not part of the cache keys, so a new one with the same size and tint would
    // otherwise be drawn with the old pixels.
    _tinted = QImage();
    _scaled = QImage();
    SetVisualDirty();
}

bool Image::LoadFromFile(const QString &path)
{
    QImage loaded;
    if (!loaded.load(path)) {
        Log::Warning(QStringLiteral("Image: cannot read picture ") + path, gameObject());
        return false;
    }
    SetPicture(loaded);
    return true;
}

bool Image::LoadFromData(const QByteArray &data)
{
    QImage loaded;
    if (!loaded.loadFromData(data)) {
        Log::Warning(
            QStringLiteral("Image: picture data does not decode (%1 bytes)").arg(data.size()),
            gameObject());
        return false;
    }
    SetPicture(loaded);
    return true;
}

void Image::ClearPicture()
{
    _picture = QImage();
    _opaque = false;
    _tinted = QImage();
    _scaled = QImage();
    SetVisualDirty();
}

void Image::SetFillAmount(double amount)
{
    // Clamping before the comparison means that setting 1.5 on a full image causes no repaint.
    amount = std::clamp(amount, 0.0, 1.0);
    if (amount != _fillAmount) {
        _fillAmount = amount;
        SetVisualDirty();
    }
}

void Image::SetNativeSize()
{
    if (hasPicture()) {
        gameObject()->rect.sizeDelta = QSizeF(_picture.width(), _picture.height());
        gameObject()->rect.anchorMax = gameObject()->rect.anchorMin;
        gameObject()->MarkDirty();
    }
}

const QImage &Image::Tinted()
{
    QColor tint = EffectiveColor();
    tint.setAlpha(255); // alpha goes through the painter's opacity
    if (tint == QColor(255, 255, 255)) {
        return _picture;
    }
    // The returned reference points at a member, so it holds only until the picture or tint
    // changes.
    if (_tinted.isNull() || _tintedFor != tint) {
        _tinted = _picture;
        // QImage shares its data until written to; opening a painter on the copy detaches it, so
        // _picture keeps its untinted pixels.
        QPainter p(&_tinted);
        // Multiplying darkens each channel: 200 under a tint of 128 becomes about 100. It also
        // makes transparent areas opaque, so the second step cuts the result back to the picture's
        // own alpha.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(_tinted.rect(), tint);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, _picture);
        _tintedFor = tint;
    }
    return _tinted;
}

void Image::Paint(QPainter &painter, QSizeF size, double alpha)
{
    const QColor effective = EffectiveColor();
    const double opacity = alpha * effective.alphaF();
    if (opacity <= 0 || size.isEmpty()) {
        return;
    }
    QRectF target(QPointF(0, 0), size);
    QRectF source = hasPicture() ? QRectF(_picture.rect()) : QRectF();
    if (hasPicture() && preserveAspect) {
        // A square picture in a 200 by 100 rectangle becomes 100 by 100 and starts at x = 50. The
        // fill below then applies to this fitted area.
        const QSizeF fitted = source.size().scaled(size, Qt::KeepAspectRatio);
        target = QRectF(
            QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
            fitted);
    }
    // Target and source are cut by the same fraction, so the picture is uncovered rather than
    // squeezed: at 0.25, a target 200 wide and a source 80 wide become 50 and 20.
    if (type == Type::Filled) {
        if (fillMethod == FillMethod::Horizontal) {
            target.setWidth(target.width() * _fillAmount);
            source.setWidth(source.width() * _fillAmount);
        } else {
            const double keep = target.height() * _fillAmount;
            // With y pointing down, lowering the top edge keeps the bottom part, so the image
            // fills upwards.
            target.setTop(target.bottom() - keep);
            source.setTop(source.bottom() - source.height() * _fillAmount);
        }
        if (target.isEmpty()) {
            return;
        }
    }
    painter.setOpacity(painter.opacity() * opacity);
    if (!hasPicture()) {
        // The alpha is already in the painter's opacity and would count twice if left in the
        // colour.
        QColor solid = effective;
        solid.setAlpha(255);
        painter.fillRect(target, solid);
        return;
    }
    // Untransformed but for scale and shift (every canvas graphic): the picture is scaled to its
    // device pixels once and then copied, which costs a fraction of scaling it on each paint.
    const QTransform device = painter.deviceTransform();
    // Mirrored or rotated painters fail this test and take the direct drawing at the end.
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0) {
        const QRect pixels = device.mapRect(target).toAlignedRect();
        // Limits the cached image to 8,388,608 pixels, 32 MiB at four bytes each. The product is
        // formed in 64 bits so that it cannot overflow.
        if (!pixels.isEmpty() && qint64(pixels.width()) * pixels.height() <= (qint64(1) << 23)) {
            const QImage &scaled = Scaled(source, pixels.size());
            painter.save();
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            // Replaces the transform so that one image pixel meets one device pixel: at a device
            // ratio of 2, pixel 300 is drawn at logical 150, which is device pixel 300 again.
            painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
            painter.drawImage(pixels.topLeft(), scaled);
            painter.restore();
            return;
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, Tinted(), source);
}

const QImage &Image::Scaled(const QRectF &source, QSize pixels)
{
    QColor tint = EffectiveColor();
    tint.setAlpha(255);
    // Holds one result only. A changing fill amount alters source and size, so each step of a
    // moving bar scales anew.
    if (_scaled.isNull() || _scaled.size() != pixels || _scaledSource != source
        || _scaledTint != tint) {
        const QImage &tinted = Tinted();
        // Widens the part to whole pixels, as QImage::copy takes an integer rectangle.
        const QRect part = source.toAlignedRect();
        const QImage cut = part == tinted.rect() ? tinted : tinted.copy(part);
        _scaled = cut.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (_opaque) {
            // Opaque pixels copy without blending.
            _scaled = _scaled.convertToFormat(QImage::Format_RGB32);
        }
        _scaledSource = source;
        _scaledTint = tint;
    }
    return _scaled;
}

double Image::preferredWidth() const
{
    // Without a picture this is 0, which counts as an opinion in the layout, unlike the negative
    // default of ILayoutElement.
    return hasPicture() ? _picture.width() : 0;
}

double Image::preferredHeight() const
{
    return hasPicture() ? _picture.height() : 0;
}

void Image::Describe(QJsonObject &out) const
{
    DescribeGraphic(out);
    out.insert(QStringLiteral("hasPicture"), hasPicture());
    if (hasPicture()) {
        out.insert(QStringLiteral("pictureWidth"), _picture.width());
        out.insert(QStringLiteral("pictureHeight"), _picture.height());
    }
    if (type == Type::Filled) {
        out.insert(QStringLiteral("fillAmount"), _fillAmount);
    }
}

} // namespace Platform
