#include "text/CustomTagProcessor.h"

#include "text/AnsiToRichTextConverter.h"

#include <QStringMatcher>
#include <QStringView>

namespace {

constexpr QStringView LINK_OPEN(u"\x1b[u:cmds:", 9);
constexpr QStringView RESET(u"\x1b[2;37;0m", 9);
constexpr QStringView SIZE_OPEN(u"[s:", 3);

// Searches with precomputed skip tables, kept for the process.
const QStringMatcher &LinkMatcher()
{
    static const QStringMatcher matcher(LINK_OPEN);
    return matcher;
}
const QStringMatcher &ResetMatcher()
{
    static const QStringMatcher matcher(RESET);
    return matcher;
}
const QStringMatcher &SizeMatcher()
{
    static const QStringMatcher matcher(SIZE_OPEN);
    return matcher;
}

// ESC "[u:cmds:" command "]" text ESC "[2;37;0m" to "<link="command"><u>text</u></link>[2;37;0m".
// The same matches as the pattern \x1b\[u:cmds:(.*?)\](.*?)\x1b\[2;37;0m with "." stopping at
// line feeds: the command ends at the first "]", the text at the first reset after it, and
// neither may hold a line feed (a later "]" cannot help: it has no reset after it either).
QString ConvertLinks(const QString &text)
{
    const QStringView view(text);
    qsizetype at = LinkMatcher().indexIn(view, 0);
    if (at < 0) {
        return text;
    }
    QString out;
    out.reserve(text.size() + 32);
    qsizetype copied = 0;
    while (at >= 0) {
        const qsizetype commandStart = at + LINK_OPEN.size();
        const qsizetype lineEnd = [&] {
            const qsizetype lf = view.indexOf(u'\n', commandStart);
            return lf < 0 ? view.size() : lf;
        }();
        const QStringView line = view.first(lineEnd);
        const qsizetype close = line.indexOf(u']', commandStart);
        const qsizetype reset = close < 0 ? -1 : ResetMatcher().indexIn(line, close + 1);
        if (reset < 0) {
            at = LinkMatcher().indexIn(view, at + 1);
            continue;
        }
        out += view.sliced(copied, at - copied);
        out += QLatin1String("<link=\"");
        out += view.sliced(commandStart, close - commandStart);
        out += QLatin1String("\"><u>");
        out += view.sliced(close + 1, reset - close - 1);
        out += QLatin1String("</u></link>[2;37;0m");
        copied = reset + RESET.size();
        at = LinkMatcher().indexIn(view, copied);
    }
    out += view.sliced(copied);
    return out;
}

// Removes every "[s:" digits "]"; its ESC goes with the other ESC characters in Convert.
QString RemoveSizeMarkers(const QString &text)
{
    const QStringView view(text);
    qsizetype at = SizeMatcher().indexIn(view, 0);
    if (at < 0) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (at >= 0) {
        qsizetype i = at + 3;
        while (i < view.size() && view[i] >= u'0' && view[i] <= u'9') {
            ++i;
        }
        if (i > at + 3 && i < view.size() && view[i] == u']') {
            out += view.sliced(copied, at - copied);
            copied = i + 1;
            at = SizeMatcher().indexIn(view, copied);
        } else {
            at = SizeMatcher().indexIn(view, at + 1);
        }
    }
    out += view.sliced(copied);
    return out;
}

} // namespace

QString CustomTagProcessor::PreprocessCustomTags(const QString &text)
{
    return AnsiToRichTextConverter::Convert(RemoveSizeMarkers(ConvertLinks(text)));
}
