#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Where the client keeps its own files (preferences, logs, downloads) and where it finds its
// configuration record. Chosen once at start-up from the command line and the environment.
class DataFolder final
{
public:
    DataFolder() = delete;

    // Reads "--data-dir DIR" and "--config FILE" (also "--opt=value") from the arguments; without
    // them the data folder is MUDCLIENT_DATA_DIR, else the application data location. Creates it.
    static void Init(const QStringList &args);
    // Absolute path of the data folder; chosen from the environment on first use without Init.
    [[nodiscard]] static QString Path();
    // Absolute path of the configuration record: "--config FILE", else config/game.json found by
    // walking up from the executable's folder (then from the working folder).
    [[nodiscard]] static QString ConfigPath();
    // Absolute path of `relative` inside the data folder (not checked; DataFiles checks).
    [[nodiscard]] static QString FilePath(const QString &relative);
};

} // namespace Platform
