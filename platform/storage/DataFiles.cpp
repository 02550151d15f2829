/*
 * Turns paths relative to the data folder into absolute ones and reads, writes, appends to,
 * removes and lists files through them. Each operation passes its path to Resolve first and gives
 * up with its failure value when that refuses. AppendLine and WriteAll then create the parent
 * folder, and the text calls convert to or from UTF-8 around the byte calls. No state is kept
 * between calls: the root is asked from DataFolder each time.
 */
#include "platform/storage/DataFiles.h"

#include "platform/engine/Log.h"
#include "platform/storage/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Platform {
namespace {

// Also true when the folder already exists, since mkpath treats that as success. A failure is
// logged here, so callers just return false.
bool MakeParent(const QString &absolute)
{
    const QString parent = QFileInfo(absolute).absolutePath();
    if (QDir().mkpath(parent)) {
        return true;
    }
    Log::Error(QStringLiteral("[DataFiles] Cannot create the folder ") + parent);
    return false;
}

// Whether `path` (inside `root` by its text) still lies inside it once links are followed: a
// folder inside the data folder may be a link to somewhere else.
bool StaysInside(const QString &root, const QString &path)
{
    // Both sides are compared in canonical form, because the data folder may itself be reached
    // through a link.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        return true; // the data folder does not exist yet, so neither does a link inside it
    }
    // The deepest part of the path that exists decides where the rest will be created.
    QString existing = path;
    // With root /d and path /d/a/b/c.txt where only /d/a exists, this climbs to /d/a. The link
    // test stops the climb at a dangling link, which exists() reports as missing; climbing past it
    // would hide where it points. The length test keeps the climb from going above the root.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()
           && existing.size() > root.size()) {
        existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath(); // empty for a dangling link
    // The added slash keeps a sibling such as /data2 from matching the root /data. An empty
    // canonical path matches neither test, so a dangling link is refused.
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

// Checks the text first, then the links on disk, because StaysInside expects a path that already
// lies under the root by its text.
std::optional<QString> DataFiles::Resolve(const QString &relative)
{
    const QString cleaned = QDir::cleanPath(relative);
    // Cleaning folds inner steps, so only a leading ".." can still climb: "a/../b" becomes "b" and
    // passes, while "a/../../b" becomes "../b" and is refused. A name like "..b" is allowed.
    const bool climbs = cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../"));
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || climbs
        || relative.contains(QChar(0))) {
        Log::Error(QStringLiteral("[DataFiles] Refused a path outside the data folder: ")
                   + relative);
        return std::nullopt;
    }
    const QString root = DataFolder::Path();
    // Joins the cleaned text, the same form the climb check looked at.
    const QString path = QDir(root).filePath(cleaned);
    if (!StaysInside(root, path)) {
        Log::Error(QStringLiteral("[DataFiles] Refused a path that leads out of the data folder: ")
                   + relative);
        return std::nullopt;
    }
    return path;
}

bool DataFiles::EnsureFolder(const QString &relative)
{
    const std::optional<QString> path = Resolve(relative);
    if (!path) {
        return false;
    }
    if (!QDir().mkpath(*path)) {
        Log::Error(QStringLiteral("[DataFiles] Cannot create the folder ") + *path);
        return false;
    }
    return true;
}

// The file is opened for appending on each call and closed on return, so no handle outlives the
// call.
bool DataFiles::AppendLine(const QString &relative, const QString &line)
{
    const std::optional<QString> path = Resolve(relative);
    if (!path || !MakeParent(*path)) {
        return false;
    }
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Log::Error(QStringLiteral("[DataFiles] Cannot open %1: %2").arg(*path, file.errorString()));
        return false;
    }
    // Encoded before writing so that the length compared below counts bytes, not characters. The
    // file is not opened in text mode, so the line feed stays a single byte on every platform.
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size()) {
        Log::Error(
            QStringLiteral("[DataFiles] Cannot append to %1: %2").arg(*path, file.errorString()));
        return false;
    }
    return true;
}

// A file that cannot be opened gives nothing without a log entry, unlike a refused path, which
// Resolve logs. An empty file gives an empty array, not nothing.
std::optional<QByteArray> DataFiles::ReadAll(const QString &relative)
{
    const std::optional<QString> path = Resolve(relative);
    if (!path) {
        return std::nullopt;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QString> DataFiles::ReadAllText(const QString &relative)
{
    const std::optional<QByteArray> bytes = ReadAll(relative);
    if (!bytes) {
        return std::nullopt;
    }
    return QString::fromUtf8(*bytes);
}

bool DataFiles::WriteAll(const QString &relative, const QByteArray &bytes)
{
    const std::optional<QString> path = Resolve(relative);
    if (!path || !MakeParent(*path)) {
        return false;
    }
    // A save file replaces the old one only once the new one is complete.
    QSaveFile file(*path);
    // The order matters: commit() puts the new content in place only after the open and the full
    // write succeeded. If an earlier step fails, commit() is never reached and the old file stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log::Error(
            QStringLiteral("[DataFiles] Cannot write %1: %2").arg(*path, file.errorString()));
        return false;
    }
    return true;
}

bool DataFiles::WriteAllText(const QString &relative, const QString &text)
{
    return WriteAll(relative, text.toUtf8());
}

// A refused path answers false just as a missing one does, but also leaves an error in the log.
bool DataFiles::Exists(const QString &relative)
{
    const std::optional<QString> path = Resolve(relative);
    return path && QFileInfo::exists(*path);
}

bool DataFiles::Remove(const QString &relative)
{
    const std::optional<QString> path = Resolve(relative);
    if (!path) {
        return false;
    }
    // Checked first because QFile::remove reports failure for a missing file, which counts as
    // success here.
    if (!QFileInfo::exists(*path)) {
        return true;
    }
    if (!QFile::remove(*path)) {
        Log::Error(QStringLiteral("[DataFiles] Cannot remove ") + *path);
        return false;
    }
    return true;
}

std::vector<DataFiles::FileEntry> DataFiles::ListFiles(const QString &relativeFolder)
{
    std::vector<FileEntry> out;
    const std::optional<QString> path = Resolve(relativeFolder);
    if (!path) {
        return out;
    }
    // Hidden files are listed too. Sizes come from the same directory entries, so the files are
    // not opened.
    const QFileInfoList entries
        = QDir(*path).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    out.reserve(std::size_t(entries.size()));
    for (const QFileInfo &entry : entries) {
        out.push_back({entry.fileName(), entry.size()});
    }
    return out;
}

} // namespace Platform
