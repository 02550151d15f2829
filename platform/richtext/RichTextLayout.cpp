/*
 * Lays out parsed rich text with QTextLayout, then measures, hit-tests and paints it. The work has
 * two stages: a Block, which holds the shaped lines and is shared between labels through
 * BlockCache, and a placement, which belongs to one label and says which lines are visible, how
 * far they move down and where an ellipsis cuts them. Setters drop just the stage they affect, and
 * the queries and Paint rebuild it on demand through EnsureBlock and EnsurePlacement. On top of
 * that a label may keep its painted picture, which must be dropped whenever its look changes. The
 * cache takes no lock, so labels have to be used from one thread.
 */
#include "platform/richtext/RichTextLayout.h"

#include "platform/richtext/RichTextParser.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <utility>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace Platform {

namespace {

constexpr QChar ELLIPSIS = u'\u2026';
// Wide enough for any one-line paragraph when measuring without wrapping.
constexpr qreal UNLIMITED_WIDTH = 1e6;
// Tolerance for comparing pixel extents computed in Qt's 1/64-pixel fixed point.
constexpr qreal EPSILON = 1.0 / 128;
// Laid-out texts kept for reuse: the log view's pool and its neighbours several times over, and
// never more than CACHE_BYTES of them, as estimated by BlockBytes: a few long lines weigh as
// much as thousands of short ones.
constexpr std::size_t CACHE_CAPACITY = 512;
// This is 24 MiB.
constexpr std::size_t CACHE_BYTES = std::size_t(24) << 20;
// Larger labels are drawn directly rather than kept as a picture (4 bytes a pixel).
constexpr qint64 LAYER_MAX_PIXELS = qint64(1) << 21;

// Qt fonts may carry a point size only; relative <size> values need pixels.
qreal PixelSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    // QFont reports -1 here when its size was set in points, so the size comes from the font Qt
    // matched.
    return QFontInfo(font).pixelSize();
}

// Sets just what the run states, so the rest falls back to the layout's font and the painter's
// pen. A run with nothing but a mark or a link yields a format without properties, which Build
// leaves out; PaintLine draws marks itself.
QTextCharFormat FormatOf(const RichText::Run &run, qreal basePixelSize)
{
    QTextCharFormat format;
    if (run.color) {
        format.setForeground(*run.color);
    }
    if (run.underline) {
        format.setFontUnderline(true);
    }
    if (run.bold) {
        format.setFontWeight(QFont::Bold);
    }
    if (run.italic) {
        format.setFontItalic(true);
    }
    if (run.size) {
        const qreal size = run.size->Resolve(basePixelSize);
        // Rounds to whole pixels: 150% of a 15 pixel label is 22.5 and becomes 23.
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(size))));
    }
    return format;
}

// The world transform that makes `painter` map as `device` does onto device pixels, undoing the
// device's own pixel ratio.
QTransform DeviceToWorld(const QPainter &painter, const QTransform &device)
{
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // With a ratio of 2, a device offset of 10 becomes 5 here, and the painter doubles it back to
    // 10.
    return device * QTransform::fromScale(1 / ratio, 1 / ratio);
}

Qt::Alignment AlignmentOf(RichTextLayout::HorizontalAlignment alignment)
{
    switch (alignment) {
    case RichTextLayout::HorizontalAlignment::Left:
        return Qt::AlignLeft;
    case RichTextLayout::HorizontalAlignment::Center:
        return Qt::AlignHCenter;
    case RichTextLayout::HorizontalAlignment::Right:
        return Qt::AlignRight;
    case RichTextLayout::HorizontalAlignment::Justified:
        return Qt::AlignJustify;
    }
    // Reached for a value outside the enumeration.
    return Qt::AlignLeft;
}

} // namespace

// One stretch of text between line feeds, laid out on its own.
struct RichTextLayout::Paragraph
{
    // A highlighted stretch, with positions counted from the paragraph's start and `end`
    // exclusive. A run that crosses a line feed leaves one piece in each non-empty paragraph it
    // touches.
    struct Mark
    {
        int start;
        int end;
        QColor color;
    };
    // Same positions as Mark: relative to the paragraph, `end` exclusive.
    struct Link
    {
        int start;
        int end;
        QString id;
    };

    int start = 0; // in the whole text
    QTextLayout layout;
    std::vector<Mark> marks;
    std::vector<Link> links; // adjacent pieces of one link merged
};

// One laid-out line in a single list that runs through the paragraphs in order. Paragraph numbers
// therefore never fall along the list, which FirstLineOf needs for its binary search.
struct RichTextLayout::Line
{
    int paragraph = 0;
    int index = 0; // line number inside the paragraph's layout
    // Includes the top margin.
    qreal top = 0; // before the vertical alignment offset
    qreal height = 0;
    // Set on a paragraph's last line. It adds the paragraph spacing ahead of the following line
    // and tells IndexAt that the line did not end by wrapping.
    bool endsParagraph = false;
};

// A text laid out for one font, width and set of line settings; never changed once built.
struct RichTextLayout::Block
{
    // Held by pointer because a QTextLayout can be neither copied nor moved, which a growing
    // vector would need.
    std::vector<std::unique_ptr<Paragraph>> paragraphs;
    std::vector<Line> lines;
    qreal maxNaturalWidth = 0; // widest paragraph on one line
    qreal contentHeight = 0;   // from the first line's top to the last line's bottom
    std::size_t bytes = 0;     // estimated memory, for the cache's bound
};

namespace {

// What a laid-out text costs in memory: Qt keeps about a dozen bytes of glyph data for every
// character (glyph, advance, offset, attributes, clusters) besides the text itself, plus the
// lines and the per-paragraph layout objects. Measured on CJK text it is 19 bytes a character.
std::size_t BlockBytes(std::size_t characters, std::size_t lines, std::size_t paragraphs)
{
    // 100 characters on 2 lines in 1 paragraph count as 2400 + 128 + 512 + 256 = 3296 bytes; an
    // empty text counts as 256.
    return characters * 24 + lines * 64 + paragraphs * 512 + 256;
}

} // namespace

