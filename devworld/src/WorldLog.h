#pragma once

#include <QString>

namespace MudWorld {

// The world's own log: standard error and a file in the data folder. Callers never pass a
// password, a token or an identity-card number.
class WorldLog final
{
public:
    // Starts appending to `path` (a previous file over 4 MiB is moved to `path.1`).
    static bool OpenFile(const QString &path);
    static void Close();
    static void Info(const QString &message);
    static void Warning(const QString &message);
    static void Error(const QString &message);
};

} // namespace MudWorld
