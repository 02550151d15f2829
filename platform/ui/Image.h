#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// A filled rectangle in `color`, or a picture tinted by `color`. Its preferred layout size is
// the picture's size in pixels (none without a picture).
class Image final : public Graphic, public ILayoutElement
{
public:
    enum class Type
    {
        Simple, // the picture stretched over the rectangle
        Filled  // only `fillAmount` of the rectangle, from the fill origin
    };
    enum class FillMethod
    {
        Horizontal, // from the left edge
        Vertical    // from the bottom edge
    };

    void SetPicture(const QImage &picture);
    // Reads a picture file; false (and the picture kept) when it cannot be read or decoded.
    [[nodiscard]] bool LoadFromFile(const QString &path);
    // Decodes picture bytes (PNG, JPEG …); false and the picture kept when they do not decode.
    [[nodiscard]] bool LoadFromData(const QByteArray &data);
    void ClearPicture();
    [[nodiscard]] bool hasPicture() const { return !_picture.isNull(); }
    [[nodiscard]] const QImage &picture() const { return _picture; }

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    [[nodiscard]] double fillAmount() const { return _fillAmount; }
    // Clamped to [0,1].
    void SetFillAmount(double amount);
    // Keeps the picture's aspect ratio, centred in the rectangle.
    bool preserveAspect = false;
    // Sizes the rectangle to the picture.
    void SetNativeSize();

    void Paint(QPainter &painter, QSizeF size, double alpha) override;
    [[nodiscard]] double preferredWidth() const override;
    [[nodiscard]] double preferredHeight() const override;

    void Describe(QJsonObject &out) const override;

private:
    const QImage &Tinted();
    // The tinted picture's `source` part scaled to `pixels`, kept while they stay the same.
    const QImage &Scaled(const QRectF &source, QSize pixels);

    QImage _picture;
    bool _opaque = false; // every pixel of the picture is opaque
    QImage _tinted;
    QColor _tintedFor;
    QImage _scaled;
    QRectF _scaledSource;
    QColor _scaledTint;
    double _fillAmount = 1;
};

} // namespace Platform
