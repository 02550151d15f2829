#pragma once

#include "platform/richtext/RichText.h"

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace Platform {

// Lays out and paints a RichText in a box, with Qt's text layout and per-run formats.
// Geometry is in pixels with the origin at the box's top-left corner and y pointing down.
// Results are cached; a setter that changes nothing keeps the cache.
class RichTextLayout final
{
public:
    enum class WordWrap
    {
        Off,
        On
    };
    enum class HorizontalAlignment
    {
        Left,
        Center,
        Right,
        Justified
    };
    enum class VerticalAlignment
    {
        Top,
        Middle,
        Bottom
    };
    enum class Overflow
    {
        Overflow, // every line is drawn, also outside the box
        Truncate, // lines that do not fit whole in the box height are not drawn
        Ellipsis  // as Truncate, and a cut line ends with "…"
    };
    struct Margins
    {
        qreal left = 0;
        qreal top = 0;
        qreal right = 0;
        qreal bottom = 0;
        bool operator==(const Margins &) const = default;
    };

    RichTextLayout();
    ~RichTextLayout();
    RichTextLayout(const RichTextLayout &) = delete;
    RichTextLayout &operator=(const RichTextLayout &) = delete;

    // The font with the CJK family first and fallbacks, at `pixelSize`.
    [[nodiscard]] static QFont DefaultFont(int pixelSize);

    void SetText(RichText text);
    // Parses the markup with RichTextParser.
    void SetMarkup(const QString &markup);
    [[nodiscard]] const RichText &Text() const { return _text; }
    // The characters shown, tags removed; paragraphs separated by line feeds.
    [[nodiscard]] const QString &PlainText() const { return _text.text; }
    // Default: DefaultFont(32).
    void SetFont(const QFont &font);
    [[nodiscard]] const QFont &Font() const { return _font; }
    // Pixel size of the label's font; default 32.
    void SetFontSize(int pixelSize);
    // Colour of characters without a colour run; default opaque black.
    void SetColor(const QColor &color);
    // Box width, margins included; 0 or less (the default) is unbounded: lines never wrap.
    void SetWidth(qreal width);
    [[nodiscard]] qreal Width() const { return _width; }
    // Box height for vertical alignment and overflow; 0 or less (the default) is unbounded.
    void SetHeight(qreal height);
    // Default: On.
    void SetWordWrap(WordWrap wrap);
    // Default: all 0.
    void SetMargins(const Margins &margins);
    // Pixels added between any two lines; default 0.
    void SetLineSpacing(qreal pixels);
    // Pixels added, on top of the line spacing, after a line that ends at a line feed; default 0.
    void SetParagraphSpacing(qreal pixels);
    // Default: Left. Justified stretches every line but the last of each paragraph.
    void SetHorizontalAlignment(HorizontalAlignment alignment);
    // Within the box height, between the margins; default Top.
    void SetVerticalAlignment(VerticalAlignment alignment);
    // Default: Overflow.
    void SetOverflow(Overflow overflow);

    // Width of the widest paragraph on one line, plus the left and right margins.
    [[nodiscard]] qreal PreferredWidth();
    // Height of all lines at the current width: top and bottom margins, the line heights, and
    // the spacing between lines. An empty text is its margins.
    [[nodiscard]] qreal PreferredHeight();
    // Sets the width, then as above.
    [[nodiscard]] qreal PreferredHeight(qreal width);
    // PreferredWidth() and PreferredHeight() together.
    [[nodiscard]] QSizeF PreferredSize();
    // Every laid-out line, drawn or not.
    [[nodiscard]] int LineCount();
    // Heights of the lines in order; they sum to PreferredHeight() minus the top and bottom
    // margins and the spacing between lines.
    [[nodiscard]] std::vector<qreal> LineHeights();
    // The text of line `index` as placed in the box; empty for an index out of range.
    [[nodiscard]] QRectF LineRect(int index);
    // The link identifier of the drawn character under `point`, or none.
    [[nodiscard]] std::optional<QString> LinkAt(QPointF point);
    // The drawn stretches of a link, one rectangle per line it covers.
    [[nodiscard]] QList<QRectF> LinkRects(const QString &id);
    // Paints highlights, then the text, with the box's top-left at `origin`; `alpha` in [0,1]
    // multiplies the painter's opacity.
    void Paint(QPainter &painter, QPointF origin, qreal alpha = 1.0);

private:
    struct Paragraph;
    struct Line;

    void InvalidateShaping();
    void InvalidateLines();
    void EnsureShaped();
    void EnsureNaturalWidths();
    void EnsureLines();
    void EnsurePlacement();
    [[nodiscard]] qreal AvailableWidth() const;
    [[nodiscard]] int LineIndexAt(qreal y) const;
    [[nodiscard]] const RichText::Run *RunAt(int position) const;
    void PaintLine(QPainter &painter, QPointF origin, int index);

    RichText _text;
    std::optional<QString> _markup; // what _text was parsed from, to skip parsing it again
    QFont _font;
    QColor _color{0, 0, 0};
    qreal _width = 0;
    qreal _height = 0;
    WordWrap _wrap = WordWrap::On;
    Margins _margins;
    qreal _lineSpacing = 0;
    qreal _paragraphSpacing = 0;
    HorizontalAlignment _horizontal = HorizontalAlignment::Left;
    VerticalAlignment _vertical = VerticalAlignment::Top;
    Overflow _overflow = Overflow::Overflow;

    std::vector<std::unique_ptr<Paragraph>> _paragraphs;
    std::vector<Line> _lines;
    qreal _maxNaturalWidth = 0;
    bool _shaped = false;
    bool _naturalWidthsKnown = false;
    bool _linesValid = false;
    bool _placementValid = false;
    qreal _contentHeight = 0; // from the first line's top to the last line's bottom
    qreal _offsetY = 0;       // added to every line for the vertical alignment
    int _visibleLines = 0;
};

} // namespace Platform
