#include "net/LineFramer.h"

namespace Manager {
namespace {

// Bytes at the end of `bytes` that begin a multi-byte sequence without all its continuation
// bytes yet: they are held back for the next read.
qsizetype UnfinishedTail(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) {
            continue; // a continuation byte: look further back for its lead
        }
        const qsizetype needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return c >= 0xC0 && c < 0xF8 && back < needed ? back : 0;
    }
    return 0;
}

} // namespace

LineFramer::LineFramer(qsizetype maxLine)
    // Each call decodes complete sequences; a leading byte-order mark is text like any other.
    : _decoder(QStringDecoder::Utf8,
               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom),
      _maxLine(maxLine < 1 ? 1 : maxLine)
{
}

int LineFramer::Feed(QByteArrayView bytes, QStringList &lines)
{
    if (bytes.isEmpty()) {
        return 0;
    }
    QByteArray joined;
    if (!_carry.isEmpty()) {
        joined = _carry;
        joined.append(bytes);
        bytes = joined;
        _carry.clear();
    }
    const qsizetype hold = UnfinishedTail(bytes);
    if (hold > 0) {
        _carry = bytes.last(hold).toByteArray();
        bytes = bytes.first(bytes.size() - hold);
    }

    // Decode straight behind the pending text; a CR at its end may pair with a new LF.
    const qsizetype old = _pending.size();
    _pending.resize(old + _decoder.requiredSpace(bytes.size()));
    QChar *end = _decoder.appendToBuffer(_pending.data() + old, bytes);
    _pending.truncate(end - _pending.constData());

    int dropped = 0;
    const QStringView text(_pending);
    qsizetype lineStart = 0;
    qsizetype scan = old > 0 ? old - 1 : 0;
    for (;;) {
        const qsizetype cr = text.indexOf(u'\r', scan);
        if (cr < 0 || cr + 1 >= text.size()) {
            break;
        }
        if (text[cr + 1] != u'\n') {
            scan = cr + 1;
            continue;
        }
        const qsizetype length = cr - lineStart;
        if (_skipping) {
            _skipping = false; // the end of the overlong line
        } else if (length > _maxLine) {
            ++dropped;
        } else {
            lines.append(text.sliced(lineStart, length).toString());
        }
        lineStart = cr + 2;
        scan = lineStart;
    }

    // What is left has no CR LF yet, apart from a CR that may meet its LF in the next read.
    qsizetype rest = text.size() - lineStart;
    const bool trailingCr = rest > 0 && text.back() == u'\r';
    const qsizetype content = trailingCr ? rest - 1 : rest;
    if (!_skipping && content > _maxLine) {
        _skipping = true;
        ++dropped;
    }
    if (_skipping) {
        lineStart += content;
    }
    _pending.remove(0, lineStart);
    return dropped;
}

} // namespace Manager
