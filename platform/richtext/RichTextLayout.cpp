#include "platform/richtext/RichTextLayout.h"

#include "platform/richtext/RichTextParser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontInfo>
#include <QFontMetricsF>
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

// Qt fonts may carry a point size only; relative <size> values need pixels.
qreal PixelSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return QFontInfo(font).pixelSize();
}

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
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(size))));
    }
    return format;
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
    return Qt::AlignLeft;
}

} // namespace

// One stretch of text between line feeds, laid out on its own.
struct RichTextLayout::Paragraph
{
    struct Mark
    {
        int start;
        int end;
        QColor color;
    };
    struct Link
    {
        int start;
        int end;
        QString id;
    };

    int start = 0; // in the whole text
    QTextLayout layout;
    QList<QTextLayout::FormatRange> formats; // indexes local to the paragraph, sorted
    std::vector<Mark> marks;
    std::vector<Link> links; // adjacent pieces of one link merged
    qreal naturalWidth = 0;
};

struct RichTextLayout::Line
{
    int paragraph = 0;
    int index = 0; // line number inside the paragraph's layout
    qreal top = 0; // before the vertical alignment offset
    qreal height = 0;
    bool endsParagraph = false;
    // Ellipsis only: characters from `cutAt` (paragraph-local) on are replaced by "…" at `cutX`.
    std::optional<int> cutAt;
    qreal cutX = 0;
};

RichTextLayout::RichTextLayout() : _font(DefaultFont(32)) {}

RichTextLayout::~RichTextLayout() = default;

