#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace MudWorld {

// The settings the world shares with the client's build: the log-in line's constants and the
// version code that the version check reports.
class WorldConfig final
{
public:
    struct LoginLine
    {
        QString fixedField;        // exactly 11 decimal digits
        QList<int> checkPositions; // five distinct indexes 0..9 of the check string
        int checkTotal = 0;        // what the digits at those positions add up to
    };

    LoginLine loginLine;
    int bundleVersionCode = 0;

    // Reads the record; on failure returns nothing and fills `error`.
    [[nodiscard]] static std::optional<WorldConfig> Load(const QString &path, QString *error);
    // config/game.json in the first folder upwards from `startDir` that has one; empty if none.
    [[nodiscard]] static QString FindUpwards(const QString &startDir);
};

} // namespace MudWorld
