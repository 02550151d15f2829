/*
 * Turns text with bracketed colour sequences and "$br#" marks into rich text in three stages.
 * PrepareText rewrites the buffer in place, MatchAnsiAt measures each sequence, and TagWriter
 * turns its parameters into opening or closing tags. Convert drives these stages and copies the
 * plain text between sequences into the result. Colours are looked up in kColors through keys
 * packed into numbers. StripAnsiCodes goes its own way through the regular expression, so the hand
 * scanner and AnsiRegex have to accept the same sequences.
 */
#include "text/AnsiToRichTextConverter.h"

#include "launcher/LogUtils.h"

#include <array>

namespace {

struct ColorEntry
{
    const char16_t *key;
    const char16_t *color;
};

// Backgrounds carry an alpha byte of 33, except "40", which the server's palette gives 30.
constexpr std::array<ColorEntry, 30> kColors = {{
    {u"30", u"#000000"},     {u"31", u"#FF0000"},     {u"32", u"#00FF00"},
    {u"33", u"#FFFF00"},     {u"34", u"#0000FF"},     {u"35", u"#FF00FF"},
    {u"36", u"#00FFFF"},     {u"37", u"#FFFFFF"},     {u"40", u"#00000030"},
    {u"41", u"#FF000033"},   {u"42", u"#00FF0033"},   {u"43", u"#FFFF0033"},
    {u"44", u"#0000FF33"},   {u"45", u"#FF00FF33"},   {u"46", u"#00FFFF33"},
    {u"47", u"#FFFFFF33"},   {u"1;31", u"#FF4444"},   {u"1;32", u"#44FF44"},
    {u"1;33", u"#FFFF44"},   {u"1;34", u"#4444FF"},   {u"1;35", u"#FF44FF"},
    {u"1;36", u"#44FFFF"},   {u"1;37", u"#FFFFFF"},   {u"41;1", u"#FF444433"},
    {u"42;1", u"#44FF4433"}, {u"43;1", u"#FFFF4433"}, {u"44;1", u"#4444FF33"},
    {u"45;1", u"#FF44FF33"}, {u"46;1", u"#44FFFF33"}, {u"47;1", u"#FFFFFF33"},
}};

constexpr QChar ESC = QChar(0x1B);

// A key of at most four ASCII characters packed into one number, for a cheap comparison.
constexpr quint64 Pack(const char16_t *key, qsizetype size)
{
    // The length goes in first, so a key of two characters can't equal one of three: "31" packs to
    // 0x000200330031. Four characters fill all 64 bits and push the length out, which is why
    // FindColor accepts no more than four.
    quint64 packed = quint64(size);
    for (qsizetype i = 0; i < size; ++i) {
        packed = (packed << 16) | key[i];
    }
    return packed;
}

constexpr qsizetype Length(const char16_t *key)
{
    qsizetype n = 0;
    while (key[n] != 0) {
        ++n;
    }
    return n;
}

// Index i here belongs to entry i of kColors, and FindColor relies on that to turn a match back
// into an entry. The numbers are computed from the table at compile time, so a new colour needs no
// edit here, but its key must have two to four characters.
constexpr std::array<quint64, kColors.size()> kPackedKeys = [] {
    std::array<quint64, kColors.size()> packed{};
    for (std::size_t i = 0; i < kColors.size(); ++i) {
        packed[i] = Pack(kColors[i].key, Length(kColors[i].key));
    }
    return packed;
}();

const ColorEntry *FindColor(QStringView key)
{
    if (key.size() < 2 || key.size() > 4) {
        return nullptr;
    }
    const quint64 packed = Pack(key.utf16(), key.size());
    for (std::size_t i = 0; i < kPackedKeys.size(); ++i) {
        if (kPackedKeys[i] == packed) {
            return &kColors[i];
        }
    }
    return nullptr;
}

bool IsAsciiDigit(QChar c)
{
    // Matches what \d accepts in AnsiRegex, which does not ask for Unicode digits.
    return c >= u'0' && c <= u'9';
}

// Length of the colour sequence "[" (digits ";")* digits "m" starting at `from`, or 0.
qsizetype MatchAnsiAt(QStringView text, qsizetype from)
{
    qsizetype i = from + 1;
    const qsizetype n = text.size();
    for (;;) {
        const qsizetype digitsStart = i;
        while (i < n && IsAsciiDigit(text[i])) {
            ++i;
        }
        // A number is required before each ";" and before the "m", so "[m" and "[1;m" give 0, as
        // does text that ends inside a sequence. For "[1;32m" the scan reaches "m" at from + 5 and
        // the length is 6.
        if (i == digitsStart || i == n) {
            return 0;
        }
        if (text[i] == u'm') {
            return i + 1 - from;
        }
        if (text[i] != u';') {
            return 0;
        }
        ++i;
    }
}

// "$br#" to a line feed, then every ESC removed, in one pass and in place (the text only
// shrinks, so the write position never passes the read position).
void PrepareText(QString &text)
{
    const qsizetype n = text.size();
    QChar *p = text.data();
    QChar *d = p;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        // The i + 3 < n test keeps the look-ahead inside the text. Adding 3 here plus the loop's
        // own step passes over the four characters that became one.
        if (c == u'$' && i + 3 < n && p[i + 1] == u'b' && p[i + 2] == u'r' && p[i + 3] == u'#') {
            *d++ = u'\n';
            i += 3;
        } else if (c != ESC) {
            *d++ = c;
        }
    }
    text.truncate(d - p);
}

