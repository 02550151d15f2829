#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace Platform {

// Files under the data folder, named by paths relative to it ("TypeLogs/Normal/x.txt").
// A path that is empty, absolute, climbs out of the data folder or passes through a link that
// leads out of it is refused: the call logs an error and fails without touching the disk.
class DataFiles final
{
public:
    DataFiles() = delete;

    // Creates the folder and its parents; true when it exists afterwards.
    static bool EnsureFolder(const QString &relative);
    // Appends `line` and a line feed as UTF-8, creating the file and its folders.
    static bool AppendLine(const QString &relative, const QString &line);
    // The whole file; nothing when it is missing, unreadable or the path is refused.
    [[nodiscard]] static std::optional<QByteArray> ReadAll(const QString &relative);
    // The whole file decoded as UTF-8; nothing when ReadAll gives nothing.
    [[nodiscard]] static std::optional<QString> ReadAllText(const QString &relative);
    // Replaces the file with `bytes` (all or nothing), creating its folders.
    static bool WriteAll(const QString &relative, const QByteArray &bytes);
    // Replaces the file with `text` encoded as UTF-8 (no byte-order mark).
    static bool WriteAllText(const QString &relative, const QString &text);
    // Whether a file or folder exists at the path.
    [[nodiscard]] static bool Exists(const QString &relative);
    // Removes a file; true when it is gone afterwards (also when it never existed).
    static bool Remove(const QString &relative);

    // One file of a folder listing: its name within the folder and its size in bytes.
    struct FileEntry
    {
        QString name;
        qint64 bytes = 0;
    };
    // The regular files directly in the folder, by name; links and folders are left out. Empty
    // when the folder is missing or the path is refused.
    [[nodiscard]] static std::vector<FileEntry> ListFiles(const QString &relativeFolder);

    // The absolute path for `relative`, or nothing when the path is refused (and logged).
    [[nodiscard]] static std::optional<QString> Resolve(const QString &relative);
};

} // namespace Platform
