#pragma once

#include <QString>

namespace Manager {

// What one received line says to a screen waiting for the answer to its log-in line: entered
// ("200" with "登录成功" or "建立角色"), refused (a "405" notice instead), a line of game text
// (often the server's reason for closing next), or nothing of the kind.
struct LoginAnswer
{
    enum class Kind
    {
        Other,
        Entered,
        Refused,
        Text
    };

    [[nodiscard]] static LoginAnswer FromLine(const QString &line);

    Kind kind = Kind::Other;
    QString text; // the refusal, or the game text as plain characters
};

} // namespace Manager
