#pragma once

#include "Esc.h"

#include <QString>

namespace MudWorld {

// What the files of `GameSession` share: the short form for the world's own UTF-8 literals,
// how a person's name is shown, and how long a beaten or taken thing stays away.
namespace SessionText {

inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}

inline QString Name(const QString &name)
{
    return Esc::Color(QStringLiteral("1;37"), name);
}

constexpr int RESPAWN_MS = 60000;

} // namespace SessionText

} // namespace MudWorld
