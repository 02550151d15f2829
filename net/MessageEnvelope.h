#pragma once

#include <QString>

namespace Manager::Factories {

// The envelope of one received line: a JSON object line as it came, or any other line wrapped
// as {"code": ..., "msg": ...} with the code of an ESC + three digits prefix, else "0".
class MessageEnvelope final
{
public:
    [[nodiscard]] static MessageEnvelope FromLine(const QString &line);

    // Exactly one JSON object, nothing after it; arrays, numbers and strings are not envelopes.
    [[nodiscard]] static bool IsJsonObject(const QString &line);
    // Of a line that is not a JSON object: its code ("0", or the three digits after an escape)
    // and its text; false for a line that may be an object.
    [[nodiscard]] static bool PlainLine(const QString &line, QString *code, QString *text);
    // The JSON text of {"code": code, "msg": msg}.
    [[nodiscard]] static QString Wrap(const QString &code, QStringView msg);

    bool hasCode = false; // false for a JSON object without a usable "code"
    QString code;         // the registry key: a string's characters or a number's decimal text
    QString json;         // what the handler receives
};

} // namespace Manager::Factories
