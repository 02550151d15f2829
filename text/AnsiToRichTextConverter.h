#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>

// Turns the server's colour sequences ("[31m", "[1;32m", "[0m", usually after ESC) and "$br#"
// into the rich-text tags the labels render.
class AnsiToRichTextConverter final
{
public:
    // Colours and line breaks to rich text; an empty input is returned as it is.
    [[nodiscard]] static QString Convert(const QString &text);
    // The same, reusing the text's own buffer when it is not shared.
    [[nodiscard]] static QString Convert(QString &&text);
    // "$br#" to a line feed and colour sequences removed; ESC characters stay.
    [[nodiscard]] static QString StripAnsiCodes(const QString &text);

    // Parameter text of a colour sequence ("1;32") to its colour ("#44FF44"); 30 entries.
    [[nodiscard]] static const QHash<QString, QString> &ColorMap();
    // "[" then numbers separated by ";" then "m".
    [[nodiscard]] static const QRegularExpression &AnsiRegex();
};
