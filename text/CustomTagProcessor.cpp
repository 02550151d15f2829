#include "text/CustomTagProcessor.h"

#include "text/AnsiToRichTextConverter.h"

#include <QRegularExpression>

namespace {

// ESC "[u:cmds:" command "]" text ESC "[2;37;0m"; both parts as short as possible, within a line.
const QRegularExpression &LinkRegex()
{
    static const QRegularExpression regex = [] {
        QRegularExpression r(QStringLiteral("\\x1b\\[u:cmds:(.*?)\\](.*?)\\x1b\\[2;37;0m"));
        r.optimize();
        return r;
    }();
    return regex;
}

// "[s:" digits "]"; its ESC goes with the other ESC characters in Convert.
const QRegularExpression &SizeMarkerRegex()
{
    static const QRegularExpression regex = [] {
        QRegularExpression r(QStringLiteral("\\[s:\\d+\\]"));
        r.optimize();
        return r;
    }();
    return regex;
}

} // namespace

QString CustomTagProcessor::PreprocessCustomTags(const QString &text)
{
    if (text.isEmpty()) {
        return AnsiToRichTextConverter::Convert(text);
    }
    QString out = text;
    // Both patterns need a "[" after ESC or before "s:"; most lines have neither.
    if (out.contains(QLatin1String("[u:cmds:"))) {
        out.replace(LinkRegex(), QStringLiteral("<link=\"\\1\"><u>\\2</u></link>[2;37;0m"));
    }
    if (out.contains(QLatin1String("[s:"))) {
        out.remove(SizeMarkerRegex());
    }
    return AnsiToRichTextConverter::Convert(out);
}
