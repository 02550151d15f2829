#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace MudWorld {

// Cuts a byte stream into lines. A line ends at LF; one CR before it is dropped, so CR LF, a
// bare LF and the log-in line's LF CR LF all work. Lines longer than the cap are discarded up
// to their end and counted; invalid UTF-8 becomes U+FFFD.
class LineReader final
{
public:
    explicit LineReader(int maxLineBytes) : _maxLineBytes(maxLineBytes) {}

    // Appends bytes and returns the lines they completed, in order.
    [[nodiscard]] QStringList Feed(const QByteArray &bytes);
    // Overlong lines dropped since the last call.
    [[nodiscard]] int TakeDroppedCount();

private:
    int _maxLineBytes;
    QByteArray _pending;
    bool _discarding = false; // inside an overlong line, waiting for its end
    int _dropped = 0;
};

} // namespace MudWorld