QFont RichTextLayout::DefaultFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans SC"),
                      QStringLiteral("Droid Sans Fallback"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

void RichTextLayout::SetText(RichText text)
{
    _markup.reset();
    if (text == _text) {
        return;
    }
    _text = std::move(text);
    InvalidateShaping();
}

void RichTextLayout::SetMarkup(const QString &markup)
{
    if (_markup && *_markup == markup) {
        return;
    }
    SetText(RichTextParser::Parse(markup));
    _markup = markup;
}

void RichTextLayout::SetFont(const QFont &font)
{
    if (font == _font) {
        return;
    }
    _font = font;
    InvalidateShaping();
}

void RichTextLayout::SetFontSize(int pixelSize)
{
    QFont font = _font;
    font.setPixelSize(std::max(1, pixelSize));
    SetFont(font);
}

void RichTextLayout::SetColor(const QColor &color)
{
    _color = color;
}

void RichTextLayout::SetWidth(qreal width)
{
    if (width != _width) {
        _width = width;
        InvalidateLines();
    }
}

void RichTextLayout::SetHeight(qreal height)
{
    if (height != _height) {
        _height = height;
        _placementValid = false;
    }
}

void RichTextLayout::SetWordWrap(WordWrap wrap)
{
    if (wrap != _wrap) {
        _wrap = wrap;
        InvalidateLines();
    }
}

void RichTextLayout::SetMargins(const Margins &margins)
{
    if (!(margins == _margins)) {
        _margins = margins;
        InvalidateLines();
    }
}

void RichTextLayout::SetLineSpacing(qreal pixels)
{
    if (pixels != _lineSpacing) {
        _lineSpacing = pixels;
        InvalidateLines();
    }
}

void RichTextLayout::SetParagraphSpacing(qreal pixels)
{
    if (pixels != _paragraphSpacing) {
        _paragraphSpacing = pixels;
        InvalidateLines();
    }
}

void RichTextLayout::SetHorizontalAlignment(HorizontalAlignment alignment)
{
    if (alignment != _horizontal) {
        _horizontal = alignment;
        InvalidateLines();
    }
}

void RichTextLayout::SetVerticalAlignment(VerticalAlignment alignment)
{
    if (alignment != _vertical) {
        _vertical = alignment;
        _placementValid = false;
    }
}

void RichTextLayout::SetOverflow(Overflow overflow)
{
    if (overflow != _overflow) {
        _overflow = overflow;
        _placementValid = false;
    }
}

qreal RichTextLayout::PreferredWidth()
{
    EnsureNaturalWidths();
    return _margins.left + _maxNaturalWidth + _margins.right;
}

qreal RichTextLayout::PreferredHeight()
{
    EnsureLines();
    return _margins.top + _contentHeight + _margins.bottom;
}

qreal RichTextLayout::PreferredHeight(qreal width)
{
    SetWidth(width);
    return PreferredHeight();
}

QSizeF RichTextLayout::PreferredSize()
{
    return {PreferredWidth(), PreferredHeight()};
}

int RichTextLayout::LineCount()
{
    EnsureLines();
    return int(_lines.size());
}

std::vector<qreal> RichTextLayout::LineHeights()
{
    EnsureLines();
    std::vector<qreal> heights;
    heights.reserve(_lines.size());
    for (const Line &line : _lines) {
        heights.push_back(line.height);
    }
    return heights;
}

QRectF RichTextLayout::LineRect(int index)
{
    EnsurePlacement();
    if (index < 0 || index >= int(_lines.size())) {
        return {};
    }
    const Line &line = _lines[std::size_t(index)];
    const QTextLine textLine = _paragraphs[std::size_t(line.paragraph)]->layout.lineAt(line.index);
    return textLine.naturalTextRect().translated(0, _offsetY);
}

std::optional<QString> RichTextLayout::LinkAt(QPointF point)
{
    EnsurePlacement();
    const int index = LineIndexAt(point.y() - _offsetY);
    if (index < 0 || index >= _visibleLines) {
        return std::nullopt;
    }
    const Line &line = _lines[std::size_t(index)];
    const Paragraph &paragraph = *_paragraphs[std::size_t(line.paragraph)];
    const QTextLine textLine = paragraph.layout.lineAt(line.index);
    const qreal x = point.x();
    if (line.cutAt && x >= line.cutX) {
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
        const int next = text[candidate].isHighSurrogate() && candidate + 1 < to ? candidate + 2
                                                                                 : candidate + 1;
        const qreal a = textLine.cursorToX(candidate);
        const qreal b = textLine.cursorToX(next);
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
    return run->link;
}

QList<QRectF> RichTextLayout::LinkRects(const QString &id)
{
    EnsurePlacement();
    QList<QRectF> rects;
    for (int i = 0; i < _visibleLines; ++i) {
        const Line &line = _lines[std::size_t(i)];
        const Paragraph &paragraph = *_paragraphs[std::size_t(line.paragraph)];
        const QTextLine textLine = paragraph.layout.lineAt(line.index);
        const int from = textLine.textStart();
        const int to = line.cutAt ? *line.cutAt : from + textLine.textLength();
        for (const Paragraph::Link &link : paragraph.links) {
            if (link.id != id || link.end <= from || link.start >= to) {
                continue;
            }
            const qreal x1 = textLine.cursorToX(std::max(link.start, from));
            const qreal x2 = textLine.cursorToX(std::min(link.end, to));
            rects.append(
                QRectF(std::min(x1, x2), line.top + _offsetY, std::abs(x2 - x1), line.height));
        }
    }
    return rects;
}

void RichTextLayout::Paint(QPainter &painter, QPointF origin, qreal alpha)
{
    EnsurePlacement();
    if (_visibleLines == 0 || alpha <= 0) {
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(alpha, 1.0));
    painter.setPen(_color);
    for (int i = 0; i < _visibleLines; ++i) {
        PaintLine(painter, origin, i);
    }
    painter.restore();
}

void RichTextLayout::PaintLine(QPainter &painter, QPointF origin, int index)
{
    const Line &line = _lines[std::size_t(index)];
    const Paragraph &paragraph = *_paragraphs[std::size_t(line.paragraph)];
    const QTextLine textLine = paragraph.layout.lineAt(line.index);
    const QPointF offset = origin + QPointF(0, _offsetY);
    const int from = textLine.textStart();
    const int to = line.cutAt ? *line.cutAt : from + textLine.textLength();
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
    if (!line.cutAt) {
        textLine.draw(&painter, offset);
        return;
    }
    painter.save();
    painter.setClipRect(
        QRectF(QPointF(offset.x() + textLine.x() - line.height, offset.y() + line.top),
               QPointF(offset.x() + line.cutX, offset.y() + line.top + line.height)),
        Qt::IntersectClip);
    textLine.draw(&painter, offset);
    painter.restore();
    // The ellipsis takes the look of the last character kept.
    QFont font = _font;
    QColor color = _color;
    const int last = paragraph.start + std::max(from, *line.cutAt - 1);
    if (const RichText::Run *run = RunAt(last)) {
        font = FormatOf(*run, PixelSizeOf(_font)).font().resolve(_font);
        color = run->color.value_or(_color);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(offset.x() + line.cutX, offset.y() + line.top + textLine.ascent()),
                     QString(ELLIPSIS));
    painter.restore();
}

void RichTextLayout::InvalidateShaping()
{
    _shaped = false;
    _naturalWidthsKnown = false;
    InvalidateLines();
}

void RichTextLayout::InvalidateLines()
{
    _linesValid = false;
    _placementValid = false;
}

void RichTextLayout::EnsureShaped()
{
    if (_shaped) {
        return;
    }
    _shaped = true;
    _paragraphs.clear();
    _lines.clear();
    const QString &text = _text.text;
    if (text.isEmpty()) {
        return;
    }
    const std::vector<RichText::Run> &runs = _text.runs;
    std::size_t firstRun = 0;
    const qreal basePixelSize = PixelSizeOf(_font);
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            end = text.size();
        }
        auto paragraph = std::make_unique<Paragraph>();
        paragraph->start = int(start);
        paragraph->layout.setText(text.sliced(start, end - start));
        paragraph->layout.setFont(_font);
        paragraph->layout.setCacheEnabled(true);
        while (firstRun < runs.size() && runs[firstRun].end() <= start) {
            ++firstRun;
        }
        for (std::size_t r = firstRun; r < runs.size() && runs[r].start < end; ++r) {
            const RichText::Run &run = runs[r];
            const int from = int(std::max<qsizetype>(run.start, start) - start);
            const int to = int(std::min<qsizetype>(run.end(), end) - start);
            if (to <= from) {
                continue;
            }
            const QTextCharFormat format = FormatOf(run, basePixelSize);
            if (format.propertyCount() > 0) {
                paragraph->formats.append({from, to - from, format});
            }
            if (run.mark) {
                paragraph->marks.push_back({from, to, *run.mark});
            }
            if (run.link) {
                auto &links = paragraph->links;
                if (!links.empty() && links.back().end == from && links.back().id == *run.link) {
                    links.back().end = to;
                } else {
                    links.push_back({from, to, *run.link});
                }
            }
        }
        paragraph->layout.setFormats(paragraph->formats);
        _paragraphs.push_back(std::move(paragraph));
        if (end >= text.size()) {
            break;
        }
        start = end + 1;
    }
}

