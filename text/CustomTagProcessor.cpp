#include "text/CustomTagProcessor.h"

#include "text/AnsiToRichTextConverter.h"

#include <array>

#include <QStringMatcher>

namespace {

constexpr QChar ESC = QChar(0x1B);
constexpr QStringView LINK_OPEN(u"\x1b[u:cmds:", 9);
constexpr QStringView RESET(u"\x1b[2;37;0m", 9);
constexpr QStringView SIZE_OPEN(u"[s:", 3);

struct Reference
{
    char16_t character;
    QStringView written;
};

// '[' and '$' would otherwise start a colour sequence or a "$br#" inside the identifier once
// the colours are converted after the links.
constexpr std::array<Reference, 7> kReferences = {{
    {u'&', u"&amp;"},
    {u'"', u"&quot;"},
    {u'\'', u"&#39;"},
    {u'<', u"&lt;"},
    {u'>', u"&gt;"},
    {u'[', u"&#91;"},
    {u'$', u"&#36;"},
}};

const QStringMatcher &SizeMatcher()
{
    static const QStringMatcher matcher(SIZE_OPEN);
    return matcher;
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
            // The digits scanned belong to no earlier "[s:", so each is looked at once.
            at = SizeMatcher().indexIn(view, at + 1);
        }
    }
    out += view.sliced(copied);
    return out;
}

} // namespace

QString CustomTagProcessor::EscapeLinkCommand(QStringView command)
{
    QString out;
    out.reserve(command.size());
    for (const QChar c : command) {
        const Reference *found = nullptr;
        for (const Reference &reference : kReferences) {
            if (c == reference.character) {
                found = &reference;
                break;
            }
        }
        if (found) {
            out += found->written;
        } else {
            out += c;
        }
    }
    return out;
}

QString CustomTagProcessor::UnescapeLinkCommand(QStringView identifier)
{
    QString out;
    out.reserve(identifier.size());
    for (qsizetype i = 0; i < identifier.size();) {
        if (identifier[i] == u'&') {
            const QStringView rest = identifier.sliced(i);
            const Reference *found = nullptr;
            for (const Reference &reference : kReferences) {
                if (rest.startsWith(reference.written)) {
                    found = &reference;
                    break;
                }
            }
            if (found) {
                out += QChar(found->character);
                i += found->written.size();
                continue;
            }
        }
        out += identifier[i];
        ++i;
    }
    return out;
}

// The same matches as the pattern \x1b\[u:cmds:(.*?)\](.*?)\x1b\[2;37;0m with "." stopping at
// line feeds: the command ends at the first "]", the text at the first reset after it. When a
// start finds no "]" or no reset after it before the line ends, no later start on that line
// can (its "]" is the same or later), so the scan goes on at the next line: every character is
// looked at once.
QString CustomTagProcessor::ConvertCommandLinks(const QString &text, qsizetype *visited)
{
    const QStringView view(text);
    const qsizetype n = view.size();
    qsizetype looked = 0;
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        ++looked;
        if (view[i] != ESC || !view.sliced(i).startsWith(LINK_OPEN)) {
            ++i;
            continue;
        }
        const qsizetype at = i;
        qsizetype close = at + LINK_OPEN.size();
        while (close < n && view[close] != u']' && view[close] != u'\n') {
            ++looked;
            ++close;
        }
        if (close >= n || view[close] == u'\n') {
            i = close;
            continue;
        }
        qsizetype reset = close + 1;
        while (reset < n && view[reset] != u'\n'
               && !(view[reset] == ESC && view.sliced(reset).startsWith(RESET))) {
            ++looked;
            ++reset;
        }
        if (reset >= n || view[reset] == u'\n') {
            i = reset;
            continue;
        }
        if (out.isEmpty()) {
            out.reserve(text.size() + 32);
        }
        const qsizetype commandStart = at + LINK_OPEN.size();
        out += view.sliced(copied, at - copied);
        out += QLatin1String("<link=\"");
        out += EscapeLinkCommand(view.sliced(commandStart, close - commandStart));
        out += QLatin1String("\"><u>");
        out += view.sliced(close + 1, reset - close - 1);
        out += QLatin1String("</u></link>[2;37;0m");
        copied = reset + RESET.size();
        i = copied;
    }
    if (visited) {
        *visited = looked;
    }
    if (copied == 0) {
        return text;
    }
    out += view.sliced(copied);
    return out;
}

QString CustomTagProcessor::PreprocessCustomTags(const QString &text)
{
    return AnsiToRichTextConverter::Convert(RemoveSizeMarkers(ConvertCommandLinks(text)));
}
