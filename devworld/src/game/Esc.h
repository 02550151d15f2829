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
    // Text a player typed, made harmless for other players' screens: control characters,
    // escape sequences and the protocol's separators are removed, the length is capped.
    [[nodiscard]] static QString PlayerText(const QString &text, int maxLength);
};

} // namespace MudWorld
