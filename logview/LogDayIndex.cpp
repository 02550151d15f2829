/*
 * Keeps a Bloom filter for each day's log so that a search can skip days that cannot match. Lines
 * are reduced to folded plain text, and their single characters and neighbouring pairs are hashed
 * into a bit array saved beside the log. _covered records how many bytes of the log are indexed,
 * which lets Load catch up on a longer file. When more than half the bits are set, the array is
 * doubled and refilled from the log, up to MAX_BITS.
 */
#include "logview/LogDayIndex.h"

#include "platform/engine/Log.h"
#include "platform/richtext/RichTextParser.h"
#include "platform/storage/DataFiles.h"

#include <bit>
#include <cstring>

#include <QFile>

namespace {

constexpr char kMagic[4] = {'M', 'L', 'X', '1'};
// Signature, covered byte count and word count, 16 bytes in all; the bit words follow. Save and
// Load copy them in the machine's own byte order.
constexpr int kHeaderBytes = 4 + 8 + 4;

std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// A character alone is kept apart from every pair by the top bit (no pair starts with U+0000
// in folded text worth finding).
std::uint32_t Single(char16_t c)
{
    return std::uint32_t(c);
}

std::uint32_t Pair(char16_t a, char16_t b)
{
    return 0x80000000u | (std::uint32_t(a & 0x7fff) << 16) | std::uint32_t(b);
}

} // namespace

// "day.txt" becomes "day.idx"; a name without that ending simply gains ".idx".
QString LogDayIndex::IndexPathFor(const QString &dayFile)
{
    QString path = dayFile;
    if (path.endsWith(QLatin1String(".txt"))) {
        path.chop(4);
    }
    return path + QStringLiteral(".idx");
}

// Queries must be folded in this same way before MayContain, or their pairs will hash differently
// from the stored ones.
QString LogDayIndex::Fold(QStringView plain)
{
    return plain.toString().toCaseFolded();
}

void LogDayIndex::Reset(int bits)
{
    _bits.assign(std::size_t(bits / 64), 0);
    _covered = 0;
    _setBits = 0;
}

// Sets two bits per gram, chosen by the low and high halves of one hash. The mask works only for a
// non-empty, power-of-two bit count: with 1024 bits it is 1023, and probe 130 lands in word 2, bit
// 2.
void LogDayIndex::AddGram(std::uint32_t gram)
{
    const std::uint64_t h = Mix(gram);
    const std::uint64_t mask = std::uint64_t(_bits.size() * 64 - 1);
    for (std::uint64_t probe : {h & mask, (h >> 32) & mask}) {
        std::uint64_t &word = _bits[probe >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (probe & 63);
        // Counts only bits that were clear, so _setBits stays the true fill level that decides
        // when to grow.
        if (!(word & bit)) {
            word |= bit;
            ++_setBits;
        }
    }
}

bool LogDayIndex::HasGram(std::uint32_t gram) const
{
    const std::uint64_t h = Mix(gram);
    const std::uint64_t mask = std::uint64_t(_bits.size() * 64 - 1);
    for (std::uint64_t probe : {h & mask, (h >> 32) & mask}) {
        if (!(_bits[probe >> 6] & (std::uint64_t(1) << (probe & 63)))) {
            return false;
        }
    }
    return true;
}

// "abc" adds a, b, c, ab and bc. Lines are added one at a time, so no pair spans a line break.
void LogDayIndex::AddPlainLine(QStringView folded)
{
    for (qsizetype i = 0; i < folded.size(); ++i) {
        AddGram(Single(folded[i].unicode()));
        if (i + 1 < folded.size()) {
            AddGram(Pair(folded[i].unicode(), folded[i + 1].unicode()));
        }
    }
}

void LogDayIndex::AddBytes(const QByteArray &bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Splitting before decoding is sound because a newline byte never occurs inside a
        // multi-byte UTF-8 character.
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        const QString line = QString::fromUtf8(bytes.constData() + start, end - start);
        AddPlainLine(Fold(Platform::RichTextParser::PlainText(line)));
        start = end + 1;
    }
}

// False rules the indexed text out; true only means "search it". Text holding "ab" and "bc" in
// separate places also passes for "abc". An empty query, or an index without bits, excludes
// nothing.
bool LogDayIndex::MayContain(QStringView foldedQuery) const
{
    if (_bits.empty()) {
        return true;
    }
    if (foldedQuery.size() == 1) {
        return HasGram(Single(foldedQuery[0].unicode()));
    }
    for (qsizetype i = 0; i + 1 < foldedQuery.size(); ++i) {
        if (!HasGram(Pair(foldedQuery[i].unicode(), foldedQuery[i + 1].unicode()))) {
            return false;
        }
    }
    return true;
}