// Blocks by everything that shapes them, least recently used dropped first.
class RichTextLayout::BlockCache final
{
public:
    // Has to hold whatever Build reads, or labels with different settings would share one layout.
    // The label's own colour, height, vertical alignment and overflow are left out because they
    // are applied at placement or painting. A new setting that shapes the text must be added here
    // and in BlockFor.
    struct Key
    {
        RichText text;
        QFont font;
        qreal width = 0; // 0: unbounded
        WordWrap wrap = WordWrap::On;
        Margins margins;
        qreal lineSpacing = 0;
        qreal paragraphSpacing = 0;
        HorizontalAlignment horizontal = HorizontalAlignment::Left;
        bool operator==(const Key &) const = default;
    };

    static BlockCache &Instance()
    {
        static BlockCache cache;
        return cache;
    }

    BlockCache()
    {
        // Laid-out text holds font engines, which must go before the application's fonts do.
        qAddPostRoutine([] { Instance().Clear(); });
    }

    // The index goes first because its values point into the list. A label that still holds a
    // block keeps it alive through its own pointer.
    void Clear()
    {
        _index.clear();
        _entries.clear();
        _bytes = 0;
    }

    // Returns the block for `key`, building and storing it on a miss, and makes it the most
    // recently used. Storing may push out old entries, but blocks in use by labels survive that.
    std::shared_ptr<const Block> Find(const Key &key)
    {
        const std::size_t hash = Hash(key);
        const auto [first, last] = _index.equal_range(hash);
        // Different keys may share a hash, so the full comparison decides.
        for (auto it = first; it != last; ++it) {
            if (it->second->first == key) {
                // Splicing moves the node without invalidating iterators, so the index needs no
                // update.
                _entries.splice(_entries.begin(), _entries, it->second);
                return it->second->second;
            }
        }
        std::shared_ptr<const Block> block = Build(key);
        _entries.emplace_front(key, block);
        // The entry must be in the list first, as the index stores an iterator to it.
        _index.emplace(hash, _entries.begin());
        _bytes += block->bytes;
        // The newest entry always stays, however large: its label holds it anyway.
        while (_entries.size() > 1 && (_entries.size() > CACHE_CAPACITY || _bytes > CACHE_BYTES)) {
            const auto oldest = std::prev(_entries.end());
            // The index entry has to go before the list node it points to. Several entries may
            // share the hash, so the right one is found by comparing iterators.
            const auto [from, to] = _index.equal_range(Hash(oldest->first));
            for (auto it = from; it != to; ++it) {
                if (it->second == oldest) {
                    _index.erase(it);
                    break;
                }
            }
            // Read before the pop, which may free the block.
            _bytes -= oldest->second->bytes;
            _entries.pop_back();
        }
        return block;
    }

    // Estimated bytes of the laid-out texts kept.
    [[nodiscard]] std::size_t bytes() const { return _bytes; }
    [[nodiscard]] std::size_t size() const { return _entries.size(); }

private:
    using Entry = std::pair<Key, std::shared_ptr<const Block>>;

    // Run styles are left out: two texts that differ just in a run's colour get the same hash and
    // are told apart by the key comparison in Find. Equal keys must give equal hashes, so nothing
    // outside the key may enter here.
    static std::size_t Hash(const Key &key)
    {
        std::size_t seed = qHashMulti(0,
                                      key.text.text,
                                      key.font,
                                      key.width,
                                      int(key.wrap),
                                      key.margins.left,
                                      key.margins.top,
                                      key.margins.right,
                                      key.margins.bottom,
                                      key.lineSpacing,
                                      key.paragraphSpacing,
                                      int(key.horizontal));
        for (const RichText::Run &run : key.text.runs) {
            seed = qHashMulti(seed, run.start, run.length);
        }
        return seed;
    }

    static std::shared_ptr<const Block> Build(const Key &key);

    std::list<Entry> _entries; // most recently used first
    // List iterators stay valid while other entries come, go or move, so they can be kept here.
    std::unordered_multimap<std::size_t, std::list<Entry>::iterator> _index;
    // Sum of `bytes` over the entries, kept in step by Find and Clear.
    std::size_t _bytes = 0;
};

