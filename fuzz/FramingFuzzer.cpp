// Every way of cutting a byte stream into reads must give the lines of the uncut stream.
// Input: one byte n, then n bytes of read lengths (cycled), then the stream.
#include "net/LineFramer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QStringList>

namespace {

struct Result
{
    QStringList lines;
    int dropped = 0;
    qsizetype pending = 0;
};

Result Frame(const QByteArray &stream, const std::vector<int> &cuts, qsizetype cap)
{
    Result r;
    Manager::LineFramer framer(cap);
    qsizetype at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const qsizetype n = cuts.empty() ? stream.size() : cuts[i % cuts.size()];
        const qsizetype take = qMin(n, stream.size() - at);
        r.dropped += framer.Feed(QByteArrayView(stream).sliced(at, take), r.lines);
        at += take;
    }
    r.pending = framer.PendingSize();
    return r;
}

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t cutCount = qMin<std::size_t>(data[0] % 16, size - 1);
    std::vector<int> cuts;
    for (std::size_t i = 0; i < cutCount; ++i) {
        cuts.push_back(1 + data[1 + i] % 64);
    }
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1 + cutCount,
                            qsizetype(size - 1 - cutCount));

    for (const qsizetype cap : {qsizetype(16), Manager::LineFramer::MAX_PENDING_LINE}) {
        const Result whole = Frame(stream, {}, cap);
        const Result cut = Frame(stream, cuts, cap);
        // Byte by byte tries every cut point; past 256 KiB a mixed cycle of short reads does,
        // so that a 1 MiB input stays well inside the time an input may take.
        constexpr qsizetype kByteByByteLimit = 256 * 1024;
        const std::vector<int> shortReads = stream.size() <= kByteByByteLimit
                                                ? std::vector<int>{1}
                                                : std::vector<int>{1, 2, 3, 5, 8, 13};
        const Result bytes = Frame(stream, shortReads, cap);
        Check(cut.lines == whole.lines && bytes.lines == whole.lines);
        Check(cut.dropped == whole.dropped && bytes.dropped == whole.dropped);
        Check(cut.pending == whole.pending && bytes.pending == whole.pending);
        for (const QString &line : whole.lines) {
            Check(!line.contains(QLatin1String("\r\n")) && line.size() <= cap);
        }
        // Valid UTF-8 loses nothing: the lines and their CR LF are the start of the text.
        const QString text = QString::fromUtf8(stream);
        if (whole.dropped == 0 && text.toUtf8() == stream) {
            QString joined;
            for (const QString &line : whole.lines) {
                joined += line + QLatin1String("\r\n");
            }
            Check(text.startsWith(joined) && text.size() - joined.size() == whole.pending);
        }
    }
    return 0;
}
