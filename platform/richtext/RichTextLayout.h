#pragma once

#include "platform/richtext/RichText.h"

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

class QPainter;

namespace Platform {

// Lays out and paints a RichText in a box, with Qt's text layout and per-run formats.
// Geometry is in pixels with the origin at the box's top-left corner and y pointing down.
// Laid-out text is shared through a process-wide cache keyed by text, font, width and line
// settings, so labels that show a text again (a scrolled log, a re-measured entry) do not lay
// it out again; a setter that changes nothing keeps what was computed. Main thread only.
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
    // The shared cache of laid-out texts: how many it keeps and their estimated bytes, which
    // stay under CacheByteBound() whatever the texts' lengths.
    [[nodiscard]] static std::size_t CachedTexts();
    [[nodiscard]] static std::size_t CachedBytes();
    [[nodiscard]] static std::size_t CacheByteBound();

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
    // Pixels every line is shifted to the left, drawing clipped to the box between the left and
    // right margins (a single-line input scrolls long text with it); none, the default, leaves
    // the lines where they fall and unclipped. Clipping needs a box width.
    void SetHorizontalScroll(std::optional<qreal> pixels);
    [[nodiscard]] std::optional<qreal> HorizontalScroll() const { return _scroll; }

    // Width of the widest paragraph on one line, plus the left and right margins.
    [[nodiscard]] qreal PreferredWidth();
    // Height of all lines at the current width: top and bottom margins, the line heights, and
    // the spacing between lines. An empty text is its margins.
    [[nodiscard]] qreal PreferredHeight();
    // As above for a box of `width` (0 or less: unbounded), leaving the box as it is.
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
    // Where a caret before character `index` of PlainText() stands: the top of its line at the
    // character's leading edge. The index is clamped to the text and moved off the second half of
    // a surrogate pair; the end of a paragraph is the end of its last line. An empty text puts the
    // caret where the alignment would start a line.
    [[nodiscard]] QPointF CaretPosition(int index) const;
    // The same caret as a rectangle of no width and its line's height.
    [[nodiscard]] QRectF CaretRect(int index) const;
    // The character boundary nearest to `point` on the drawn line at its height (the first line
    // above the text, the last below it); never inside a surrogate pair.
    [[nodiscard]] int IndexAt(QPointF point) const;
    // The link identifier of the drawn character under `point`, or none.
    [[nodiscard]] std::optional<QString> LinkAt(QPointF point);
    // The drawn stretches of a link, one rectangle per line it covers.
    [[nodiscard]] QList<QRectF> LinkRects(const QString &id);
    // Paints highlights, then the text, with the box's top-left at `origin`; `alpha` in [0,1]
    // multiplies the painter's opacity. Unless the painter rotates or the label is huge, the
    // label is drawn once into a picture that later paints blend (placed on whole device pixels),
    // which keeps still frames, scrolling and fades cheap and the overlaps of glyphs even.
    void Paint(QPainter &painter, QPointF origin, qreal alpha = 1.0);
    // Lines the last paint drew (those outside the painter's clip are skipped).
    [[nodiscard]] int LastPaintedLines() const { return _lastPaintedLines; }

private:
    struct Paragraph;
    struct Line;
    struct Block;
    class BlockCache;
    struct Cut
    {
        int at = 0;      // paragraph-local: characters from here on give way to "…"
        qreal x = 0;     // where the "…" starts, before the shift
        qreal shift = 0; // moves the cut line so that what is drawn keeps the alignment
    };

    void InvalidateBlock();
    void InvalidatePlacement();
    const Block &EnsureBlock() const;
    [[nodiscard]] std::shared_ptr<const Block> BlockFor(qreal width) const;
    void EnsurePlacement() const;
    [[nodiscard]] qreal AvailableWidth() const;
    [[nodiscard]] qreal ScrollX() const { return _scroll.value_or(0); }
    [[nodiscard]] bool Clips() const { return _scroll.has_value() && _width > 0; }
    // Whether a box x falls inside the clip, when there is one.
    [[nodiscard]] bool InsideClip(qreal x) const;
    // The first entry of `lines` that belongs to `paragraph`.
    [[nodiscard]] int FirstLineOf(int paragraph) const;
    [[nodiscard]] int LineIndexAt(qreal y) const;
    [[nodiscard]] const RichText::Run *RunAt(int position) const;
    [[nodiscard]] QRectF InkBounds() const;
    void PaintLines(QPainter &painter, QPointF origin);
    void PaintLine(QPainter &painter, QPointF origin, int index);
    [[nodiscard]] bool PaintLayer(QPainter &painter, const QTransform &device, qreal opacity);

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
    std::optional<qreal> _scroll;

    // Computed on demand, also by the const queries.
    mutable std::shared_ptr<const Block> _block; // none until needed or after a change
    std::shared_ptr<const Block> _measured;      // the last one measured at another width
    qreal _measuredWidth = 0;
    mutable bool _placementValid = false;
    mutable qreal _offsetY = 0; // added to every line for the vertical alignment
    mutable int _visibleLines = 0;
    mutable std::vector<std::optional<Cut>> _cuts; // per drawn line; Ellipsis only

    QImage _layer;                  // the drawn label in device pixels; null when not valid
    QTransform _layerScale;         // device scale it was drawn at
    QPoint _layerOffset;            // its top-left relative to the label's device position
    bool _paintedUnchanged = false; // painted since the last change: the next paint keeps a picture
    int _lastPaintedLines = 0;
};

} // namespace Platform