// Works in two steps. The text is first split at line feeds into paragraphs, with the runs cut
// down to paragraph positions; then layOut breaks the paragraphs into lines and stacks them from
// the top margin down.
std::shared_ptr<const RichTextLayout::Block> RichTextLayout::BlockCache::Build(const Key &key)
{
    auto block = std::make_shared<Block>();
    const QString &text = key.text.text;
    // An empty text gives a block without paragraphs or lines, a case CaretRect handles on its
    // own.
    if (text.isEmpty()) {
        block->bytes = BlockBytes(0, 0, 0);
        return block;
    }
    const std::vector<RichText::Run> &runs = key.text.runs;
    const qreal basePixelSize = PixelSizeOf(key.font);
    std::size_t firstRun = 0;
    qsizetype start = 0;
    // The pieces include empty ones: "a\n" gives the paragraphs "a" and "", so a final line feed
    // opens an empty last line that a caret can stand on.
    for (;;) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            end = text.size();
        }
        auto paragraph = std::make_unique<Paragraph>();
        paragraph->start = int(start);
        paragraph->layout.setText(text.sliced(start, end - start));
        paragraph->layout.setFont(key.font);
        // Makes Qt keep the shaped glyphs after the layout ends, so later drawing and cursor
        // queries need not shape the text again.
        paragraph->layout.setCacheEnabled(true);
        QList<QTextLayout::FormatRange> formats;
        // Runs are sorted, so those that end before this paragraph are done with for good. A run
        // that reaches past a line feed stays and is taken up again by the next paragraph.
        while (firstRun < runs.size() && runs[firstRun].end() <= start) {
            ++firstRun;
        }
        for (std::size_t r = firstRun; r < runs.size() && runs[r].start < end; ++r) {
            const RichText::Run &run = runs[r];
            // A run over 2 to 8 in a paragraph over 5 to 10 becomes 0 to 3.
            const int from = int(std::max<qsizetype>(run.start, start) - start);
            const int to = int(std::min<qsizetype>(run.end(), end) - start);
            // Happens when a run spans an empty paragraph, where it has no characters to style.
            if (to <= from) {
                continue;
            }
            const QTextCharFormat format = FormatOf(run, basePixelSize);
            if (format.propertyCount() > 0) {
                formats.append({from, to - from, format});
            }
            if (run.mark) {
                paragraph->marks.push_back({from, to, *run.mark});
            }
            if (run.link) {
                auto &links = paragraph->links;
                // A link that is partly bold arrives as several touching runs. Joining them lets
                // LinkRects give one rectangle per line instead of one for each style.
                if (!links.empty() && links.back().end == from && links.back().id == *run.link) {
                    links.back().end = to;
                } else {
                    links.push_back({from, to, *run.link});
                }
            }
        }
        // Must come before the layout pass, since bold and font size change the widths that decide
        // the line breaks.
        paragraph->layout.setFormats(formats);
        block->paragraphs.push_back(std::move(paragraph));
        if (end >= text.size()) {
            break;
        }
        // Steps over the line feed, which belongs to no paragraph's layout.
        start = end + 1;
    }

    const bool unbounded = key.width <= 0;
    const bool wraps = key.wrap == WordWrap::On && !unbounded;
    // Margins wider than the box leave a width of 0 rather than a negative one.
    const qreal available = std::max<qreal>(0, key.width - key.margins.left - key.margins.right);
    QTextOption option;
    option.setAlignment(AlignmentOf(key.horizontal));
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Breaks and positions the lines for one width. It may run twice for a block, so it starts by
    // dropping the earlier results. The pen position y carries on from one paragraph to the next.
    auto layOut = [&](qreal lineWidth) {
        block->lines.clear();
        block->maxNaturalWidth = 0;
        qreal y = key.margins.top;
        for (std::size_t p = 0; p < block->paragraphs.size(); ++p) {
            QTextLayout &layout = block->paragraphs[p]->layout;
            layout.setTextOption(option);
            layout.beginLayout();
            for (;;) {
                QTextLine textLine = layout.createLine();
                // An invalid line means the paragraph's text is used up.
                if (!textLine.isValid()) {
                    break;
                }
                // Setting the width is what breaks the line, so its height may be read after this
                // and not before.
                textLine.setLineWidth(lineWidth);
                if (!block->lines.empty()) {
                    // Spacing goes ahead of a line, so none trails the last one. With a line
                    // spacing of 4 and a paragraph spacing of 10, the gap is 4 inside a paragraph
                    // and 14 between two.
                    y += key.lineSpacing
                         + (block->lines.back().endsParagraph ? key.paragraphSpacing : 0);
                }
                // The margins become part of the line's own position, so later queries on the
                // QTextLine already include them.
                textLine.setPosition(QPointF(key.margins.left, y));
                Line line;
                line.paragraph = int(p);
                line.index = textLine.lineNumber();
                line.top = y;
                line.height = textLine.height();
                block->lines.push_back(line);
                y += line.height;
            }
            layout.endLayout();
            if (!block->lines.empty()) {
                block->lines.back().endsParagraph = true;
            }
            // After any layout, wrapped or not, this is the width of the paragraph on one line.
            block->maxNaturalWidth = std::max(block->maxNaturalWidth, layout.maximumWidth());
        }
        // The top margin is taken off again because PreferredHeight adds both margins itself.
        block->contentHeight = block->lines.empty() ? 0 : y - key.margins.top;
    };
    if (!unbounded) {
        layOut(available);
    } else {
        layOut(UNLIMITED_WIDTH);
        // Without a box the widest paragraph is the box: centre and right need a second pass.
        if (key.horizontal == HorizontalAlignment::Center
            || key.horizontal == HorizontalAlignment::Right) {
            // The width is passed by value, so resetting maxNaturalWidth inside layOut does not
            // disturb it.
            layOut(block->maxNaturalWidth);
        }
    }
    block->bytes = BlockBytes(std::size_t(text.size()), block->lines.size(), block->paragraphs.size());
    return block;
}

RichTextLayout::RichTextLayout() : _font(DefaultFont(32)) {}

std::size_t RichTextLayout::CachedTexts()
{
    return BlockCache::Instance().size();
}

std::size_t RichTextLayout::CachedBytes()
{
    return BlockCache::Instance().bytes();
}

std::size_t RichTextLayout::CacheByteBound()
{
    return CACHE_BYTES;
}

RichTextLayout::~RichTextLayout() = default;

