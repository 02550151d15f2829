/*
 * Finds text in the channels' day files, using a per-day index to avoid reading days that cannot
 * match. Find lists and sorts the files, asks each day's cached index whether the query may occur,
 * and reads and compares entries just for the days that pass. ReadEntries does the splitting for
 * both Find and Around, so an entry number stored in a hit means the same thing in both. The index
 * cache is shared by all instances: NoteAppended keeps loaded indexes current as lines are
 * written, and SaveIndexes writes the changed ones back.
 */
#include "logview/LogSearch.h"

#include "platform/richtext/RichTextParser.h"
#include "platform/storage/DataFiles.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// "[HH:mm:ss]" at the start of a line's plain text.
bool StartsWithStamp(QStringView plain)
{
    // The length test comes first, since the index reads after it need ten characters.
    if (plain.size() < 10 || plain[0] != u'[' || plain[9] != u']' || plain[3] != u':'
        || plain[6] != u':') {
        return false;
    }
    for (int i : {1, 2, 4, 5, 7, 8}) {
        if (!plain[i].isDigit()) {
            return false;
        }
    }
    return true;
}

} // namespace

LogSearch::LogSearch(QString logDirectory, QStringList channels)
    : _directory(std::move(logDirectory)), _channels(std::move(channels))
{
}

// One map for the whole process, keyed by day file path. It is what lets the static NoteAppended
// update an index that some earlier LogSearch object loaded.
std::map<QString, LogSearch::Cached> &LogSearch::Cache()
{
    static std::map<QString, Cached> cache;
    return cache;
}

void LogSearch::NoteAppended(const QString &dayFile, const QString &lines, qint64 bytes)
{
    auto it = Cache().find(dayFile);
    if (it == Cache().end()) {
        return;
    }
    it->second.index.AddAppended(dayFile, lines, bytes);
    // Marks the index for the next SaveIndexes, which skips the unchanged ones.
    it->second.dirty = true;
}

void LogSearch::SaveIndexes()
{
    for (auto &[path, cached] : Cache()) {
        if (cached.dirty) {
            cached.index.Save(path);
            cached.dirty = false;
        }
    }
}

// An unreadable file gives an empty list, the same as an empty file.
std::vector<LogSearch::Entry> LogSearch::ReadEntries(const QString &dayFile)
{
    std::vector<Entry> entries;
    const std::optional<QString> text = Platform::DataFiles::ReadAllText(dayFile);
    if (!text) {
        return entries;
    }
    const QStringView all(*text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        // A last line without a line break still counts; start then becomes size + 1, which ends
        // the loop.
        if (end < 0) {
            end = all.size();
        }
        const QString line = all.mid(start, end - start).toString();
        const QString plain = Platform::RichTextParser::PlainText(line);
        // The stamp is looked for in the plain text, because markup may stand before it in the
        // stored line. A first line without a stamp still opens an entry, so back() below has one
        // to extend.
        if (entries.empty() || StartsWithStamp(plain)) {
            entries.push_back({line, plain});
        } else {
            entries.back().markup += u'\n' + line;
            entries.back().plain += u'\n' + plain;
        }
        start = end + 1;
    }
    return entries;
}

