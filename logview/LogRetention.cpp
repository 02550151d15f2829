/*
 * Trims the channels' day files by age first and then by total size. Prune drives the work: List
 * gathers the files whose names parse as a channel's day file, Expired picks the ones to go
 * without touching the disk, and Prune deletes those along with their indexes. The current day
 * comes in as a Julian day number, so nothing here reads the clock. ReadLimits stands apart: a
 * caller uses it to turn preferences into the Limits it passes in.
 */
#include "logview/LogRetention.h"

#include "logview/LogDayIndex.h"

#include "platform/engine/Log.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/PreferenceStore.h"

#include <algorithm>
#include <optional>

#include <QDate>

namespace {

// "logs_Normal_20261223.txt" for the channel "Normal" gives that date's Julian day.
std::optional<qint64> DayOf(const QString &name, const QString &channel)
{
    const QString prefix = QStringLiteral("logs_") + channel + QLatin1Char('_');
    const QLatin1StringView suffix(".txt");
    // The exact length leaves no room for extra text around the date: "logs_Normal_20261223.txt"
    // is 12 + 8 + 4 = 24 characters.
    if (!name.startsWith(prefix) || !name.endsWith(suffix)
        || name.size() != prefix.size() + 8 + suffix.size()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(name.mid(prefix.size(), 8), QStringLiteral("yyyyMMdd"));
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date.toJulianDay();
}

} // namespace

LogRetention::Limits LogRetention::ReadLimits()
{
    Limits limits;
    const int days
        = Platform::PreferenceStore::GetInt(QLatin1String(KEEP_DAYS_KEY), DEFAULT_KEEP_DAYS);
    // Zero or negative days fall back to the default, not to one day.
    limits.keepDays = days >= 1 ? days : DEFAULT_KEEP_DAYS;
    const int megabytes = Platform::PreferenceStore::GetInt(QLatin1String(MAX_MEGABYTES_KEY),
                                                            DEFAULT_MAX_MEGABYTES);
    // Zero megabytes is accepted and leaves just today's files. Widening before the shift matters:
    // 2048 << 20 is 2^31, which no longer fits an int.
    limits.maxBytes = qint64(megabytes >= 0 ? megabytes : DEFAULT_MAX_MEGABYTES) << 20;
    return limits;
}

QStringList LogRetention::Expired(std::vector<DayFile> files, qint64 today, const Limits &limits)
{
    std::stable_sort(files.begin(), files.end(), [](const DayFile &a, const DayFile &b) {
        return a.day != b.day ? a.day < b.day : a.path < b.path;
    });
    // With today = 1000 and 30 kept days this is 971, so days 971 to 1000 stay.
    const qint64 oldestKept = today - std::max(limits.keepDays, 1) + 1;
    qint64 total = 0;
    for (const DayFile &file : files) {
        total += file.bytes;
    }
    QStringList expired;
    for (const DayFile &file : files) {
        // Today's bytes stay in the total, so a large file today can push out older ones.
        if (file.day == today) {
            continue;
        }
        // Files dropped for age also lower the total, so the size rule weighs what is left.
        if (file.day < oldestKept || total > limits.maxBytes) {
            expired << file.path;
            total -= file.bytes;
        }
    }
    return expired;
}

std::vector<LogRetention::DayFile> LogRetention::List(const QString &logDirectory,
                                                      const QStringList &channels)
{
    std::vector<DayFile> files;
    for (const QString &channel : channels) {
        const QString folder = logDirectory + QLatin1Char('/') + channel;
        for (const Platform::DataFiles::FileEntry &entry : Platform::DataFiles::ListFiles(folder)) {
            if (const std::optional<qint64> day = DayOf(entry.name, channel)) {
                files.push_back({folder + QLatin1Char('/') + entry.name, *day, entry.bytes});
            }
        }
    }
    return files;
}

int LogRetention::Prune(const QString &logDirectory,
                        const QStringList &channels,
                        qint64 today,
                        const Limits &limits)
{
    int removed = 0;
    for (const QString &path : Expired(List(logDirectory, channels), today, limits)) {
        // The index goes after its day file is really gone; a failed removal keeps both and is not
        // counted.
        if (Platform::DataFiles::Remove(path)) {
            ++removed;
            Platform::DataFiles::Remove(LogDayIndex::IndexPathFor(path)); // its search index
        }
    }
    if (removed > 0) {
        Platform::Log::Info(
            QStringLiteral("[LogRetention] Removed %1 old log file(s)").arg(removed));
    }
    return removed;
}
