#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// How long the channels' day files are kept: files older than a number of days go, then the
// oldest go until all of them together fit a total size. Today's file is never removed, and a
// file whose name is not a channel's day file is never touched. Both limits are preferences.
class LogRetention final
{
public:
    static constexpr const char *KEEP_DAYS_KEY = "Log_Keep_Days";         // integer, days
    static constexpr const char *MAX_MEGABYTES_KEY = "Log_Max_Megabytes"; // integer, MB (2^20)
    static constexpr int DEFAULT_KEEP_DAYS = 30;
    static constexpr int DEFAULT_MAX_MEGABYTES = 200;

    struct Limits
    {
        int keepDays = DEFAULT_KEEP_DAYS;                      // today counts as one
        qint64 maxBytes = qint64(DEFAULT_MAX_MEGABYTES) << 20; // all channels together
    };

    // One day file of a channel, by its path relative to the data folder.
    struct DayFile
    {
        QString path;
        qint64 day = 0; // Julian day of the date in its name
        qint64 bytes = 0;
    };

    // The limits the preferences set; a missing or unusable value gives its default, and at
    // least today's file is always kept.
    [[nodiscard]] static Limits ReadLimits();

    // The files to remove, oldest first: every file older than the kept days, then the oldest
    // others until the rest fit the total size. Files of `today` are never among them.
    [[nodiscard]] static QStringList
    Expired(std::vector<DayFile> files, qint64 today, const Limits &limits);

    // The day files under `logDirectory` (one folder per channel, named "logs_{0}_{1}.txt"
    // with the channel and the date as yyyyMMdd); other files are left out.
    [[nodiscard]] static std::vector<DayFile> List(const QString &logDirectory,
                                                   const QStringList &channels);

    // Removes what Expired names; returns how many files were removed.
    static int Prune(const QString &logDirectory,
                     const QStringList &channels,
                     qint64 today,
                     const Limits &limits);
};
