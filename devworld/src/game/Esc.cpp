/*
 * Joins strings into the client's markup and, in PlayerText, takes the effect of markup out of
 * text a player typed.
 */
#include "Esc.h"

#include <QList>

namespace MudWorld {

QString Esc::Color(const QString &code, const QString &text)
{
    return ESC + QLatin1Char('[') + code + QLatin1Char('m') + text + RESET;
}

QString Esc::Link(const QString &command, const QString &text)
{
    return ESC + QStringLiteral("[u:cmds:") + command + QLatin1Char(']') + text + RESET;
}

QString Esc::Size(int size)
{
    return ESC + QStringLiteral("[s:%1]").arg(size);
}

QString Esc::PlayerText(const QString &text, int maxLength)
{
    QList<char32_t> shown;
    shown.reserve(text.size());
    // Working on code points makes a character outside the basic plane count once towards the
    // limit.
    for (const uint c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // Lone surrogates come out of toUcs4 as U+FFFD, as do undecodable bytes: neither was
        // typed.
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Other_Surrogate || c == QChar::ReplacementCharacter) {
            continue;
        }
        shown.append(c);
    }
    const auto blank = [](char32_t c) { return QChar::isSpace(c); };
    qsizetype first = 0;
    qsizetype last = shown.size();
    while (first < last && blank(shown[first])) {
        ++first;
    }
    while (last > first && blank(shown[last - 1])) {
        --last;
    }
    // The cut comes after trimming, so leading blanks use up none of the limit; a negative limit
    // gives an empty result.
    last = qMin(last, first + qMax(0, maxLength));

    QString inert;
    inert.reserve(2 * (last - first));
    for (qsizetype i = first; i < last; ++i) {
        const char32_t c = shown[i];
        inert.append(QChar::fromUcs4(c));
        // The test stays inside the kept range, so a "$br#" cut short by the limit does not count
        // as one. A complete one becomes "$", U+2060, "br#".
        const bool lineBreak = c == U'$' && i + 3 < last && shown[i + 1] == U'b'
                               && shown[i + 2] == U'r' && shown[i + 3] == U'#';
        if (c == U'<' || c == U'[' || lineBreak) {
            inert.append(INERT);
        }
    }
    return inert;
}

} // namespace MudWorld
