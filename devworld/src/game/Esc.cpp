#include "Esc.h"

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
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Other_Surrogate || c == QChar(0x2551)
            || c == QChar::ReplacementCharacter) {
            continue;
        }
        clean.append(c);
    }
    for (const char *token : {"$br#", "$zj#", "$z2#", "$txt#"}) {
        clean.remove(QLatin1String(token));
    }
    // Square brackets could form a colour sequence such as "[31m" with the ESC gone.
    clean.replace(QLatin1Char('['), QChar(0xFF3B));
    clean.replace(QLatin1Char(']'), QChar(0xFF3D));
    return clean.trimmed().left(maxLength);
}

} // namespace MudWorld
