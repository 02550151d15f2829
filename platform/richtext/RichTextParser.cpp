/*
 * Turns label markup into plain text and styled runs in one forward pass. The main loop copies
 * text up to each '<' and tries to read a tag there: an accepted tag changes the stacks and
 * counters of open styles, a refused one is copied into the text. Before a style changes, the text
 * gathered so far is closed as a run, so one style holds for the whole run. A gradient's extent is
 * known only later, so runs under one carry its index until the pass ends, and are then split into
 * coloured pieces.
 */
#include "platform/richtext/RichTextParser.h"

#include "platform/richtext/RichTextColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QVarLengthArray>

namespace Platform {

namespace {

// Larger sizes are refused as malformed: a hostile size would cost a huge glyph cache.
constexpr qreal MAX_SIZE = 512;
constexpr qreal MAX_PERCENT = 1000;

enum class Kind
{
    Color,
    Mark,
    Link,
    Gradient,
    Size,
    Underline,
    Bold,
    Italic,
    Unknown
};

Kind KindOf(QStringView name)
{
    struct Entry
    {
        const char *name;
        Kind kind;
    };
    static constexpr Entry kKinds[] = {
        {"color", Kind::Color},
        {"mark", Kind::Mark},
        {"link", Kind::Link},
        {"gradient", Kind::Gradient},
        {"size", Kind::Size},
        {"u", Kind::Underline},
        {"b", Kind::Bold},
        {"i", Kind::Italic},
    };
    for (const Entry &entry : kKinds) {
        if (name.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) {
            return entry.kind;
        }
    }
    return Kind::Unknown;
}

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsAsciiLetter(c) || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

struct Attribute
{
    QStringView name;
    QStringView value;
};

// The inside of one tag, between '<' and '>'. It never holds '<', '>' or a line feed.
struct Tag
{
    bool closing = false;
    Kind kind = Kind::Unknown;
    bool hasValue = false;
    QStringView value;
    QVarLengthArray<Attribute, 6> attributes;
};

// name ['=' value] {blanks name '=' value} [blanks]; values are "quoted", 'quoted' or bare.
bool ReadValue(QStringView body, qsizetype &i, QStringView &value)
{
    const qsizetype n = body.size();
    // A quoted value runs to the next quote of the same kind, so "it's" keeps its apostrophe.
    // Without a closing quote the read fails and i stays on the opening quote.
    if (i < n && (body[i] == u'"' || body[i] == u'\'')) {
        const QChar quote = body[i];
        const qsizetype from = i + 1;
        const qsizetype to = body.indexOf(quote, from);
        if (to < 0) {
            return false;
        }
        value = body.sliced(from, to - from);
        i = to + 1;
        return true;
    }
    const qsizetype from = i;
    while (i < n && !IsBlank(body[i]) && body[i] != u'"' && body[i] != u'\'' && body[i] != u'=') {
        ++i;
    }
    value = body.sliced(from, i - from);
    return i > from;
}

// Reads the whole body or fails; a valid beginning with something else after it is not enough. It
// judges only the syntax and the name, and Open or Close then decides whether the value and
// attributes suit the kind. On failure the tag may be partly filled, so the caller must not use
// it.
bool ReadTag(QStringView body, Tag &tag)
{
    const qsizetype n = body.size();
    qsizetype i = 0;
    if (i < n && body[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    if (i >= n || !IsAsciiLetter(body[i])) {
        return false;
    }
    // The name is letters only, so "b1" is read as "b" followed by '1', which is not a blank, and
    // the tag is refused.
    while (i < n && IsAsciiLetter(body[i])) {
        ++i;
    }
    tag.kind = KindOf(body.sliced(nameStart, i - nameStart));
    if (tag.kind == Kind::Unknown) {
        return false;
    }
    if (tag.closing) {
        while (i < n && IsBlank(body[i])) {
            ++i;
        }
        return i == n;
    }
    if (i < n && body[i] == u'=') {
        ++i;
        tag.hasValue = true;
        if (!ReadValue(body, i, tag.value)) {
            return false;
        }
    }
    while (i < n) {
        // At least one blank must stand before an attribute, and none may surround its '='. In
        // color="red"x="1" the x directly after the quote makes the read fail.
        if (!IsBlank(body[i])) {
            return false;
        }
        while (i < n && IsBlank(body[i])) {
            ++i;
        }
        if (i == n) {
            break;
        }
        const qsizetype attrStart = i;
        while (i < n && IsNameChar(body[i])) {
            ++i;
        }
        if (i == attrStart || i >= n || body[i] != u'=') {
            return false;
        }
        Attribute attribute;
        attribute.name = body.sliced(attrStart, i - attrStart);
        ++i;
        if (!ReadValue(body, i, attribute.value)) {
            return false;
        }
        tag.attributes.append(attribute);
    }
    return true;
}

// The sign or suffix picks the unit, and the rest must be a plain number: "+4" is a delta of 4,
// "150%" a percentage, and "12px" the same as "12". The sign is tested first, so "+4%" becomes a
// delta and is refused at the '%'.
std::optional<RichText::FontSize> ParseSize(QStringView value)
{
    RichText::FontSize size;
    if (value.startsWith(u'+') || value.startsWith(u'-')) {
        size.unit = RichText::FontSize::Unit::Delta;
    } else if (value.endsWith(u'%')) {
        size.unit = RichText::FontSize::Unit::Percent;
        value.chop(1);
    } else if (value.endsWith(u"px", Qt::CaseInsensitive)) {
        value.chop(2);
    }
    const bool negative = value.startsWith(u'-');
    if (size.unit == RichText::FontSize::Unit::Delta) {
        value = value.sliced(1);
    }
    // Digits with at most one decimal point; no exponent, no second sign, no other unit.
    bool point = false;
    bool digit = false;
    for (QChar c : value) {
        if (c == u'.' && !point) {
            point = true;
        } else if (c.unicode() >= '0' && c.unicode() <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    const qreal number = value.toDouble();
    switch (size.unit) {
    case RichText::FontSize::Unit::Pixels:
        if (number <= 0 || number > MAX_SIZE) {
            return std::nullopt;
        }
        break;
    // Bounds the amount of the change whatever its sign: "-512" passes and "-513" is refused. Zero
    // is allowed here, unlike in the other two units.
    case RichText::FontSize::Unit::Delta:
        if (number > MAX_SIZE) {
            return std::nullopt;
        }
        break;
    case RichText::FontSize::Unit::Percent:
        if (number <= 0 || number > MAX_PERCENT) {
            return std::nullopt;
        }
        break;
    }
    size.value = negative ? -number : number;
    return size;
}

// Colours spread over [start, end) of the plain text; end is -1 while the tag is open.
struct Gradient
{
    int start = 0;
    int end = 0;
    std::vector<QColor> stops;
};

// Holds the state of one pass over one string. It keeps a reference to the markup, which must
// outlive it, and Run moves the text out, so a Parser serves for a single Run.
class Parser final
{
public:
    explicit Parser(const QString &markup) : _markup(markup) { _text.reserve(markup.size()); }

    RichText Run()
    {
        const QChar *data = _markup.constData();
        const qsizetype n = _markup.size();
        qsizetype i = 0;
        while (i < n) {
            // Copy the plain stretch up to the next '<' in one go.
            qsizetype lt = i;
            while (lt < n && data[lt] != u'<') {
                ++lt;
            }
            if (lt > i) {
                _text.append(data + i, lt - i);
                i = lt;
            }
            if (i >= n) {
                break;
            }
            // A tag ends at the first '>' unless a '<' or a line feed comes first. Since every
            // attempt stops at the next '<', attempts never overlap: linear on any input.
            qsizetype end = i + 1;
            while (end < n && data[end] != u'>' && data[end] != u'<' && data[end] != u'\n') {
                ++end;
            }
            // Apply changes nothing when it returns false, so the same '<' can be tried again
            // below as a quoted link and, failing that, be copied as text.
            if (end < n && data[end] == u'>' && Apply(QStringView(data + i + 1, end - i - 1))) {
                i = end + 1;
                continue;
            }
            // A quoted link identifier is a game command and may hold '<' and '>': it ends at '">'.
            if (const qsizetype close = QuotedLinkEnd(i);
                close > 0 && Apply(QStringView(data + i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
            // A refused tag is copied with its '>', but a stretch cut short by '<' or a line feed
            // stops before that character, which the next round examines. In "<b c<i>" the text
            // gains "<b c", and "<i>" is still read as a tag.
            const qsizetype literalEnd = (end < n && data[end] == u'>') ? end + 1 : end;
            _text.append(data + i, literalEnd - i);
            i = literalEnd;
        }
        // Closes the last stretch while the tags left open are still in force. The order from here
        // on matters: ExpandGradients needs the end of each gradient and reads _text, so _text may
        // be moved out only after it.
        Flush();
        for (Gradient &gradient : _gradients) {
            if (gradient.end < 0) {
                gradient.end = int(_text.size());
            }
        }
        RichText result;
        result.runs = ExpandGradients();
        result.text = std::move(_text);
        return result;
    }

private:
    // For a '<link="' at `lt`, the index of the '>' of the first '">' after it on the same line,
    // or 0. Remembers the last search so that every character is scanned at most once.
    qsizetype QuotedLinkEnd(qsizetype lt)
    {
        constexpr QLatin1StringView PREFIX("<link=\"");
        if (!QStringView(_markup).sliced(lt).startsWith(PREFIX, Qt::CaseInsensitive)) {
            return 0;
        }
        const qsizetype from = lt + PREFIX.size();
        // Reuses the last search when this link starts inside the stretch it covered: no '">' was
        // met before _linkScanTo, so the answer is the same. A line full of unclosed link openings
        // is therefore not scanned again for each of them.
        if (from < _linkScanFrom || from >= _linkScanTo) {
            const QChar *data = _markup.constData();
            const qsizetype n = _markup.size();
            qsizetype k = from;
            while (k < n && data[k] != u'\n' && !(data[k] == u'>' && data[k - 1] == u'"')) {
                ++k;
            }
            _linkScanFrom = from;
            _linkScanTo = k;
            _linkScanFound = k < n && data[k] == u'>';
        }
        return _linkScanFound ? _linkScanTo : 0;
    }

    struct Pending
    {
        RichText::Run run;
        int gradient = -1; // index into _gradients when the colour comes from a gradient
    };

    // Returns true only if the tag took effect. When ReadTag succeeds, the answer of Open or Close
    // is final here, so the looser link rule below is tried only for a body that ReadTag could not
    // read.
    bool Apply(QStringView body)
    {
        Tag tag;
        if (ReadTag(body, tag)) {
            return tag.closing ? Close(tag.kind) : Open(tag);
        }
        // Game commands may hold double quotes: <link="say "hi""> names the link `say "hi"`.
        constexpr QStringView LINK_PREFIX = u"link=\"";
        if (body.size() > LINK_PREFIX.size() && body.startsWith(LINK_PREFIX, Qt::CaseInsensitive)
            && body.endsWith(u'"')) {
            Tag link;
            link.kind = Kind::Link;
            link.hasValue = true;
            link.value = body.sliced(LINK_PREFIX.size(), body.size() - LINK_PREFIX.size() - 1);
            return Open(link);
        }
        return false;
    }

    // Each case makes its checks before the first Flush, so a refused tag leaves the runs and
    // stacks untouched.
    bool Open(const Tag &tag)
    {
        const bool bare = !tag.hasValue && tag.attributes.isEmpty();
        const bool valueOnly = tag.hasValue && tag.attributes.isEmpty();
        switch (tag.kind) {
        case Kind::Underline:
        case Kind::Bold:
        case Kind::Italic: {
            if (!bare) {
                return false;
            }
            Flush();
            // A counter rather than a flag: in <b><b>x</b>y</b> both x and y are bold.
            ++Depth(tag.kind);
            return true;
        }
        case Kind::Color: {
            const auto color = valueOnly ? RichTextColor::Parse(tag.value) : std::nullopt;
            if (!color) {
                return false;
            }
            Flush();
            _colors.push_back({*color, ++_sequence});
            return true;
        }
        case Kind::Mark: {
            const auto color = tag.hasValue ? RichTextColor::Parse(tag.value) : std::nullopt;
            if (!color) {
                return false;
            }
            Flush();
            _marks.push_back(*color);
            return true;
        }
        case Kind::Link: {
            if (!valueOnly) {
                return false;
            }
            Flush();
            _links.push_back(tag.value.toString());
            return true;
        }
        case Kind::Size: {
            const auto size = valueOnly ? ParseSize(tag.value) : std::nullopt;
            if (!size) {
                return false;
            }
            Flush();
            _sizes.push_back(*size);
            return true;
        }
        case Kind::Gradient:
            return OpenGradient(tag);
        case Kind::Unknown:
            break;
        }
        return false;
    }

    bool OpenGradient(const Tag &tag)
    {
        if (!tag.hasValue || tag.value.compare(u"Horizontal", Qt::CaseInsensitive) != 0) {
            return false;
        }
        Gradient gradient;
        for (const Attribute &attribute : tag.attributes) {
            // Stops are the colorN attributes in the order written; others are ignored.
            if (!attribute.name.startsWith(u"color", Qt::CaseInsensitive)) {
                continue;
            }
            // 5 is the length of "color". Names such as "color" or "colorA" have no number and are
            // skipped. The number does not sort the stops: with color2 written before color1, the
            // gradient begins with color2.
            const QStringView number = attribute.name.sliced(5);
            bool numeric = !number.isEmpty();
            for (QChar c : number) {
                numeric = numeric && c.isDigit();
            }
            if (!numeric) {
                continue;
            }
            const auto color = RichTextColor::Parse(attribute.value);
            if (!color) {
                return false;
            }
            gradient.stops.push_back(*color);
        }
        if (gradient.stops.empty()) {
            return false;
        }
        Flush();
        gradient.start = int(_text.size());
        gradient.end = -1;
        _gradients.push_back(std::move(gradient));
        // Stores an index, since a pointer would dangle when _gradients grows. Entries are not
        // removed from _gradients, so the index stays right after the tag closes, when pending
        // runs still use it.
        _openGradients.push_back({int(_gradients.size()) - 1, ++_sequence});
        return true;
    }

    bool Close(Kind kind)
    {
        switch (kind) {
        case Kind::Underline:
        case Kind::Bold:
        case Kind::Italic:
            if (Depth(kind) == 0) {
                return false;
            }
            Flush();
            --Depth(kind);
            return true;
        case Kind::Color:
            return Pop(_colors);
        case Kind::Mark:
            return Pop(_marks);
        case Kind::Link:
            return Pop(_links);
        case Kind::Size:
            return Pop(_sizes);
        case Kind::Gradient:
            if (_openGradients.empty()) {
                return false;
            }
            Flush();
            _gradients[_openGradients.back().first].end = int(_text.size());
            _openGradients.pop_back();
            return true;
        case Kind::Unknown:
            break;
        }
        return false;
    }

    // Flush must come before pop_back, because the text gathered so far still belongs to the style
    // being removed. An empty stack means there is nothing to close, and the false result keeps
    // the tag in the text.
    template <class Stack> bool Pop(Stack &stack)
    {
        if (stack.empty()) {
            return false;
        }
        Flush();
        stack.pop_back();
        return true;
    }

    int &Depth(Kind kind)
    {
        return kind == Kind::Underline ? _underline : kind == Kind::Bold ? _bold : _italic;
    }

    // Closes the stretch since the last style change as a run in the style in force.
    void Flush()
    {
        const int end = int(_text.size());
        if (end == _segmentStart) {
            return;
        }
        Pending pending;
        RichText::Run &run = pending.run;
        run.start = _segmentStart;
        run.length = end - _segmentStart;
        _segmentStart = end;
        // The colour comes from whichever of colour and gradient was opened last.
        const std::uint64_t colorSeq = _colors.empty() ? 0 : _colors.back().second;
        const std::uint64_t gradientSeq = _openGradients.empty() ? 0 : _openGradients.back().second;
        // Sequence numbers start at 1, so 0 means that none is open. With a colour numbered 1 and
        // a gradient numbered 2 the gradient wins, and once it closes the colour applies again.
        if (colorSeq > gradientSeq) {
            run.color = _colors.back().first;
        } else if (gradientSeq > 0) {
            pending.gradient = _openGradients.back().first;
        }
        if (!_marks.empty()) {
            run.mark = _marks.back();
        }
        if (!_links.empty()) {
            run.link = _links.back();
        }
        if (!_sizes.empty()) {
            run.size = _sizes.back();
        }
        run.underline = _underline > 0;
        run.bold = _bold > 0;
        run.italic = _italic > 0;
        const bool styled = run.color || run.mark || run.link || run.size || run.underline
                            || run.bold || run.italic || pending.gradient >= 0;
        if (!styled) {
            return;
        }
        // Joins touching runs of equal style, as in <b>a</b><b>b</b>, into one. The probe is the
        // last run moved to the new position, so == can differ only by style. The gradient index
        // must match as well, since a gradient's colour is not in the run yet.
        if (!_pending.empty()) {
            Pending &last = _pending.back();
            RichText::Run probe = last.run;
            probe.start = run.start;
            probe.length = run.length;
            if (last.run.end() == run.start && last.gradient == pending.gradient && probe == run) {
                last.run.length += run.length;
                return;
            }
        }
        _pending.push_back(std::move(pending));
    }

    // Gives each character under a gradient its own interpolated colour.
    std::vector<RichText::Run> ExpandGradients()
    {
        std::vector<RichText::Run> runs;
        if (_gradients.empty()) {
            runs.reserve(_pending.size());
            for (Pending &pending : _pending) {
                runs.push_back(std::move(pending.run));
            }
            return runs;
        }
        // Shown characters before each index: a surrogate pair is one, a line feed none.
        const qsizetype n = _text.size();
        // Has one entry more than the text has characters, because a gradient may end at the
        // text's length. For "a\nb" the entries are 0, 1, 1, 2, so b takes step 1 of a gradient
        // over 2 shown characters.
        std::vector<int> points(std::size_t(n) + 1, 0);
        for (qsizetype k = 0; k < n; ++k) {
            const bool trailing
                = _text[k].isLowSurrogate() && k > 0 && _text[k - 1].isHighSurrogate();
            // A line feed shows nothing and takes no colour step.
            const bool counts = !trailing && _text[k] != u'\n';
            points[std::size_t(k) + 1] = points[std::size_t(k)] + (counts ? 1 : 0);
        }
        for (Pending &pending : _pending) {
            if (pending.gradient < 0) {
                Append(runs, std::move(pending.run));
                continue;
            }
            const Gradient &gradient = _gradients[std::size_t(pending.gradient)];
            const int first = points[std::size_t(gradient.start)];
            // Counts over the whole gradient rather than this run, so the colours carry on evenly
            // through bold or link tags inside it.
            const int count = points[std::size_t(gradient.end)] - first;
            const RichText::Run &whole = pending.run;
            int k = whole.start;
            while (k < whole.end()) {
                int next = k + 1;
                if (next < whole.end() && _text[k].isHighSurrogate()
                    && _text[next].isLowSurrogate()) {
                    ++next;
                }
                RichText::Run piece = whole;
                piece.start = k;
                piece.length = next - k;
                piece.color = Interpolate(gradient.stops, points[std::size_t(k)] - first, count);
                Append(runs, std::move(piece));
                k = next;
            }
        }
        return runs;
    }

    static QColor Interpolate(const std::vector<QColor> &stops, int index, int count)
    {
        // With one stop or one character there is nothing to spread, and a count of 1 would make
        // the division below divide by zero.
        if (stops.size() == 1 || count <= 1) {
            return stops.front();
        }
        // Scales the position to the stops. With 3 stops and 5 characters, index 1 gives t = 0.5,
        // halfway between the first two stops, and index 4 gives t = 2.
        const qreal t = qreal(index) / qreal(count - 1) * qreal(stops.size() - 1);
        // For the last character t is the index of the last stop. The limit keeps low + 1 inside
        // the vector, and f then becomes 1, which yields exactly the last stop.
        const std::size_t low = std::min(std::size_t(t), stops.size() - 2);
        const qreal f = t - qreal(low);
        const QColor &a = stops[low];
        const QColor &b = stops[low + 1];
        auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
        return QColor(mix(a.red(), b.red()),
                      mix(a.green(), b.green()),
                      mix(a.blue(), b.blue()),
                      mix(a.alpha(), b.alpha()));
    }

    // Adds a run, or lengthens the previous one when they touch and look the same. Neighbouring
    // characters whose interpolated colours round to equal values thus share a run instead of
    // having one each.
    static void Append(std::vector<RichText::Run> &runs, RichText::Run run)
    {
        if (!runs.empty() && runs.back().end() == run.start) {
            RichText::Run probe = runs.back();
            probe.start = run.start;
            probe.length = run.length;
            if (probe == run) {
                runs.back().length += run.length;
                return;
            }
        }
        runs.push_back(std::move(run));
    }

    const QString &_markup;
    qsizetype _linkScanFrom = 0; // the last search for '">' went from here
    qsizetype _linkScanTo = 0;   // to here: the '>' it found, or the line feed or end it met
    bool _linkScanFound = false;
    QString _text;
    int _segmentStart = 0;
    std::vector<Pending> _pending;

    std::uint64_t _sequence = 0;
    std::vector<std::pair<QColor, std::uint64_t>> _colors;
    std::vector<std::pair<int, std::uint64_t>> _openGradients;
    std::vector<Gradient> _gradients;
    std::vector<QColor> _marks;
    std::vector<QString> _links;
    std::vector<RichText::FontSize> _sizes;
    int _underline = 0;
    int _bold = 0;
    int _italic = 0;
};

} // namespace

RichText RichTextParser::Parse(const QString &markup)
{
    return Parser(markup).Run();
}

QString RichTextParser::PlainText(const QString &markup)
{
    // Makes the same full parse and drops the runs, so both functions agree on which tags stay in
    // the text.
    return Parser(markup).Run().text;
}

} // namespace Platform