// Grams are not stored, so changing the size means reading the whole log again. An unreadable log
// leaves a cleared index covering 0 bytes.
void LogDayIndex::RebuildFromFile(const QString &dayFile, int bits)
{
    Reset(bits);
    const std::optional<QByteArray> bytes = Platform::DataFiles::ReadAll(dayFile);
    if (!bytes) {
        return;
    }
    AddBytes(*bytes);
    _covered = bytes->size();
}

// `bytes` is the length of the lines in the file, not lines.size(): three Chinese characters are 3
// UTF-16 units but 9 UTF-8 bytes. The lines should already be in the file, since a rebuild indexes
// only what it finds there.
void LogDayIndex::AddAppended(const QString &dayFile, const QString &lines, qint64 bytes)
{
    if (_bits.empty()) {
        Reset(MIN_BITS);
    }
    qsizetype start = 0;
    while (start <= lines.size()) {
        qsizetype end = lines.indexOf(u'\n', start);
        if (end < 0) {
            end = lines.size();
        }
        AddPlainLine(Fold(Platform::RichTextParser::PlainText(lines.mid(start, end - start))));
        start = end + 1;
    }
    _covered += bytes;
    // Past half full the false answers climb fast: twice the bits, from the file itself.
    if (_setBits * 2 > qint64(bitCount()) && bitCount() < MAX_BITS) {
        RebuildFromFile(dayFile, bitCount() * 2);
    }
}

bool LogDayIndex::Save(const QString &dayFile) const
{
    QByteArray out(kHeaderBytes + qsizetype(_bits.size() * 8), Qt::Uninitialized);
    char *p = out.data();
    std::memcpy(p, kMagic, 4);
    const qint64 covered = _covered;
    std::memcpy(p + 4, &covered, 8);
    const std::uint32_t words = std::uint32_t(_bits.size());
    std::memcpy(p + 12, &words, 4);
    std::memcpy(p + kHeaderBytes, _bits.data(), _bits.size() * 8);
    return Platform::DataFiles::WriteAll(IndexPathFor(dayFile), out);
}

LogDayIndex LogDayIndex::Load(const QString &dayFile, qint64 dayFileBytes)
{
    LogDayIndex index;
    const std::optional<QByteArray> stored = Platform::DataFiles::ReadAll(IndexPathFor(dayFile));
    bool usable = false;
    if (stored && stored->size() >= kHeaderBytes && std::memcmp(stored->constData(), kMagic, 4) == 0) {
        qint64 covered = 0;
        std::uint32_t words = 0;
        std::memcpy(&covered, stored->constData() + 4, 8);
        std::memcpy(&words, stored->constData() + 12, 4);
        // The probe mask needs a power of two; words & (words - 1) is 0 only for such a count, as
        // with 16 & 15, while 24 & 23 gives 16.
        const bool powerOfTwo = words >= MIN_BITS / 64 && words <= MAX_BITS / 64
                                && (words & (words - 1)) == 0;
        // The exact size check comes before the copy, so it cannot read past the stored data. An
        // index claiming more bytes than the log now has does not belong to it and is rebuilt.
        if (powerOfTwo && stored->size() == kHeaderBytes + qsizetype(words) * 8 && covered >= 0
            && covered <= dayFileBytes) {
            index._bits.resize(words);
            std::memcpy(index._bits.data(), stored->constData() + kHeaderBytes, words * 8);
            index._covered = covered;
            for (std::uint64_t w : index._bits) {
                // The fill level is not part of the saved format, so it is counted again from the
                // words.
                index._setBits += std::popcount(w);
            }
            usable = true;
        }
    }
    if (!usable) {
        index.RebuildFromFile(dayFile, MIN_BITS);
        // Doubles until at most half the bits are set or MAX_BITS is reached.
        while (index._setBits * 2 > qint64(index.bitCount()) && index.bitCount() < MAX_BITS) {
            index.RebuildFromFile(dayFile, index.bitCount() * 2);
        }
        index.Save(dayFile);
        return index;
    }
    if (index._covered < dayFileBytes) {
        // Lines appended while no index followed them (another run, a crash before a save).
        QFile file(Platform::DataFiles::Resolve(dayFile).value_or(QString()));
        if (file.open(QIODevice::ReadOnly) && file.seek(index._covered)) {
            // Only the unindexed end is read: with 1000 bytes covered of 1500, the last 500.
            // _covered then advances by what was really read, so a short read is made up at a
            // later load.
            const QByteArray tail = file.read(dayFileBytes - index._covered);
            index.AddBytes(tail);
            index._covered += tail.size();
        }
        if (index._setBits * 2 > qint64(index.bitCount()) && index.bitCount() < MAX_BITS) {
            index.RebuildFromFile(dayFile, index.bitCount() * 2);
        }
        index.Save(dayFile);
    }
    return index;
}
