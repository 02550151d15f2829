#pragma once

#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/TextAnchor.h"

#include <optional>
#include <vector>

#include <QString>

namespace Platform {

// A text label: rich-text markup (or plain text with richText off) laid out in the object's
// rectangle. `color` is the colour of text without a colour tag. Sizes are canvas units.
class RichTextLabel final : public Graphic, public ILayoutElement
{
public:
    using HorizontalAlignment = RichTextLayout::HorizontalAlignment;
    using VerticalAlignment = RichTextLayout::VerticalAlignment;
    using Overflow = RichTextLayout::Overflow;
    using Margins = RichTextLayout::Margins;

    RichTextLabel();

    // The markup as set.
    [[nodiscard]] const QString &text() const { return _text; }
    void SetText(const QString &text);
    // Shows already parsed text exactly (no markup); text() becomes its plain text.
    void SetParsedText(const RichText &parsed);
    // What is shown, tags removed.
    [[nodiscard]] QString plainText() const;
    // With richText off the text is shown exactly as written; default on.
    [[nodiscard]] bool richText() const { return _richText; }
    void SetRichText(bool on);

    [[nodiscard]] double fontSize() const { return _fontSize; }
    void SetFontSize(double pixels); // default 32
    // Shrinks the shown font from fontSize() down to `minimum` pixels until the text fits the
    // box (its width on one line without wrapping, its height with wrapping); what still does
    // not fit at `minimum` is left to the overflow mode. 0, the default, always shows fontSize().
    void SetAutoSizing(double minimum);
    [[nodiscard]] double autoSizingMinimum() const { return _autoSizeMin; }
    // The size the text is drawn at: fontSize(), or less while auto-sizing.
    [[nodiscard]] double shownFontSize() const;
    [[nodiscard]] bool enableWordWrapping() const { return _wrap; }
    void SetEnableWordWrapping(bool on); // default on
    // Both alignments from one anchor (upper left, middle center …).
    void SetAlignment(TextAnchor anchor);
    void SetHorizontalAlignment(HorizontalAlignment alignment);
    void SetVerticalAlignment(VerticalAlignment alignment);
    [[nodiscard]] HorizontalAlignment horizontalAlignment() const { return _horizontal; }
    [[nodiscard]] VerticalAlignment verticalAlignment() const { return _vertical; }
    void SetOverflowMode(Overflow overflow);
    [[nodiscard]] Overflow overflowMode() const { return _overflow; }
    void SetMargins(const Margins &margins);
    [[nodiscard]] const Margins &margins() const { return _margins; }
    void SetLineSpacing(double pixels);
    void SetParagraphSpacing(double pixels);

    // Preferred sizes at the current rectangle width (ILayoutElement), at fontSize().
    [[nodiscard]] double preferredWidth() const override;
    [[nodiscard]] double preferredHeight() const override;
    // The size the text wants when given `width` (0: unbounded).
    [[nodiscard]] QSizeF GetPreferredValues(double width) const;
    // The laid-out lines at the current width.
    [[nodiscard]] int LineCount() const;
    [[nodiscard]] std::vector<qreal> LineHeights() const;
    // The link identifier under a point, or none.
    [[nodiscard]] std::optional<QString> LinkAtScreenPoint(QPointF screenPoint) const;
    [[nodiscard]] std::optional<QString> LinkAtLocalPoint(QPointF local) const;
    // Centre of the first drawn stretch of a link, in screen space; none when not drawn.
    [[nodiscard]] std::optional<QPointF> LinkCenterOnScreen(const QString &id) const;
    // The link identifiers in the text, in order.
    [[nodiscard]] QStringList LinkIds() const;

    void Paint(QPainter &painter, QSizeF size, double alpha) override;
    // Overflowing text reaches past the box.
    [[nodiscard]] QRectF PaintBounds(QSizeF size) const override;
    void Describe(QJsonObject &out) const override;

    // The layout, synced to the rectangle's current size.
    [[nodiscard]] RichTextLayout &Layout() const;

private:
    void ApplyText();
    void SyncBox() const;
    // Picks the shown size for the box when auto-sizing; the last pick is kept until the text,
    // a text setting or the box changes.
    void FitFontSize(QSizeF box) const;
    void InvalidateFit() { _fitValid = false; }
    // Sets the layout to fontSize() for a measure and back to the shown size after it.
    class BaseSizeScope;
    // Local space (y up, pivot at 0) to the layout's box (y down from the top-left).
    [[nodiscard]] QPointF LocalToBox(QPointF local) const;

    QString _text;
    bool _richText = true;
    double _fontSize = 32;
    bool _wrap = true;
    HorizontalAlignment _horizontal = HorizontalAlignment::Left;
    VerticalAlignment _vertical = VerticalAlignment::Top;
    Margins _margins;
    Overflow _overflow = Overflow::Overflow;
    double _autoSizeMin = 0;
    mutable bool _fitValid = false;
    mutable QSizeF _fitBox;
    mutable int _shownFontSize = 32;
    mutable RichTextLayout _layout;
};

} // namespace Platform
