/*
 * Keeps the unfinished end of the stream in `_pending` between calls, so a line may come in many
 * pieces and one piece may hold many lines.
 */
#include "LineReader.h"

namespace MudWorld {

QStringList LineReader::Feed(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            if (!_discarding) {
                _pending.append(bytes.constData() + start, bytes.size() - start);
                // Tested here as well as at the LF, so that a line which never ends does not pile
                // up.
                if (_pending.size() > _maxLineBytes) {
                    _pending.clear();
                    _discarding = true;
                    ++_dropped;
                }
            }
            break;
        }
        // This LF ends a line that was counted when discarding began, so it is not counted again.
        if (_discarding) {
            _discarding = false;
        } else {
            _pending.append(bytes.constData() + start, end - start);
            // The CR still counts towards the cap here, as it is cut off afterwards.
            if (_pending.size() > _maxLineBytes) {
                ++_dropped;
            } else {
                if (_pending.endsWith('\r')) {
                    _pending.chop(1);
                }
                // Only whole lines are decoded, so a character split between two pieces is
                // complete again.
                QStringDecoder decoder(QStringDecoder::Utf8);
                lines.append(decoder.decode(_pending));
            }
        }
        _pending.clear();
        start = end + 1;
    }
    return lines;
}

int LineReader::TakeDroppedCount()
{
    const int dropped = _dropped;
    _dropped = 0;
    return dropped;
}

} // namespace MudWorld
