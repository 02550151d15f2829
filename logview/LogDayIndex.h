#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringView>

// A small filter beside one day file of a log channel ("logs_Normal_20240101.txt" gets
// "logs_Normal_20240101.idx"): a Bloom filter of the case-folded characters and character pairs
// of the plain text of every line, and how many bytes of the day file it covers. A search asks
// it whether a day can hold a query before reading the day; "no" is always right, "maybe" is
// checked against the text. It only grows: entries are appended, never changed.
class LogDayIndex final
{
public:
    // The index file for a day file (relative to the data folder).
    [[nodiscard]] static QString IndexPathFor(const QString &dayFile);

    // Reads the index of `dayFile`; when it is missing, damaged or covers fewer bytes than the
    // day file holds (`dayFileBytes`), reads what it lacks, adds it and writes the index back.
    [[nodiscard]] static LogDayIndex Load(const QString &dayFile, qint64 dayFileBytes);

    // Adds the plain text of lines already appended to the day file (`bytes` of it, the line
    // feeds included). When the filter gets too full it is rebuilt twice as large from the file.
    void AddAppended(const QString &dayFile, const QString &lines, qint64 bytes);
    // Writes the index beside its day file; false when it cannot be written.
    bool Save(const QString &dayFile) const;

    // False only when no line of the covered text can contain `foldedQuery` (case-folded).
    [[nodiscard]] bool MayContain(QStringView foldedQuery) const;

    [[nodiscard]] qint64 coveredBytes() const { return _covered; }
    [[nodiscard]] int bitCount() const { return int(_bits.size() * 64); }
    // The text a search compares: the line's plain text, case-folded.
    [[nodiscard]] static QString Fold(QStringView plain);

    static constexpr int MIN_BITS = 1 << 13;
    static constexpr int MAX_BITS = 1 << 22; // 512 KiB, far beyond a busy day

private:
    void Reset(int bits);
    void AddPlainLine(QStringView foldedPlain);
    void AddGram(std::uint32_t gram);
    [[nodiscard]] bool HasGram(std::uint32_t gram) const;
    void RebuildFromFile(const QString &dayFile, int bits);
    // Adds every line of UTF-8 `bytes`.
    void AddBytes(const QByteArray &bytes);

    std::vector<std::uint64_t> _bits;
    qint64 _covered = 0;   // bytes of the day file whose lines are in the filter
    qint64 _setBits = 0;   // bits on, to know when the filter is too full
};
