/*
 * Turns raw reads from a descriptor into lines delivered as signals. The notifier calls
 * ReadAvailable, which appends up to 64 KiB to _pending, cuts out the complete lines and leaves
 * the unfinished tail for the next call. End of input or a read error delivers that tail, turns
 * the notifier off and emits finished.
 */
#include "platform/automation/StdinLineReader.h"

#include "platform/engine/Log.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <QList>

namespace Platform {

StdinLineReader::StdinLineReader(int fd, QObject *parent)
    : QObject(parent), _fd(fd), _notifier(fd, QSocketNotifier::Read)
{
    connect(&_notifier, &QSocketNotifier::activated, this, [this] { ReadAvailable(); });
}

StdinLineReader::~StdinLineReader() = default;

void StdinLineReader::ReadAvailable()
{
    char buffer[64 * 1024];
    // One read per notification: the descriptor said it is readable, so this does not block.
    const ssize_t n = ::read(_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (n <= 0) {
        if (n < 0) {
            Log::Error(QStringLiteral("Automation input failed: ")
                       + QString::fromLocal8Bit(std::strerror(errno)));
        }
        // A descriptor at its end stays readable, so an enabled notifier would keep firing.
        _notifier.setEnabled(false);
        _atEnd = true;
        if (!_pending.isEmpty()) {
            emit lineReceived(std::exchange(_pending, QByteArray()));
        }
        emit finished();
        return;
    }
    _pending.append(buffer, n);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = _pending.indexOf('\n', start);
        if (feed < 0) {
            break;
        }
        qsizetype end = feed;
        // The end > start test keeps the look-back inside this line; for an empty line at the
        // start of the buffer, end - 1 would be -1.
        if (end > start && _pending.at(end - 1) == '\r') {
            --end;
        }
        lines.append(_pending.mid(start, end - start));
        start = feed + 1;
    }
    // Drops the consumed lines in one move: "a\r\nbc" has yielded "a" and leaves "bc" pending.
    _pending.remove(0, start);
    while (_pending.size() > MAX_LINE) {
        lines.append(_pending.left(MAX_LINE));
        _pending.remove(0, MAX_LINE);
    }
    // A receiver may run frames that process events; reading is paused meanwhile so that lines
    // keep their order.
    _notifier.setEnabled(false);
    for (const QByteArray &line : lines) {
        emit lineReceived(line);
    }
    _notifier.setEnabled(true);
}

} // namespace Platform
