#pragma once

#include <QString>

namespace MudWorld {

// The escape language the client renders: colour sequences, command links, size markers and
// the "$br#" line break.
class Esc final
{
public:
    static inline const QString ESC = QStringLiteral("\x1b");
    static inline const QString RESET = QStringLiteral("\x1b[2;37;0m");
    static inline const QString BR = QStringLiteral("$br#");

    // `code` is the parameter text, for example "1;33" or "41".
    [[nodiscard]] static QString Color(const QString &code, const QString &text);
    // Underlined text that sends `command` when tapped; the link ends with the usual reset.
    [[nodiscard]] static QString Link(const QString &command, const QString &text);
    // A size marker; it carries nothing for the client.
    [[nodiscard]] static QString Size(int size);
    // Text a player typed, for other players' screens: shown as typed, never read as markup.
    // Control and format characters are dropped (they show nothing, and ESC would open a
    // sequence), blanks at the ends trimmed, the length capped at `maxLength` characters. Then
    // an invisible word joiner (U+2060) goes after every "<" (which would open a rich-text tag),
    // every "[" (a colour sequence or size marker, which the client reads with or without ESC)
    // and the "$" of every "$br#" (a line break): markup needs those characters side by side.
    [[nodiscard]] static QString PlayerText(const QString &text, int maxLength);
    // What PlayerText puts between the characters of would-be markup.
    static constexpr QChar INERT = QChar(0x2060);
};

} // namespace MudWorld