QFont RichTextLayout::DefaultFont(int pixelSize)
{
    QFont font;
    // Qt uses the first family that is installed and searches the later ones for missing
    // characters.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans SC"),
                      QStringLiteral("Droid Sans Fallback"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // QFont rejects a pixel size of 0 or less.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

void RichTextLayout::SetText(RichText text)
{
    // The remembered markup no longer stands for the text. If it were kept, SetMarkup with that
    // same string would return early and leave the new text in place.
    _markup.reset();
    if (text == _text) {
        return;
    }
    _text = std::move(text);
    InvalidateBlock();
}

void RichTextLayout::SetMarkup(const QString &markup)
{
    // Saves parsing the same markup again.
    if (_markup && *_markup == markup) {
        return;
    }
    SetText(RichTextParser::Parse(markup));
    // Stored last, because SetText clears it.
    _markup = markup;
}

void RichTextLayout::SetFont(const QFont &font)
{
    if (font == _font) {
        return;
    }
    _font = font;
    InvalidateBlock();
}

void RichTextLayout::SetFontSize(int pixelSize)
{
    // Working on a copy keeps the family and the other attributes, and SetFont does the comparison
    // and invalidation.
    QFont font = _font;
    font.setPixelSize(std::max(1, pixelSize));
    SetFont(font);
}

void RichTextLayout::SetColor(const QColor &color)
{
    if (color != _color) {
        _color = color;
        // The colour is applied while painting, so the layout and placement stay and just the
        // picture goes.
        _layer = QImage();
        _paintedUnchanged = false;
    }
}

// Swaps the current block with the measured one instead of discarding it. After
// PreferredHeight(200) on a label 300 wide, SetWidth(200) takes the measured block and keeps the
// 300 one as the new measurement, so going back is free too. If neither fits, the block stays
// empty until EnsureBlock.
void RichTextLayout::SetWidth(qreal width)
{
    width = std::max<qreal>(0, width);
    if (width == _width) {
        return;
    }
    // A label measured at one width and shown at another swaps between the two for free.
    std::shared_ptr<const Block> previous = std::move(_block);
    if (_measured && _measuredWidth == width) {
        _block = _measured;
    }
    if (previous) {
        // These two lines have to follow the check above, which still needs the old measurement,
        // and precede the update of _width, whose old value belongs to `previous`.
        _measured = std::move(previous);
        _measuredWidth = _width;
    }
    _width = width;
    InvalidatePlacement();
}

void RichTextLayout::SetHeight(qreal height)
{
    height = std::max<qreal>(0, height);
    if (height != _height) {
        // Height takes no part in line breaking, so the block is kept.
        _height = height;
        InvalidatePlacement();
    }
}

void RichTextLayout::SetWordWrap(WordWrap wrap)
{
    if (wrap != _wrap) {
        _wrap = wrap;
        InvalidateBlock();
    }
}

void RichTextLayout::SetMargins(const Margins &margins)
{
    if (!(margins == _margins)) {
        _margins = margins;
        InvalidateBlock();
    }
}

void RichTextLayout::SetLineSpacing(qreal pixels)
{
    if (pixels != _lineSpacing) {
        _lineSpacing = pixels;
        InvalidateBlock();
    }
}

void RichTextLayout::SetParagraphSpacing(qreal pixels)
{
    if (pixels != _paragraphSpacing) {
        _paragraphSpacing = pixels;
        InvalidateBlock();
    }
}

void RichTextLayout::SetHorizontalAlignment(HorizontalAlignment alignment)
{
    if (alignment != _horizontal) {
        _horizontal = alignment;
        // Qt puts the alignment into the line positions, so this needs a new block, unlike the
        // vertical alignment.
        InvalidateBlock();
    }
}

void RichTextLayout::SetVerticalAlignment(VerticalAlignment alignment)
{
    if (alignment != _vertical) {
        _vertical = alignment;
        InvalidatePlacement();
    }
}

void RichTextLayout::SetOverflow(Overflow overflow)
{
    if (overflow != _overflow) {
        _overflow = overflow;
        InvalidatePlacement();
    }
}

void RichTextLayout::SetHorizontalScroll(std::optional<qreal> pixels)
{
    if (pixels != _scroll) {
        _scroll = pixels;
        // Scrolling is added when positions are read or painted, so the placement stays valid
        // while the picture does not.
        _layer = QImage();
        _paintedUnchanged = false;
    }
}

// The width needed to show the widest paragraph on one line, even when the text currently wraps.
qreal RichTextLayout::PreferredWidth()
{
    return _margins.left + EnsureBlock().maxNaturalWidth + _margins.right;
}

qreal RichTextLayout::PreferredHeight()
{
    return _margins.top + EnsureBlock().contentHeight + _margins.bottom;
}

// Measures for another width without changing the label. The result goes into the one measurement
// slot, where SetWidth can pick it up; when the width is the current one, the block in use
// answers.
qreal RichTextLayout::PreferredHeight(qreal width)
{
    width = std::max<qreal>(0, width);
    if (width == _width) {
        return PreferredHeight();
    }
    if (!_measured || _measuredWidth != width) {
        _measured = BlockFor(width);
        _measuredWidth = width;
    }
    return _margins.top + _measured->contentHeight + _margins.bottom;
}

QSizeF RichTextLayout::PreferredSize()
{
    return {PreferredWidth(), PreferredHeight()};
}

// Counts the laid-out lines, including those the height hides.
int RichTextLayout::LineCount()
{
    return int(EnsureBlock().lines.size());
}

std::vector<qreal> RichTextLayout::LineHeights()
{
    const Block &block = EnsureBlock();
    std::vector<qreal> heights;
    heights.reserve(block.lines.size());
    for (const Line &line : block.lines) {
        heights.push_back(line.height);
    }
    return heights;
}

// Gives the line's natural extent as laid out, moved by the scroll and the vertical offset. The
// margins are already in the line's position. An index out of range gives an empty rectangle.
QRectF RichTextLayout::LineRect(int index)
{
    EnsurePlacement();
    const Block &block = *_block;
    if (index < 0 || index >= int(block.lines.size())) {
        return {};
    }
    const Line &line = block.lines[std::size_t(index)];
    const QTextLine textLine
        = block.paragraphs[std::size_t(line.paragraph)]->layout.lineAt(line.index);
    return textLine.naturalTextRect().translated(-ScrollX(), _offsetY);
}

QPointF RichTextLayout::CaretPosition(int index) const
{
    return CaretRect(index).topLeft();
}

// Finds the paragraph, then the line inside it, and returns a rectangle of zero width as tall as
// that line. The index counts UTF-16 units in the whole text.
QRectF RichTextLayout::CaretRect(int index) const
{
    EnsurePlacement();
    const Block &block = *_block;
    const QString &text = _text.text;
    // The text's size is a valid index: the caret after the last character.
    index = std::clamp(index, 0, int(text.size()));
    // Between the halves of a surrogate pair the caret steps back to before the pair.
    if (index > 0 && index < text.size() && text[index].isLowSurrogate()
        && text[index - 1].isHighSurrogate()) {
        --index;
    }
    if (block.paragraphs.empty()) {
        // Where the alignment would start a line, as tall as a line of the font.
        const qreal height = QFontMetricsF(_font).height();
        const qreal room = AvailableWidth();
        qreal x = _margins.left;
        if (_horizontal == HorizontalAlignment::Center) {
            x += room / 2;
        } else if (_horizontal == HorizontalAlignment::Right) {
            x += room;
        }
        qreal top = _margins.top;
        if (_height > 0) {
            const qreal factor = _vertical == VerticalAlignment::Top      ? 0.0
                                 : _vertical == VerticalAlignment::Middle ? 0.5
                                                                          : 1.0;
            top += (_height - _margins.top - _margins.bottom - height) * factor;
        }
        return QRectF(x - ScrollX(), top, 0, height);
    }
    // Finds the first paragraph that starts after the index; the one before it holds the index.
    // Since the first paragraph starts at 0, there is one before it. In "ab\nc", index 2 belongs
    // to the first paragraph, at its end.
    const auto after = std::upper_bound(
        block.paragraphs.begin(),
        block.paragraphs.end(),
        index,
        [](int value, const std::unique_ptr<Paragraph> &p) { return value < p->start; });
    const int p = int(std::prev(after) - block.paragraphs.begin());
    const Paragraph &paragraph = *block.paragraphs[std::size_t(p)];
    const int local = index - paragraph.start;
    QTextLine textLine = paragraph.layout.lineForTextPosition(local);
    // If Qt finds no line for the position, the paragraph's last line is used.
    if (!textLine.isValid()) {
        textLine = paragraph.layout.lineAt(paragraph.layout.lineCount() - 1);
    }
    // Qt numbers lines within the paragraph, while the block's list runs through them all.
    const Line &line = block.lines[std::size_t(FirstLineOf(p) + textLine.lineNumber())];
    return QRectF(textLine.cursorToX(local) - ScrollX(), line.top + _offsetY, 0, line.height);
}

int RichTextLayout::IndexAt(QPointF point) const
{
    EnsurePlacement();
    const Block &block = *_block;
    const int count = _visibleLines > 0 ? _visibleLines : int(block.lines.size());
    if (count == 0) {
        return 0;
    }
    const qreal y = point.y() - _offsetY;
    int index = 0;
    // A point above the text stays on the first line, one below goes to the last line considered,
    // and one in the gap between two lines belongs to the upper line.
    while (index + 1 < count && block.lines[std::size_t(index + 1)].top <= y) {
        ++index;
    }
    const Line &line = block.lines[std::size_t(index)];
    const Paragraph &paragraph = *block.paragraphs[std::size_t(line.paragraph)];
    const QTextLine textLine = paragraph.layout.lineAt(line.index);
    const std::optional<Cut> *lineCut
        = std::size_t(index) < _cuts.size() ? &_cuts[std::size_t(index)] : nullptr;
    const qreal x = point.x() + ScrollX() - (lineCut && *lineCut ? (*lineCut)->shift : 0);
    int at = textLine.xToCursor(x, QTextLine::CursorBetweenCharacters);
    const int from = textLine.textStart();
    int to = from + textLine.textLength();
    if (const std::optional<Cut> &cut = _cuts[std::size_t(index)]) {
        to = cut->at;
    } else if (!line.endsParagraph) {
        // A wrapped line's last boundary is the next line's first: the end of this one is before
        // the spaces it wraps at.
        const QString &text = paragraph.layout.text();
        while (to > from && text[to - 1].isSpace()) {
            --to;
        }
    }
    // A point beside the text gives the nearer end of this line and not a position on a
    // neighbouring one.
    at = std::clamp(at, from, std::max(from, to));
    const QString &text = paragraph.layout.text();
    if (at > from && at < text.size() && text[at].isLowSurrogate()
        && text[at - 1].isHighSurrogate()) {
        // Qt keeps whole pairs; should it not, the nearer edge of the pair wins.
        const qreal before = std::abs(textLine.cursorToX(at - 1) - x);
        const qreal after = std::abs(textLine.cursorToX(at + 1) - x);
        at = before <= after ? at - 1 : at + 1;
    }
    // Back from the paragraph's position to the whole text's.
    return paragraph.start + at;
}

// Narrows the point down to a line, then to one character, and asks the run there for its link.
// Points in the gaps between lines, beside the text, outside the clip or on the ellipsis give
// none.
std::optional<QString> RichTextLayout::LinkAt(QPointF point)
{
    EnsurePlacement();
    const int index = LineIndexAt(point.y() - _offsetY);
    // Lines hidden by the height are not hit, and the check keeps the index inside _cuts, which
    // has one entry per visible line.
    if (index < 0 || index >= _visibleLines) {
        return std::nullopt;
    }
    const Line &line = _block->lines[std::size_t(index)];
    const Paragraph &paragraph = *_block->paragraphs[std::size_t(line.paragraph)];
    const QTextLine textLine = paragraph.layout.lineAt(line.index);
    if (!InsideClip(point.x())) {
        return std::nullopt;
    }
    const std::optional<Cut> &cut = _cuts[std::size_t(index)];
    // Reverses the shifts applied in painting: with a scroll of 10 and a cut shift of 4, a point
    // at 50 is tested at 56.
    const qreal x = point.x() + ScrollX() - (cut ? cut->shift : 0);
    // From the cut on, what is seen is the ellipsis and not the hidden text under it.
    if (cut && x >= cut->x) {
        return std::nullopt;
    }
    const int from = textLine.textStart();
    const int to = from + textLine.textLength();
    // Qt's guess may be the neighbour when x falls on the edge between two characters.
    const int guess = textLine.xToCursor(x, QTextLine::CursorOnCharacter);
    const QString &text = paragraph.layout.text();
    int at = -1;
    for (const int candidate : {guess, guess - 1, guess + 1}) {
        if (candidate < from || candidate >= to || text[candidate].isLowSurrogate()) {
            continue;
        }
        // A surrogate pair is one character of two units, so its right edge lies after both.
        const int next = text[candidate].isHighSurrogate() && candidate + 1 < to ? candidate + 2
                                                                                 : candidate + 1;
        const qreal a = textLine.cursorToX(candidate);
        const qreal b = textLine.cursorToX(next);
        // In right-to-left text the second edge is the smaller one, hence min and max. The
        // half-open range gives a shared edge to one character.
        if (x >= std::min(a, b) && x < std::max(a, b)) {
            at = candidate;
            break;
        }
    }
    if (at < 0) {
        return std::nullopt;
    }
    const RichText::Run *run = RunAt(paragraph.start + at);
    if (run == nullptr) {
        return std::nullopt;
    }
    // Empty when the run carries just styling; an empty identifier still counts as a link.
    return run->link;
}

// Returns one rectangle for each joined stretch of the link on each visible line, so a wrapped
// link gives several. Parts behind an ellipsis or outside the clip are left out.
QList<QRectF> RichTextLayout::LinkRects(const QString &id)
{
    EnsurePlacement();
    QList<QRectF> rects;
    for (int i = 0; i < _visibleLines; ++i) {
        const Line &line = _block->lines[std::size_t(i)];
        const Paragraph &paragraph = *_block->paragraphs[std::size_t(line.paragraph)];
        const QTextLine textLine = paragraph.layout.lineAt(line.index);
        const int from = textLine.textStart();
        const std::optional<Cut> &cut = _cuts[std::size_t(i)];
        const int to = cut ? cut->at : from + textLine.textLength();
        for (const Paragraph::Link &link : paragraph.links) {
            if (link.id != id || link.end <= from || link.start >= to) {
                continue;
            }
            const qreal shift = cut ? cut->shift : 0;
            // Clips the link to this line's own characters before asking for positions.
            const qreal x1 = textLine.cursorToX(std::max(link.start, from)) - ScrollX() + shift;
            const qreal x2 = textLine.cursorToX(std::min(link.end, to)) - ScrollX() + shift;
            QRectF rect(std::min(x1, x2), line.top + _offsetY, std::abs(x2 - x1), line.height);
            if (Clips()) {
                rect.setLeft(std::max(rect.left(), _margins.left));
                rect.setRight(std::min(rect.right(), _margins.left + AvailableWidth()));
                if (rect.width() <= 0) {
                    continue;
                }
            }
            rects.append(rect);
        }
    }
    return rects;
}

// Picks one of three ways to draw. An unrotated label that is translucent, or painted again
// unchanged, goes through its stored picture; if that is refused or not yet worthwhile, its glyphs
// are drawn on whole device pixels; a rotated or sheared label is drawn under the painter's own
// transform.
void RichTextLayout::Paint(QPainter &painter, QPointF origin, qreal alpha)
{
    EnsurePlacement();
    const qreal opacity = painter.opacity() * std::clamp<qreal>(alpha, 0, 1);
    if (_visibleLines == 0 || opacity <= 0) {
        return;
    }
    // Maps label coordinates straight to device pixels: the origin is applied first, then the
    // painter's transform.
    const QTransform device
        = QTransform::fromTranslate(origin.x(), origin.y()) * painter.deviceTransform();
    if (device.type() <= QTransform::TxScale) {
        if (std::abs(device.m11()) < EPSILON || std::abs(device.m22()) < EPSILON) {
            return; // scaled to nothing, as a popup that starts to open
        }
        // A text that changes every frame is not worth a picture; one painted again is.
        if ((opacity < 1 || _paintedUnchanged) && PaintLayer(painter, device, opacity)) {
            return;
        }
        // The first paint after a change sets this and the next one makes the picture. Whatever
        // drops the picture has to clear it as well.
        _paintedUnchanged = true;
        // On whole device pixels, drawn exactly as into the picture.
        painter.save();
        painter.setOpacity(opacity);
        // The position is rounded just as PaintLayer rounds it, so the text does not jump when the
        // picture takes over.
        painter.setWorldTransform(DeviceToWorld(
            painter,
            QTransform::fromScale(device.m11(), device.m22())
                * QTransform::fromTranslate(std::round(device.dx()), std::round(device.dy()))));
        PaintLines(painter, QPointF(0, 0));
        painter.restore();
        return;
    }
    // Changed since the last paint, rotated, sheared or huge: draw the glyphs themselves.
    painter.save();
    painter.setOpacity(opacity);
    PaintLines(painter, origin);
    painter.restore();
}

// Draws the label from its stored picture, making it first if there is none or the scale has
// changed. Returns false when there is nothing to draw or the picture would be too large, and the
// caller then draws the glyphs.
bool RichTextLayout::PaintLayer(QPainter &painter, const QTransform &device, qreal opacity)
{
    // Blending a picture of the label costs a fraction of drawing its glyphs again, and Qt's
    // raster engine draws glyphs below full opacity many times slower still. The label is placed
    // on whole device pixels so that a label that moves (a scrolled log) keeps its picture.
    const QTransform scale = QTransform::fromScale(device.m11(), device.m22());
    if (_layer.isNull() || _layerScale != scale) {
        _layer = QImage();
        const QRect pixels = scale.mapRect(InkBounds()).toAlignedRect();
        // The product is taken in 64 bits so that it cannot overflow. The limit is 2,097,152
        // pixels, which 2048 by 1024 just meets.
        if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > LAYER_MAX_PIXELS) {
            return false;
        }
        _layer = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents.
        _layer.fill(Qt::transparent);
        _layerScale = scale;
        _layerOffset = pixels.topLeft();
        QPainter layerPainter(&_layer);
        layerPainter.setRenderHints(painter.renderHints());
        // Moves the ink's top-left corner to pixel (0, 0) after scaling; _layerOffset puts it back
        // when the picture is drawn.
        layerPainter.setTransform(scale * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        // Painted at full opacity, so one picture serves a whole fade. The new painter has no
        // clip, so no visible line is skipped even when a small part of the screen is being
        // repainted.
        PaintLines(layerPainter, QPointF(0, 0));
    }
    const QPoint whole(int(std::round(device.dx())), int(std::round(device.dy())));
    painter.save();
    painter.setOpacity(opacity);
    // One unit is now one device pixel, so the picture is copied without resampling.
    painter.setWorldTransform(DeviceToWorld(painter, QTransform()));
    painter.drawImage(whole + _layerOffset, _layer);
    painter.restore();
    return true;
}

void RichTextLayout::PaintLines(QPainter &painter, QPointF origin)
{
    // Characters without a colour of their own are drawn with the painter's pen.
    painter.setPen(_color);
    // Lines wholly outside the painter's clip (a long entry under a scrolled view, a repaint
    // of part of the screen) cost their shaping and are not seen: they are skipped.
    int first = 0;
    int last = _visibleLines - 1;
    if (painter.hasClipping() && _visibleLines > 8) {
        const QRectF clip = painter.clipBoundingRect();
        // One font size of slack keeps lines whose glyphs reach beyond their own height.
        const qreal slack = PixelSizeOf(_font);
        // Brings the clip into the block's coordinates, where the line tops are stored.
        const qreal top = clip.top() - origin.y() - _offsetY - slack;
        const qreal bottom = clip.bottom() - origin.y() - _offsetY + slack;
        const std::vector<Line> &lines = _block->lines;
        while (first <= last && lines[std::size_t(first)].top + lines[std::size_t(first)].height < top) {
            ++first;
        }
        while (last >= first && lines[std::size_t(last)].top > bottom) {
            --last;
        }
    }
    _lastPaintedLines = std::max(0, last - first + 1);
    if (!Clips()) {
        const QPointF shifted = origin - QPointF(ScrollX(), 0);
        for (int i = first; i <= last; ++i) {
            PaintLine(painter, shifted, i);
        }
        return;
    }
    painter.save();
    const QRectF ink = InkBounds();
    // Cuts at the margins sideways but leaves room for the ink above and below. Intersecting keeps
    // the clip the caller has set.
    painter.setClipRect(
        QRectF(origin.x() + _margins.left, origin.y() + ink.top(), AvailableWidth(), ink.height()),
        Qt::IntersectClip);
    const QPointF shifted = origin - QPointF(ScrollX(), 0);
    for (int i = first; i <= last; ++i) {
        PaintLine(painter, shifted, i);
    }
    painter.restore();
}

// Draws the highlights first so that they lie behind the text, then the text, then the ellipsis if
// the line is cut. The offset excludes the line's own position, which QTextLine adds itself.
void RichTextLayout::PaintLine(QPainter &painter, QPointF origin, int index)
{
    const Line &line = _block->lines[std::size_t(index)];
    const Paragraph &paragraph = *_block->paragraphs[std::size_t(line.paragraph)];
    const QTextLine textLine = paragraph.layout.lineAt(line.index);
    const int from = textLine.textStart();
    const std::optional<Cut> &cut = _cuts[std::size_t(index)];
    const QPointF offset = origin + QPointF(cut ? cut->shift : 0, _offsetY);
    const int to = cut ? cut->at : from + textLine.textLength();
    for (const Paragraph::Mark &mark : paragraph.marks) {
        if (mark.end <= from || mark.start >= to) {
            continue;
        }
        const qreal x1 = textLine.cursorToX(std::max(mark.start, from));
        const qreal x2 = textLine.cursorToX(std::min(mark.end, to));
        painter.fillRect(
            QRectF(std::min(x1, x2), line.top, std::abs(x2 - x1), line.height).translated(offset),
            mark.color);
    }
    if (!cut) {
        textLine.draw(&painter, offset);
        return;
    }
    painter.save();
    // QTextLine draws the whole line, so the clip is what hides the characters after the cut. It
    // begins one line height further left to spare glyphs that reach out there.
    painter.setClipRect(
        QRectF(QPointF(offset.x() + textLine.x() - line.height, offset.y() + line.top),
               QPointF(offset.x() + cut->x, offset.y() + line.top + line.height)),
        Qt::IntersectClip);
    textLine.draw(&painter, offset);
    painter.restore();
    // The ellipsis takes the look of the last character kept.
    QFont font = _font;
    QColor color = _color;
    // When nothing was kept, this is the line's first character.
    const int last = paragraph.start + std::max(from, cut->at - 1);
    if (const RichText::Run *run = RunAt(last)) {
        // The format's font carries just what the run sets; resolving it against the label's font
        // fills in the family and the rest.
        font = FormatOf(*run, PixelSizeOf(_font)).font().resolve(_font);
        color = run->color.value_or(_color);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // drawText takes the baseline, which lies one ascent below the line's top.
    painter.drawText(QPointF(offset.x() + cut->x, offset.y() + line.top + textLine.ascent()),
                     QString(ELLIPSIS));
    painter.restore();
}

// The area the visible lines may paint, in label coordinates. It sizes the picture and the clip,
// so ink outside it would be lost.
QRectF RichTextLayout::InkBounds() const
{
    QRectF bounds;
    const qreal ellipsis = QFontMetricsF(_font).horizontalAdvance(ELLIPSIS);
    for (int i = 0; i < _visibleLines; ++i) {
        const Line &line = _block->lines[std::size_t(i)];
        const QTextLine textLine
            = _block->paragraphs[std::size_t(line.paragraph)]->layout.lineAt(line.index);
        // The zero-width rectangle makes even an empty line count with its full height.
        QRectF rect = textLine.naturalTextRect() | QRectF(textLine.x(), line.top, 0, line.height);
        if (const std::optional<Cut> &cut = _cuts[std::size_t(i)]) {
            rect.setRight(cut->x + ellipsis);
            rect.translate(cut->shift, 0);
        }
        bounds |= rect;
    }
    // Italic slant, glyph overhang and underlines may reach past the advances.
    const qreal slack = std::ceil(PixelSizeOf(_font) / 2.0) + 2;
    bounds = bounds.translated(-ScrollX(), _offsetY).adjusted(-slack, -slack, slack, slack);
    if (Clips()) {
        bounds.setLeft(std::max(bounds.left(), _margins.left));
        bounds.setRight(std::min(bounds.right(), _margins.left + AvailableWidth()));
    }
    return bounds;
}

bool RichTextLayout::InsideClip(qreal x) const
{
    return !Clips() || (x >= _margins.left && x < _margins.left + AvailableWidth());
}

// Gives the position in the block's list of the paragraph's first line.
int RichTextLayout::FirstLineOf(int paragraph) const
{
    const std::vector<Line> &lines = _block->lines;
    const auto first
        = std::lower_bound(lines.begin(), lines.end(), paragraph, [](const Line &line, int value) {
              return line.paragraph < value;
          });
    return int(first - lines.begin());
}

void RichTextLayout::InvalidateBlock()
{
    _block.reset();
    // The measured block was made with the same settings, so it is out of date too.
    _measured.reset();
    InvalidatePlacement();
}

// Keeps the block but drops what was derived from it: visible lines, offset, cuts and picture.
void RichTextLayout::InvalidatePlacement()
{
    _placementValid = false;
    _layer = QImage();
    _paintedUnchanged = false;
}

// The reference stays good while _block holds the block, even if the cache drops its entry; a
// setter that resets _block ends it.
const RichTextLayout::Block &RichTextLayout::EnsureBlock() const
{
    if (!_block) {
        _block = BlockFor(_width);
    }
    return *_block;
}

// Every setting that shapes the text is copied into the key, so equal labels get the same block.
std::shared_ptr<const RichTextLayout::Block> RichTextLayout::BlockFor(qreal width) const
{
    BlockCache::Key key;
    key.text = _text;
    key.font = _font;
    key.width = width;
    key.wrap = _wrap;
    key.margins = _margins;
    key.lineSpacing = _lineSpacing;
    key.paragraphSpacing = _paragraphSpacing;
    key.horizontal = _horizontal;
    return BlockCache::Instance().Find(key);
}

qreal RichTextLayout::AvailableWidth() const
{
    return std::max<qreal>(0, _width - _margins.left - _margins.right);
}

// Decides, in this order, how many lines are visible, how far they move down and where they are
// cut, since each step uses the one before. It also ensures the block, so callers may read _block
// directly afterwards.
void RichTextLayout::EnsurePlacement() const
{
    const Block &block = EnsureBlock();
    if (_placementValid) {
        return;
    }
    _placementValid = true;
    const std::vector<Line> &lines = block.lines;
    const int count = int(lines.size());
    const bool bounded = _height > 0;
    const qreal room = _height - _margins.top - _margins.bottom;
    // Height of the first `visible` lines including the spacing between them but none after the
    // last.
    auto blockHeight = [&lines](int visible) {
        if (visible == 0) {
            return qreal(0);
        }
        const Line &last = lines[std::size_t(visible - 1)];
        return last.top + last.height - lines.front().top;
    };
    int visible = count;
    if (bounded && _overflow != Overflow::Overflow) {
        visible = 0;
        while (visible < count && blockHeight(visible + 1) <= room + EPSILON) {
            ++visible;
        }
    }
    _visibleLines = visible;
    _offsetY = 0;
    if (bounded) {
        const qreal factor = _vertical == VerticalAlignment::Top      ? 0.0
                             : _vertical == VerticalAlignment::Middle ? 0.5
                                                                      : 1.0;
        // Those 44 pixels in a room of 50 move down 3 when centred and 6 at the bottom. With
        // Overflow::Overflow the value may be negative: a text 68 high then starts 9 above and
        // ends 9 below the room.
        _offsetY = (room - blockHeight(visible)) * factor;
    }
    // One entry per visible line; an empty one means the line is shown whole.
    _cuts.assign(std::size_t(visible), std::nullopt);
    if (_overflow != Overflow::Ellipsis) {
        return;
    }
    const qreal roomX = AvailableWidth();
    const qreal ellipsisWidth = QFontMetricsF(_font).horizontalAdvance(ELLIPSIS);
    for (int i = 0; i < visible; ++i) {
        const Line &line = lines[std::size_t(i)];
        const Paragraph &paragraph = *block.paragraphs[std::size_t(line.paragraph)];
        const QTextLine textLine = paragraph.layout.lineAt(line.index);
        // The last visible line gets an ellipsis when lines below it are hidden, even if it is
        // short itself; the mark then follows its text.
        const bool cutBelow = i == visible - 1 && visible < count;
        const bool tooWide = _width > 0 && textLine.naturalTextWidth() > roomX + EPSILON;
        if (!cutBelow && !tooWide) {
            continue;
        }
        // Measured from where the line starts: a centred line wider than the box starts left
        // of it.
        const qreal start = textLine.naturalTextRect().left();
        // A line starting at 8 in a room of 100 with an ellipsis 12 wide may keep text up to 96.
        // Without a width there is no limit and the whole line is kept.
        const qreal limit = _width > 0 ? start + roomX - ellipsisWidth : UNLIMITED_WIDTH;
        const int from = textLine.textStart();
        int low = from;
        int high = from + textLine.textLength();
        // The most characters whose right edge stays within the limit.
        while (low < high) {
            // Rounded up so that the search ends: with 4 and 5 left it tries 5, while rounding
            // down would try 4 again without end.
            const int mid = low + (high - low + 1) / 2;
            if (textLine.cursorToX(mid) <= limit + EPSILON) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        const QString &text = paragraph.layout.text();
        // Puts the ellipsis right behind the last word instead of after a space.
        while (low > from && text[low - 1].isSpace()) {
            --low;
        }
        // A cut between the halves of a surrogate pair moves back to keep the character whole.
        if (low > from && low < text.size() && text[low].isLowSurrogate()) {
            --low;
        }
        const qreal cutX = textLine.cursorToX(low);
        qreal shift = 0;
        if (_width > 0) {
            // What is drawn (the kept text and the "…") takes the line's alignment in the box.
            const qreal drawn = cutX - start + ellipsisWidth;
            qreal wanted = _margins.left;
            if (_horizontal == HorizontalAlignment::Center) {
                wanted += (roomX - drawn) / 2;
            } else if (_horizontal == HorizontalAlignment::Right) {
                wanted += roomX - drawn;
            }
            // Qt aligned the full line, so the shortened one has to move: if it started at -15 and
            // should start at 20, the shift is 35.
            shift = wanted - start;
        }
        _cuts[std::size_t(i)] = Cut{low, cutX, shift};
    }
}

int RichTextLayout::LineIndexAt(qreal y) const
{
    const std::vector<Line> &lines = _block->lines;
    const auto after
        = std::upper_bound(lines.begin(), lines.end(), y, [](qreal value, const Line &line) {
              return value < line.top;
          });
    if (after == lines.begin()) {
        return -1;
    }
    const auto line = std::prev(after);
    if (y >= line->top + line->height) {
        return -1;
    }
    return int(line - lines.begin());
}

// Runs are sorted and do not overlap, so the last one that starts at or before the position is the
// one that can hold it. Returns null in unstyled text. The pointer leads into _text and lasts
// until the text changes.
const RichText::Run *RichTextLayout::RunAt(int position) const
{
    const auto &runs = _text.runs;
    const auto after
        = std::upper_bound(runs.begin(),
                           runs.end(),
                           position,
                           [](int value, const RichText::Run &run) { return value < run.start; });
    if (after == runs.begin()) {
        return nullptr;
    }
    const auto run = std::prev(after);
    return position < run->end() ? &*run : nullptr;
}

} // namespace Platform
