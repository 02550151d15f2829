/*
 * Shows a string, parsed as markup or taken as written, inside an object's rectangle and answers
 * questions about its size, lines and links. Setters feed one shared layout, drop the cached font
 * fit when the text's measure may change, and mark the visual dirty. The fitting itself waits for
 * a query: SyncBox copies the object's size into the layout, then picks the shown font size. This
 * is why const methods change the mutable layout. Paint skips that step and uses the size it is
 * handed.
 */
#include "platform/ui/RichTextLabel.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/RectUtility.h"

#include <algorithm>

#include <QJsonArray>
#include <QPainter>

namespace Platform {

// Create it after SyncBox(), which may pick a new shown size: the destructor restores whatever
// `_shownFontSize` holds. Measuring at the shown size would make the preferred size depend on the
// box the text was shrunk for.
class RichTextLabel::BaseSizeScope final
{
public:
    explicit BaseSizeScope(const RichTextLabel &label) : _label(label)
    {
        _changed = _label._shownFontSize != qRound(_label._fontSize);
        if (_changed) {
            _label._layout.SetFontSize(qRound(_label._fontSize));
        }
    }
    ~BaseSizeScope()
    {
        if (_changed) {
            _label._layout.SetFontSize(_label._shownFontSize);
        }
    }
    BaseSizeScope(const BaseSizeScope &) = delete;
    BaseSizeScope &operator=(const BaseSizeScope &) = delete;

private:
    const RichTextLabel &_label;
    bool _changed = false;
};

RichTextLabel::RichTextLabel()
{
    _layout.SetFontSize(int(_fontSize));
    _layout.SetColor(color());
    SetColor(QColor(0, 0, 0));
}

void RichTextLabel::SetText(const QString &text)
{
    // A null layout text means nothing was applied yet. The default `_text` equals an empty
    // string, so without this test a first SetText("") would be skipped.
    if (text == _text && !_layout.Text().text.isNull()) {
        return;
    }
    _text = text;
    ApplyText();
}

void RichTextLabel::ApplyText()
{
    if (_richText) {
        _layout.SetMarkup(_text);
    } else {
        // Without runs, tags stay visible as ordinary characters.
        RichText plain;
        plain.text = _text;
        _layout.SetText(plain);
    }
    InvalidateFit();
    SetVisualDirty();
}

void RichTextLabel::SetParsedText(const RichText &parsed)
{
    // Both tests are needed: the layout may already hold the same parsed text while `_text` is
    // still its markup, and text() must then change to the plain text.
    if (parsed == _layout.Text() && _text == parsed.text) {
        return;
    }
    _text = parsed.text;
    _layout.SetText(parsed);
    InvalidateFit();
    SetVisualDirty();
}

QString RichTextLabel::plainText() const
{
    return _layout.Text().text;
}

void RichTextLabel::SetRichText(bool on)
{
    if (on != _richText) {
        _richText = on;
        ApplyText();
    }
}

void RichTextLabel::SetFontSize(double pixels)
{
    // Zero, negative and NaN sizes are ignored. The fraction is kept in `_fontSize`, while the
    // layout gets whole pixels: 18.5 is shown at 19.
    if (pixels > 0 && pixels != _fontSize) {
        _fontSize = pixels;
        _shownFontSize = qRound(pixels);
        _layout.SetFontSize(_shownFontSize);
        InvalidateFit();
        SetVisualDirty();
    }
}

void RichTextLabel::SetAutoSizing(double minimum)
{
    // Negative values become 0, which turns auto-sizing off. The shown size changes at the next
    // SyncBox().
    const double value = std::max(0.0, minimum);
    if (value != _autoSizeMin) {
        _autoSizeMin = value;
        InvalidateFit();
        SetVisualDirty();
    }
}

double RichTextLabel::shownFontSize() const
{
    SyncBox();
    return _shownFontSize;
}

// Expects the layout to have the box's width already, since wrapped height depends on it. A
// minimum of 0, or one not below the font size, restores the plain rounded size.
void RichTextLabel::FitFontSize(QSizeF box) const
{
    const int base = qRound(_fontSize);
    if (_autoSizeMin <= 0 || _autoSizeMin >= _fontSize) {
        if (_shownFontSize != base) {
            _shownFontSize = base;
            _layout.SetFontSize(base);
        }
        return;
    }
    if (_fitValid && box == _fitBox) {
        return;
    }
    _fitValid = true;
    _fitBox = box;
    // Half a unit of slack: sizes are rounded to whole units elsewhere.
    const auto fits = [this, box](int size) {
        // Each probe leaves its size in the layout, so the chosen size is set again at the end. An
        // empty box dimension counts as fitting.
        _layout.SetFontSize(size);
        if (_wrap) {
            return box.height() <= 0 || _layout.PreferredHeight() <= box.height() + 0.5;
        }
        return box.width() <= 0 || _layout.PreferredWidth() <= box.width() + 0.5;
    };
    int chosen = std::max(1, qRound(_autoSizeMin));
    if (fits(base)) {
        chosen = base;
    } else {
        // The largest size in [minimum, base) that fits, else the minimum.
        int low = chosen;
        // A minimum of 31.6 with a font size of 32 rounds to 32, so `low` starts above `high`, the
        // loop is skipped and 32 is kept.
        int high = base - 1;
        while (low < high) {
            // Rounds up so that `low = mid` always advances; with 10 and 11 left, rounding down
            // would probe 10 forever. From 10 to 31 the first probe is 21. The minimum itself is
            // never probed.
            const int mid = low + (high - low + 1) / 2;
            if (fits(mid)) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        chosen = low;
    }
    _shownFontSize = chosen;
    _layout.SetFontSize(chosen);
}

void RichTextLabel::SetEnableWordWrapping(bool on)
{
    if (on != _wrap) {
        _wrap = on;
        _layout.SetWordWrap(on ? RichTextLayout::WordWrap::On : RichTextLayout::WordWrap::Off);
        InvalidateFit();
        SetVisualDirty();
    }
}

void RichTextLabel::SetAlignment(TextAnchor anchor)
{
    static const HorizontalAlignment columns[]
        = {HorizontalAlignment::Left, HorizontalAlignment::Center, HorizontalAlignment::Right};
    static const VerticalAlignment rows[]
        = {VerticalAlignment::Top, VerticalAlignment::Middle, VerticalAlignment::Bottom};
    // Needs anchors numbered 0 to 8, row by row from the upper left: 5 gives column 2 (Right) and
    // row 1 (Middle).
    SetHorizontalAlignment(columns[int(anchor) % 3]);
    SetVerticalAlignment(rows[int(anchor) / 3]);
}

void RichTextLabel::SetHorizontalAlignment(HorizontalAlignment alignment)
{
    // The font fit is kept, as alignment moves lines without changing their size.
    _horizontal = alignment;
    _layout.SetHorizontalAlignment(alignment);
    SetVisualDirty();
}

void RichTextLabel::SetVerticalAlignment(VerticalAlignment alignment)
{
    _vertical = alignment;
    _layout.SetVerticalAlignment(alignment);
    SetVisualDirty();
}

void RichTextLabel::SetOverflowMode(Overflow overflow)
{
    _overflow = overflow;
    _layout.SetOverflow(overflow);
    SetVisualDirty();
}

void RichTextLabel::SetMargins(const Margins &margins)
{
    _margins = margins;
    _layout.SetMargins(margins);
    InvalidateFit();
    SetVisualDirty();
}

void RichTextLabel::SetLineSpacing(double pixels)
{
    _layout.SetLineSpacing(pixels);
    InvalidateFit();
    SetVisualDirty();
}

void RichTextLabel::SetParagraphSpacing(double pixels)
{
    _layout.SetParagraphSpacing(pixels);
    InvalidateFit();
    SetVisualDirty();
}

void RichTextLabel::SyncBox() const
{
    if (!gameObject()) {
        return;
    }
    const QSizeF size = RectUtility::Size(gameObject());
    // Without wrapping the box width only aligns; lines are never cut by it.
    _layout.SetWidth(size.width() > 0 ? size.width() : 0);
    _layout.SetHeight(size.height() > 0 ? size.height() : 0);
    // Must come last, because fitting measures at the width set above.
    FitFontSize(size);
}

RichTextLayout &RichTextLabel::Layout() const
{
    SyncBox();
    return _layout;
}

double RichTextLabel::preferredWidth() const
{
    SyncBox();
    const BaseSizeScope base(*this);
    return _layout.PreferredWidth();
}

double RichTextLabel::preferredHeight() const
{
    SyncBox();
    const BaseSizeScope base(*this);
    return _layout.PreferredHeight();
}

QSizeF RichTextLabel::GetPreferredValues(double width) const
{
    SyncBox();
    const BaseSizeScope base(*this);
    const double w = _layout.PreferredWidth();
    // Only the height depends on `width`; the width returned is the unwrapped wish of the text.
    const double h = _layout.PreferredHeight(width > 0 ? width : 0);
    return QSizeF(w, h);
}

int RichTextLabel::LineCount() const
{
    return Layout().LineCount();
}

std::vector<qreal> RichTextLabel::LineHeights() const
{
    return Layout().LineHeights();
}

QPointF RichTextLabel::LocalToBox(QPointF local) const
{
    const QRectF r = RectUtility::Rect(gameObject());
    // With y up, bottom() is the upper edge. For a 100 by 60 rectangle with a centred pivot, local
    // (-50, 30) becomes (0, 0) and the pivot becomes (50, 30).
    return QPointF(local.x() - r.left(), r.bottom() - local.y());
}

std::optional<QString> RichTextLabel::LinkAtLocalPoint(QPointF local) const
{
    return Layout().LinkAt(LocalToBox(local));
}

std::optional<QString> RichTextLabel::LinkAtScreenPoint(QPointF screenPoint) const
{
    QPointF local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(gameObject(), screenPoint, &local)) {
        return std::nullopt;
    }
    return LinkAtLocalPoint(local);
}

std::optional<QPointF> RichTextLabel::LinkCenterOnScreen(const QString &id) const
{
    const QList<QRectF> rects = Layout().LinkRects(id);
    if (rects.isEmpty()) {
        return std::nullopt;
    }
    const QPointF box = rects.first().center();
    const QRectF r = RectUtility::Rect(gameObject());
    // Inverse of LocalToBox().
    const QPointF local(box.x() + r.left(), r.bottom() - box.y());
    const QPointF canvas = RectUtility::LocalToCanvas(gameObject()).map(local);
    return RectUtility::CanvasToScreen(gameObject(), canvas);
}

QStringList RichTextLabel::LinkIds() const
{
    QStringList ids;
    for (const RichText::Run &run : _layout.Text().runs) {
        // A link split into several runs is listed once. Only the last identifier is compared, so
        // a, b, a gives three entries.
        if (run.link && (ids.isEmpty() || ids.last() != *run.link)) {
            ids.append(*run.link);
        }
    }
    return ids;
}

void RichTextLabel::Paint(QPainter &painter, QSizeF size, double alpha)
{
    const QColor effective = EffectiveColor();
    const double opacity = alpha * effective.alphaF();
    if (opacity <= 0 || _layout.Text().text.isEmpty()) {
        return;
    }
    QColor base = effective;
    // The colour's alpha is already in `opacity`. With both alphas at 0.5 the text is drawn at
    // 0.25; keeping it here would count it twice.
    base.setAlpha(255);
    _layout.SetColor(base);
    // The box is the painted rectangle: no walk up the tree to find its size again.
    _layout.SetWidth(std::max(0.0, size.width()));
    _layout.SetHeight(std::max(0.0, size.height()));
    _layout.Paint(painter, QPointF(0, 0), opacity);
}

QRectF RichTextLabel::PaintBounds(QSizeF size) const
{
    QRectF bounds(QPointF(0, 0), size);
    if (_overflow != Overflow::Overflow || _layout.Text().text.isEmpty()) {
        return bounds;
    }
    // Either side, whatever the alignment: cheap and never too small.
    _layout.SetWidth(std::max(0.0, size.width()));
    _layout.SetHeight(std::max(0.0, size.height()));
    // Measured before preferredWidth(), which syncs the layout back to the object's own rectangle.
    // A preferred height of 60 in a box of 40 adds 20 above and below.
    const double excessHeight = std::max(0.0, _layout.PreferredHeight() - size.height());
    // preferredWidth() measures at the full font size, so shrunken text stays within these bounds.
    const double excessWidth = _wrap ? 0.0 : std::max(0.0, preferredWidth() - size.width());
    return bounds.adjusted(-excessWidth, -excessHeight, excessWidth, excessHeight);
}

void RichTextLabel::Describe(QJsonObject &out) const
{
    DescribeGraphic(out);
    out.insert(QStringLiteral("text"), _text);
    out.insert(QStringLiteral("plainText"), plainText());
    out.insert(QStringLiteral("fontSize"), _fontSize);
    // shownFontSize() syncs the box first, so the reported size matches the current rectangle.
    if (_autoSizeMin > 0) {
        out.insert(QStringLiteral("shownFontSize"), shownFontSize());
    }
    const QStringList links = LinkIds();
    if (!links.isEmpty()) {
        out.insert(QStringLiteral("links"), QJsonArray::fromStringList(links));
    }
}

} // namespace Platform