// Appends tags for one conversion and counts those still open, because a reset closes them
// together. A new colour does not close the one before it: "[31m[32m" leaves two color tags open,
// and CloseAll then writes two closing tags. It holds only a reference, so the output string must
// outlive it.
class TagWriter
{
public:
    explicit TagWriter(QString &out) : _out(out) {}

    void Apply(const ColorEntry &entry)
    {
        // Background keys are the ones starting with "4"; their colours have eight hex digits, 9
        // characters with the "#", against 7 for text colours. A table entry that broke this
        // pairing would be cut short or read past its end.
        const QStringView color(entry.color, entry.key[0] == u'4' ? 9 : 7);
        if (entry.key[0] == u'4') {
            _out += QLatin1String("<mark=");
            _out += color;
            _out += QLatin1String(" style=\"background-color: ");
            _out += color;
            _out += QLatin1String("; padding: 2.75em;\">");
            ++_openMarks;
        } else {
            _out += QLatin1String("<color=");
            _out += color;
            _out += u'>';
            ++_openColors;
        }
    }

    void CloseAll()
    {
        for (; _openColors > 0; --_openColors) {
            _out += QLatin1String("</color>");
        }
        for (; _openMarks > 0; --_openMarks) {
            _out += QLatin1String("</mark>");
        }
    }

    // The parameters of one sequence: digit runs separated by ";" (the scanner checked that).
    void Sequence(QStringView parameters)
    {
        const qsizetype n = parameters.size();
        // A number made only of zeros ("0", "00") turns the whole sequence into a reset, wherever
        // it stands: "2;37;0" closes the open tags and its 37 opens nothing.
        bool hasZero = false;
        bool separated = false;
        for (qsizetype start = 0; start < n;) {
            qsizetype end = start;
            bool zero = true;
            while (end < n && parameters[end] != u';') {
                zero = zero && parameters[end] == u'0';
                ++end;
            }
            hasZero = hasZero || zero;
            separated = separated || end < n;
            start = end + 1;
        }
        if (hasZero) {
            CloseAll();
            return;
        }
        // The whole is tried before its parts, since "1;32" has a colour of its own, #44FF44.
        // "32;1" is not in the table and reaches the loop below, where "32" gives #00FF00 and "1"
        // is too short to match.
        if (const ColorEntry *whole = FindColor(parameters)) {
            Apply(*whole);
            return;
        }
        if (!separated) {
            return;
        }
        for (qsizetype start = 0; start < n;) {
            qsizetype end = parameters.indexOf(u';', start);
            if (end < 0) {
                end = n;
            }
            if (const ColorEntry *entry = FindColor(parameters.sliced(start, end - start))) {
                Apply(*entry);
            }
            start = end + 1;
        }
    }

private:
    QString &_out;
    int _openColors = 0;
    int _openMarks = 0;
};

} // namespace

const QHash<QString, QString> &AnsiToRichTextConverter::ColorMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const ColorEntry &entry : kColors) {
            m.insert(QString::fromUtf16(entry.key), QString::fromUtf16(entry.color));
        }
        return m;
    }();
    return map;
}

const QRegularExpression &AnsiToRichTextConverter::AnsiRegex()
{
    static const QRegularExpression regex = [] {
        QRegularExpression r(QStringLiteral("\\[(\\d+;)*\\d+m"));
        // Compiles the pattern here instead of during the first match.
        r.optimize();
        return r;
    }();
    return regex;
}

QString AnsiToRichTextConverter::Convert(const QString &text)
{
    if (text.isEmpty()) {
        return text;
    }
    // The copy shares its buffer with `text` until PrepareText writes to it and detaches it, so
    // the caller's string stays as it was.
    return Convert(QString(text));
}

QString AnsiToRichTextConverter::Convert(QString &&text)
{
    if (text.isEmpty()) {
        return std::move(text);
    }
    QString prepared = std::move(text);
    PrepareText(prepared);
    const bool debug = LogUtils::IsDebugMode();
    if (debug) {
        LogUtils::Log(QStringLiteral("Converting ANSI text: ") + prepared);
    }

    // A hand scanner for AnsiRegex: the same matches, found left to right, in one pass.
    const QStringView view(prepared);
    // `prepared` must not change from here on, because the view points into its buffer.
    QString out;
    out.reserve(prepared.size() + prepared.size() / 2);
    TagWriter tags(out);
    qsizetype copied = 0;
    qsizetype at = view.indexOf(u'[');
    while (at >= 0) {
        const qsizetype length = MatchAnsiAt(view, at);
        if (length == 0) {
            // Goes on just one character later: in "[[31m" the second bracket does start a
            // sequence. `copied` stays where it is, so the characters passed over are still
            // written out later.
            at = view.indexOf(u'[', at + 1);
            continue;
        }
        // The text before a sequence goes out first, so the tags land where the sequence stood.
        // With "a[31mb", `at` is 1 and `length` 4: "a" is copied, "31" goes to the writer without
        // its "[" and "m", `copied` becomes 5, and the result ends up as
        // "a<color=#FF0000>b</color>".
        out += view.sliced(copied, at - copied);
        tags.Sequence(view.sliced(at + 1, length - 2));
        copied = at + length;
        at = view.indexOf(u'[', copied);
    }
    out += view.sliced(copied);
    // Text that ends without a reset still gets its closing tags.
    tags.CloseAll();

    if (debug) {
        LogUtils::LogFormat(QStringLiteral("Converted to rich text: {0}"), out);
    }
    return out;
}

QString AnsiToRichTextConverter::StripAnsiCodes(const QString &text)
{
    if (text.isEmpty()) {
        return text;
    }
    QString out = text;
    out.replace(QStringLiteral("$br#"), QStringLiteral("\n"));
    out.remove(AnsiRegex());
    return out;
}
