// Text through PreprocessCustomTags and Convert: every tag opened is closed, every "<" in the
// output is one of the converters' own tags (the input's own "<" are removed first, so any other
// "<" would be one the converters invented), and the scanners agree with the patterns.
#include "text/AnsiToRichTextConverter.h"
#include "text/CustomTagProcessor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QRegularExpression>
#include <QString>

namespace {

constexpr qsizetype REFERENCE_MAX_SIZE = 8192; // UTF-16 characters
constexpr std::size_t SHORTHAND_MAX_SIZE = 64 * 1024; // input bytes

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

bool IsHex(QStringView s)
{
    for (QChar c : s) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

enum Kind
{
    Color,
    Mark,
    Link,
    Underline,
    Kinds
};

// Walks the tags; false on a "<" that is not one of ours or a close without its open.
bool TagsBalanced(const QString &out)
{
    std::array<int, Kinds> open{};
    const QStringView v(out);
    for (qsizetype at = v.indexOf(u'<'); at >= 0; at = v.indexOf(u'<', at + 1)) {
        const QStringView rest = v.sliced(at);
        auto close = [&](Kind k) { return --open[k] >= 0; };
        if (rest.startsWith(u"<color=#") && rest.size() >= 15 && rest[14] == u'>'
            && IsHex(rest.sliced(8, 6))) {
            ++open[Color];
        } else if (rest.startsWith(u"<mark=#") && rest.size() >= 16 && IsHex(rest.sliced(7, 8))) {
            const QString color = rest.sliced(6, 9).toString();
            const QString tag = QLatin1String("<mark=") + color
                                + QLatin1String(" style=\"background-color: ") + color
                                + QLatin1String("; padding: 2.75em;\">");
            if (!rest.startsWith(tag)) {
                return false;
            }
            ++open[Mark];
        } else if (rest.startsWith(u"<link=\"")) {
            // The command is escaped, so no colour sequence inside it becomes a tag.
            const qsizetype end = rest.indexOf(u"\">");
            if (end < 0 || rest.first(end).sliced(7).contains(u'"')) {
                return false;
            }
            ++open[Link];
        } else if (rest.startsWith(u"<u>")) {
            ++open[Underline];
        } else if (rest.startsWith(u"</color>")) {
            if (!close(Color)) {
                return false;
            }
        } else if (rest.startsWith(u"</mark>")) {
            if (!close(Mark)) {
                return false;
            }
        } else if (rest.startsWith(u"</link>")) {
            if (!close(Link)) {
                return false;
            }
        } else if (rest.startsWith(u"</u>")) {
            if (!close(Underline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return open == std::array<int, Kinds>{};
}

QString ByPatterns(const QString &input)
{
    static const QRegularExpression link(
        QStringLiteral("\\x1b\\[u:cmds:(.*?)\\](.*?)\\x1b\\[2;37;0m"));
    static const QRegularExpression size(QStringLiteral("\\[s:\\d+\\]"));
    QString text;
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator it = link.globalMatch(input); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += input.mid(copied, match.capturedStart() - copied);
        text += QLatin1String("<link=\"")
                + CustomTagProcessor::EscapeLinkCommand(match.capturedView(1))
                + QLatin1String("\"><u>") + match.captured(2)
                + QLatin1String("</u></link>[2;37;0m");
        copied = match.capturedEnd();
    }
    text += input.mid(copied);
    text.remove(size);
    return AnsiToRichTextConverter::Convert(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Short bytes stand for the escape language's pieces, so that the fuzzer meets them often.
    // Only in short inputs: a long one stays about as long as it is, so that the time limit
    // measures the converters on that much text, not on ten times as much.
    if (size <= SHORTHAND_MAX_SIZE) {
        text.replace(QChar(u'\x01'), QStringLiteral("\x1b[u:cmds:"));
        text.replace(QChar(u'\x02'), QStringLiteral("\x1b[2;37;0m"));
    }
    text.remove(QLatin1Char('<'));

    const QString rich = CustomTagProcessor::PreprocessCustomTags(text);
    Check(TagsBalanced(rich));
    // The patterns' lazy quantifiers are quadratic on a line of unclosed links, so they are the
    // reference for short texts only; long ones check the tags and the time limit.
    if (text.size() <= REFERENCE_MAX_SIZE) {
        Check(rich == ByPatterns(text));
    }
    qsizetype visited = 0;
    (void)CustomTagProcessor::ConvertCommandLinks(text, &visited);
    Check(visited <= text.size());

    const QString colours = AnsiToRichTextConverter::Convert(text);
    Check(TagsBalanced(colours));
    const QString plain = AnsiToRichTextConverter::StripAnsiCodes(text);
    Check(!plain.contains(QLatin1Char('<')));
    return 0;
}