void RichTextLayout::EnsureNaturalWidths()
{
    EnsureShaped();
    if (_naturalWidthsKnown) {
        return;
    }
    _naturalWidthsKnown = true;
    _maxNaturalWidth = 0;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    for (auto &paragraph : _paragraphs) {
        paragraph->layout.setTextOption(option);
        paragraph->layout.beginLayout();
        QTextLine line = paragraph->layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(UNLIMITED_WIDTH);
        }
        paragraph->layout.endLayout();
        paragraph->naturalWidth = line.isValid() ? line.naturalTextWidth() : 0;
        _maxNaturalWidth = std::max(_maxNaturalWidth, paragraph->naturalWidth);
    }
    // Measuring replaced the lines of every paragraph.
    InvalidateLines();
}

qreal RichTextLayout::AvailableWidth() const
{
    return std::max<qreal>(0, _width - _margins.left - _margins.right);
}

void RichTextLayout::EnsureLines()
{
    EnsureShaped();
    const bool unbounded = _width <= 0;
    if (unbounded) {
        EnsureNaturalWidths();
    }
    if (_linesValid) {
        return;
    }
    const bool wraps = _wrap == WordWrap::On && !unbounded;
    const qreal width = unbounded ? _maxNaturalWidth : AvailableWidth();
    QTextOption option;
    option.setAlignment(AlignmentOf(_horizontal));
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    _lines.clear();
    qreal y = _margins.top;
    for (std::size_t p = 0; p < _paragraphs.size(); ++p) {
        QTextLayout &layout = _paragraphs[p]->layout;
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine textLine = layout.createLine();
            if (!textLine.isValid()) {
                break;
            }
            textLine.setLineWidth(width);
            if (!_lines.empty()) {
                y += _lineSpacing + (_lines.back().endsParagraph ? _paragraphSpacing : 0);
            }
            textLine.setPosition(QPointF(_margins.left, y));
            Line line;
            line.paragraph = int(p);
            line.index = textLine.lineNumber();
            line.top = y;
            line.height = textLine.height();
            _lines.push_back(line);
            y += line.height;
        }
        layout.endLayout();
        if (!_lines.empty()) {
            _lines.back().endsParagraph = true;
        }
        if (!wraps && !_naturalWidthsKnown && layout.lineCount() == 1) {
            _paragraphs[p]->naturalWidth = layout.lineAt(0).naturalTextWidth();
        }
    }
    if (!wraps && !_naturalWidthsKnown) {
        // One line per paragraph: the measure without wrapping comes for free.
        _maxNaturalWidth = 0;
        for (const auto &paragraph : _paragraphs) {
            _maxNaturalWidth = std::max(_maxNaturalWidth, paragraph->naturalWidth);
        }
        _naturalWidthsKnown = true;
    }
    _contentHeight = _lines.empty() ? 0 : y - _margins.top;
    _linesValid = true;
    _placementValid = false;
}

