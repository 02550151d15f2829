#pragma once

#include "logview/LogDayIndex.h"

#include <map>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

// Searches every channel's day files under a log folder, newest first. Each day's index says
// whether the day can hold the query; only those days are read. Indexes stay in memory between
// searches and are checked against the day files' sizes, so a grown file is caught up first.
class LogSearch final
{
public:
    struct Hit
    {
        QString channel; // the channel folder's name: "Normal", "System", "Battle"
        QDate day;
        QString dayFile;  // relative to the data folder
        int entry = 0;    // index of the entry within its day file
        QString markup;   // the entry as stored
        QString plain;    // what it shows
        int matchStart = 0;  // in `plain`, UTF-16 code units
        int matchLength = 0;
    };
    // What one search cost: how many day files were looked at and how many were read.
    struct Work
    {
        int daysConsidered = 0;
        int filesRead = 0;
        int entriesCompared = 0;
    };
    // One entry of a day, for showing the text around a hit.
    struct Entry
    {
        QString markup;
        QString plain;
    };

    // `logDirectory` relative to the data folder ("TypeLogs"); `channels` its folder names.
    LogSearch(QString logDirectory, QStringList channels);

    // The newest `maxHits` entries whose plain text holds `query` (case-insensitive), newest
    // day first and, within a day, the latest entry first. An entry stored in several channels
    // (every entry is in "Normal" too) is listed once, under the first channel named.
    [[nodiscard]] std::vector<Hit> Find(const QString &query, int maxHits = MAX_HITS);
    [[nodiscard]] const Work &lastWork() const { return _work; }

    // The entries of a hit's day file from `before` entries before it to `after` after it;
    // `first` gets the index of the first one returned.
    [[nodiscard]] static std::vector<Entry>
    Around(const Hit &hit, int before, int after, int *first = nullptr);
    // A day file's entries: a line that starts with a time stamp "[HH:mm:ss]" begins one, any
    // other line continues the one before.
    [[nodiscard]] static std::vector<Entry> ReadEntries(const QString &dayFile);

    // Adds lines just appended to a day file to its index, if that index is loaded (a search
    // loads it otherwise, and catches the file up then).
    static void NoteAppended(const QString &dayFile, const QString &lines, qint64 bytes);
    // Writes every loaded index that took lines since it was last written.
    static void SaveIndexes();

    static constexpr int MAX_HITS = 200;

private:
    struct Cached
    {
        LogDayIndex index;
        bool dirty = false;
    };
    [[nodiscard]] static std::map<QString, Cached> &Cache();

    QString _directory;
    QStringList _channels;
    Work _work;
};