std::vector<LogSearch::Hit> LogSearch::Find(const QString &query, int maxHits)
{
    _work = {};
    std::vector<Hit> hits;
    // The query is folded the same way as the entries below, which makes the comparison
    // case-insensitive. A blank query returns no hits, with the work counters already reset.
    const QString folded = LogDayIndex::Fold(query.trimmed());
    if (folded.isEmpty() || maxHits <= 0) {
        return hits;
    }
    // Every day file of every channel, by day (newest first), then in the channels' order.
    struct DayFile
    {
        QDate day;
        int channel;
        QString path;
        qint64 bytes;
    };
    std::vector<DayFile> files;
    for (int c = 0; c < _channels.size(); ++c) {
        const QString folder = _directory + u'/' + _channels[c];
        const QString prefix = QStringLiteral("logs_%1_").arg(_channels[c]);
        for (const auto &file : Platform::DataFiles::ListFiles(folder)) {
            if (!file.name.startsWith(prefix) || !file.name.endsWith(QLatin1String(".txt"))) {
                continue;
            }
            // Takes what lies between prefix and ".txt": for "logs_Normal_20261223.txt" that is 8
            // characters from position 12. Names whose middle part is not a date are skipped.
            const QDate day = QDate::fromString(
                file.name.mid(prefix.size(), file.name.size() - prefix.size() - 4),
                QStringLiteral("yyyyMMdd"));
            if (day.isValid()) {
                files.push_back({day, c, folder + u'/' + file.name, file.bytes});
            }
        }
    }
    // The channel order within a day decides which copy of a repeated entry is listed, since the
    // first one met wins.
    std::sort(files.begin(), files.end(), [](const DayFile &a, const DayFile &b) {
        return a.day != b.day ? a.day > b.day : a.channel < b.channel;
    });

    std::set<std::pair<QDate, QString>> seen; // entries already listed, by day and text
    for (const DayFile &file : files) {
        if (int(hits.size()) >= maxHits) {
            break;
        }
        ++_work.daysConsidered;
        auto cached = Cache().find(file.path);
        // A size that differs from what the index covers means the file changed since, so the
        // index is loaded again for the current size.
        if (cached == Cache().end() || cached->second.index.coveredBytes() != file.bytes) {
            Cache()[file.path] = Cached{LogDayIndex::Load(file.path, file.bytes), false};
            cached = Cache().find(file.path);
        }
        // A yes from the index is not yet a match; the entries are still compared one by one. A no
        // saves reading the file.
        if (!cached->second.index.MayContain(folded)) {
            continue;
        }
        ++_work.filesRead;
        const std::vector<Entry> entries = ReadEntries(file.path);
        // Entries are stored oldest first, so walking backwards gives the latest first and lets
        // maxHits cut off the older ones.
        for (int i = int(entries.size()) - 1; i >= 0 && int(hits.size()) < maxHits; --i) {
            ++_work.entriesCompared;
            const QString foldedPlain = LogDayIndex::Fold(entries[std::size_t(i)].plain);
            const qsizetype at = foldedPlain.indexOf(folded);
            if (at < 0) {
                continue;
            }
            // The text includes the time stamp, so equal messages from different seconds stay
            // separate hits, while the same entry in a second channel is dropped.
            if (!seen.insert({file.day, entries[std::size_t(i)].plain}).second) {
                continue;
            }
            // Case folding keeps the length of the text a search meets in practice; clamp in
            // case a character folded to two.
            const int start = int(std::min<qsizetype>(at, entries[std::size_t(i)].plain.size()));
            const int length = int(std::min<qsizetype>(
                folded.size(), entries[std::size_t(i)].plain.size() - start));
            hits.push_back({_channels[file.channel],
                            file.day,
                            file.path,
                            i,
                            entries[std::size_t(i)].markup,
                            entries[std::size_t(i)].plain,
                            start,
                            length});
        }
    }
    return hits;
}

std::vector<LogSearch::Entry> LogSearch::Around(const Hit &hit, int before, int after, int *first)
{
    std::vector<Entry> entries = ReadEntries(hit.dayFile);
    // For entry 5 with 12 on each side this gives 0 up to but not including 18, if the file is
    // that long. Using from as the lower bound of to keeps the range valid, and empty, when the
    // file has become shorter than the hit's position.
    const int from = std::clamp(hit.entry - before, 0, int(entries.size()));
    const int to = std::clamp(hit.entry + after + 1, from, int(entries.size()));
    if (first) {
        *first = from;
    }
    return std::vector<Entry>(entries.begin() + from, entries.begin() + to);
}