void RichTextLayout::EnsurePlacement()
{
    EnsureLines();
    if (_placementValid) {
        return;
    }
    _placementValid = true;
    const int count = int(_lines.size());
    const bool bounded = _height > 0;
    const qreal room = _height - _margins.top - _margins.bottom;
    auto blockHeight = [this](int lines) {
        if (lines == 0) {
            return qreal(0);
        }
        const Line &last = _lines[std::size_t(lines - 1)];
        return last.top + last.height - _lines.front().top;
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
        _offsetY = (room - blockHeight(visible)) * factor;
    }
    for (Line &line : _lines) {
        line.cutAt.reset();
    }
    if (_overflow != Overflow::Ellipsis) {
        return;
    }
    const qreal room_x = AvailableWidth();
    const qreal ellipsisWidth = QFontMetricsF(_font).horizontalAdvance(ELLIPSIS);
    for (int i = 0; i < visible; ++i) {
        Line &line = _lines[std::size_t(i)];
        const Paragraph &paragraph = *_paragraphs[std::size_t(line.paragraph)];
        const QTextLine textLine = paragraph.layout.lineAt(line.index);
        const bool cutBelow = i == visible - 1 && visible < count;
        const bool tooWide = _width > 0 && textLine.naturalTextWidth() > room_x + EPSILON;
        if (!cutBelow && !tooWide) {
            continue;
        }
        const qreal limit = _width > 0 ? _margins.left + room_x - ellipsisWidth : UNLIMITED_WIDTH;
        const int from = textLine.textStart();
        int low = from;
        int high = from + textLine.textLength();
        // The most characters whose right edge stays within the limit.
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (textLine.cursorToX(mid) <= limit + EPSILON) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        const QString &text = paragraph.layout.text();
        while (low > from && text[low - 1].isSpace()) {
            --low;
        }
        if (low > from && low < text.size() && text[low].isLowSurrogate()) {
            --low;
        }
        line.cutAt = low;
        line.cutX = textLine.cursorToX(low);
    }
}

int RichTextLayout::LineIndexAt(qreal y) const
{
    const auto after
        = std::upper_bound(_lines.begin(), _lines.end(), y, [](qreal value, const Line &line) {
              return value < line.top;
          });
    if (after == _lines.begin()) {
        return -1;
    }
    const auto line = std::prev(after);
    if (y >= line->top + line->height) {
        return -1;
    }
    return int(line - _lines.begin());
}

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
